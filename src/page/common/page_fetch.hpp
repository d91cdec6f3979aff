// The one shape of a page controller's fetch: a worker of its own, the
// handle of its job in flight, a result channel drained by a pump, and a
// FetchSlot. Each tick drains, then follows the sign-in (a sign-out or a
// change of account resets the slot and makes every answer on its way
// stale), then renders only when the slot's generation changed. Pages whose
// render depends on more than the slot call drain(), follow_sign_in() and
// their own render instead of tick().
// Main thread only; the jobs get copies of their inputs and the number.
#pragma once

#include "core/channel_pump.hpp"
#include "core/job/submit.hpp"
#include "core/main_thread.hpp"
#include "core/ticker.hpp"
#include "core/worker.hpp"
#include "page/common/credential.hpp"
#include "page/common/fetch_slot.hpp"

#include <functional>
#include <optional>
#include <type_traits>

namespace quendry::page::common {

// What follow_sign_in() saw since the previous call.
enum class SignInChange : std::uint8_t {
    None,
    SignedIn,
    // Another account's credential replaced the one held: reset like a
    // sign-out, then treated as a sign-in.
    Switched,
    SignedOut,
};

// Message: what a job sends back. The default carries the request number
// and the outcome; a page whose answer comes in parts names its own message
// (with a `request` member) and sets a merge hook. A message with a true
// `partial` member is an early part, sent by the job itself through
// sender(); it is merged and shown while the request runs on.
template <typename Record, typename Error, typename Key = std::monostate,
    typename Message_ = ResultMessage<Record, Error>>
class PageFetch {
public:
    using Message = Message_;
    using Outcome = std::expected<Record, Error>;
    static constexpr bool plain_message = std::is_same_v<Message, ResultMessage<Record, Error>>;
    // Renderers get the status and a copy of the data, never the slot, so a
    // handler running while they render may begin a new request.
    using Renderer = std::function<void(FetchStatus, std::optional<Record>)>;
    // Tells whether a credential is held, for controllers without a cell.
    using CredentialProbe = std::function<bool()>;
    // Builds the job's request task from the key and request number; the task
    // must hold copies only. It returns the outcome (or the page's message).
    using Task = std::move_only_function<std::conditional_t<plain_message, Outcome, Message>(const core::CancelToken&)>;
    using TaskFactory = std::function<Task(const Key&, std::uint64_t request)>;
    // Sees each current message before it is applied (the account sheet's
    // 404, the Today refresh outcome).
    using Observer = std::function<void(const Message&)>;
    // Folds a current message into the data shown; returns whether the
    // answer was complete.
    using Merge = std::function<bool(std::optional<Record>&, Message&&)>;

    PageFetch(core::ProvisioningWorker worker, CredentialProbe credential, Renderer render)
        : worker_(std::move(worker))
        , probe_(std::move(credential))
        , render_(std::move(render))
    {
        open_channel();
    }
    // The usual form: the window's credential cell.
    PageFetch(core::ProvisioningWorker worker, CredentialCell credential, Renderer render = {})
        : worker_(std::move(worker))
        , cell_(std::move(credential))
        , render_(std::move(render))
    {
        open_channel();
    }
    PageFetch(const PageFetch&) = delete;
    PageFetch& operator=(const PageFetch&) = delete;
    ~PageFetch() { stop(); }

    FetchSlot<Record, Key>& slot() { return slot_; }
    const FetchSlot<Record, Key>& slot() const { return slot_; }
    void set_observer(Observer observer) { observer_ = std::move(observer); }
    void set_merge(Merge merge) { merge_ = std::move(merge); }
    void set_renderer(Renderer render) { render_ = std::move(render); }

    bool signed_in() const { return cell_ ? cell_->has_value() : probe_ && probe_(); }
    // A copy for a job; none when signed out or without a cell.
    std::optional<core::SecretString> credential() const
    {
        if (!cell_ || !*cell_) return std::nullopt;
        return **cell_;
    }
    // For a job that sends early parts of its answer before it returns.
    core::channel::Sender<Message> sender() const { return results_; }

    // Starts a request even while one is in flight; the older one is stale.
    void refresh(const TaskFactory& make_task)
    {
        core::assert_main_thread();
        auto number = slot_.begin_refresh();
        submit(make_task(slot_.key(), number));
    }

    // The refresh action: nothing while loading or signed out.
    bool request_refresh(const TaskFactory& make_task)
    {
        if (slot_.loading() || !signed_in()) return false;
        refresh(make_task);
        return true;
    }

    // Showing the page: fetches only when nothing was loaded yet.
    bool load_if_empty(const TaskFactory& make_task)
    {
        if (slot_.has_data()) return false;
        return request_refresh(make_task);
    }

    void fetch_for_key(Key key, const TaskFactory& make_task)
    {
        core::assert_main_thread();
        auto number = slot_.begin_for_key(std::move(key));
        submit(make_task(slot_.key(), number));
    }

    void cancel() { handle_.cancel(); }
    // A submitted job that nobody has cancelled yet.
    bool cancellable() const { return handle_.holds_signal(); }

    // Applies every waiting message; returns how many were current.
    std::size_t drain()
    {
        core::assert_main_thread();
        std::size_t applied = 0;
        receiver_.drain([&](Message message) {
            bool current = message.request == slot_.current_request();
            if (current && observer_) observer_(message);
            if constexpr (requires { message.partial; }) {
                if (message.partial) {
                    if (merge_) applied += slot_.apply_part(std::move(message), merge_);
                    return;
                }
            }
            if constexpr (plain_message) {
                if (!merge_) {
                    applied += slot_.apply_result(std::move(message));
                    return;
                }
            }
            if (merge_) {
                applied += slot_.apply_merged(std::move(message), merge_);
            } else if (current) {
                // A page message without a merge hook is a wiring fault.
                g_error("a page fetch with its own message needs a merge hook");
            }
        });
        return applied;
    }

    SignInChange follow_sign_in()
    {
        core::assert_main_thread();
        if (!cell_) {
            bool present = signed_in();
            auto change = SignInChange::None;
            if (had_credential_ && !present) change = SignInChange::SignedOut;
            if (!had_credential_ && present) change = SignInChange::SignedIn;
            had_credential_ = present;
            if (change == SignInChange::SignedOut) sign_out();
            return change;
        }
        const auto& current = *cell_;
        if (!current && !last_seen_) return SignInChange::None;
        if (!current) {
            last_seen_.reset();
            sign_out();
            return SignInChange::SignedOut;
        }
        if (last_seen_ && *last_seen_ == *current) return SignInChange::None;
        auto change = last_seen_ ? SignInChange::Switched : SignInChange::SignedIn;
        if (change == SignInChange::Switched) sign_out();
        last_seen_ = *current; // the replaced copy zeroes itself
        return change;
    }

    // Renders when the slot's generation moved since the last render.
    void render_if_changed()
    {
        if (rendered_generation_ && *rendered_generation_ == slot_.generation()) return;
        rendered_generation_ = slot_.generation();
        if (render_) render_(slot_.status(), slot_.data());
    }

    // One pump tick; the timer calls it, tests may too.
    void tick()
    {
        drain();
        follow_sign_in();
        render_if_changed();
    }

    // Starts the pump on the given ticker; `on_tick` replaces tick() for
    // controllers with a render of their own. The pump is on the main loop
    // only while a job is out, a result waits, the credential changed or
    // `busy` holds (work of the controller's own that its tick moves on).
    void start(const core::Ticker& ticker = core::main_loop_ticker(), guint interval_ms = core::channel::PAGE_PUMP_MS,
        std::function<void()> on_tick = {}, std::function<bool()> busy = {})
    {
        pump_.start(
            ticker, interval_ms,
            [this, on_tick = std::move(on_tick)] {
                if (on_tick) {
                    on_tick();
                } else {
                    tick();
                }
            },
            [this, busy = std::move(busy)] { return receiver_.quiet() && !(busy && busy()); });
    }
    void start(guint interval_ms) { start(core::main_loop_ticker(), interval_ms); }

    // Whether the pump's timer is on the main loop.
    bool pump_attached() const { return pump_.attached(); }
    // For a round elsewhere that reads this fetch's data (Pump::follow).
    core::channel::Pump& pump() { return pump_; }

    // Teardown: cancels the job in flight and removes the pump.
    void stop()
    {
        handle_.cancel();
        pump_.stop();
    }

private:
    void open_channel()
    {
        auto [tx, rx] = core::channel::make_channel<Message>();
        results_ = std::move(tx);
        receiver_ = std::move(rx);
        receiver_.set_wake(pump_.waker());
        // A sign-out or another account is followed at the next round.
        if (cell_) credential_watch_ = cell_->watch(pump_.waker());
    }

    void sign_out()
    {
        handle_.cancel();
        slot_.reset();
    }

    void submit(Task task)
    {
        // Storing the new handle drops, and so cancels, the previous job.
        handle_ = core::job::submit_cancellable<Message>(worker_, results_,
            [number = slot_.current_request(), task = std::move(task)](const core::CancelToken& cancel) mutable {
                if constexpr (plain_message) {
                    return Message {number, task(cancel)};
                } else {
                    return task(cancel);
                }
            });
    }

    core::ProvisioningWorker worker_;
    CredentialCell cell_;
    CredentialProbe probe_;
    Renderer render_;
    Observer observer_;
    Merge merge_;
    core::channel::Sender<Message> results_;
    core::channel::Receiver<Message> receiver_;
    FetchSlot<Record, Key> slot_;
    core::job::JobHandle handle_;
    bool had_credential_ = false;
    std::optional<core::SecretString> last_seen_;
    std::optional<std::uint64_t> rendered_generation_;
    core::channel::Pump pump_;
    CredentialState::Watch credential_watch_;
};

} // namespace quendry::page::common
