// The one shape of a page controller's fetch: a worker of its own, the
// handle of its job in flight, a result channel drained by a 100 ms pump,
// and a FetchSlot. Each tick drains, then notices a sign-out through the
// credential probe, then renders only when the slot's generation changed.
// Main thread only; the jobs get copies of their inputs and the number.
#pragma once

#include "account/provisioning/job/submit.hpp"
#include "account/provisioning/worker.hpp"
#include "core/channel_pump.hpp"
#include "page/common/fetch_slot.hpp"

#include <functional>
#include <optional>

namespace quendry::page::common {

template <typename Record, typename Error, typename Key = std::monostate> class PageFetch {
public:
    using Message = ResultMessage<Record, Error>;
    using Outcome = std::expected<Record, Error>;
    // Renderers get the status and a copy of the data, never the slot, so a
    // handler running while they render may begin a new request.
    using Renderer = std::function<void(FetchStatus, std::optional<Record>)>;
    // Copies the credential out (zeroing its copy) and tells whether one is held.
    using CredentialProbe = std::function<bool()>;
    // Builds the job's request task from the key and request number; the task
    // must hold copies only.
    using Task = std::move_only_function<Outcome(const core::CancelToken&)>;
    using TaskFactory = std::function<Task(const Key&, std::uint64_t request)>;
    // Sees each current message before it is applied (the account sheet's 404).
    using Observer = std::function<void(const Message&)>;

    PageFetch(account::provisioning::ProvisioningWorker worker, CredentialProbe credential, Renderer render)
        : worker_(std::move(worker))
        , credential_(std::move(credential))
        , render_(std::move(render))
    {
        auto [tx, rx] = core::channel::make_channel<Message>();
        results_ = std::move(tx);
        receiver_ = std::move(rx);
    }
    PageFetch(const PageFetch&) = delete;
    PageFetch& operator=(const PageFetch&) = delete;
    ~PageFetch() { stop(); }

    FetchSlot<Record, Key>& slot() { return slot_; }
    const FetchSlot<Record, Key>& slot() const { return slot_; }
    void set_observer(Observer observer) { observer_ = std::move(observer); }

    void refresh(const TaskFactory& make_task)
    {
        auto number = slot_.begin_refresh();
        submit(make_task(slot_.key(), number));
    }

    void fetch_for_key(Key key, const TaskFactory& make_task)
    {
        auto number = slot_.begin_for_key(std::move(key));
        submit(make_task(slot_.key(), number));
    }

    void cancel() { handle_.cancel(); }

    // One pump tick; the timer calls it, tests may too.
    void tick()
    {
        receiver_.drain([&](Message message) {
            if (observer_ && message.request == slot_.current_request()) observer_(message);
            slot_.apply_result(std::move(message));
        });
        bool present = credential_ && credential_();
        if (had_credential_ && !present) slot_.reset();
        had_credential_ = present;
        if (!rendered_generation_ || *rendered_generation_ != slot_.generation()) {
            auto status = slot_.status();
            auto copy = slot_.data();
            rendered_generation_ = slot_.generation();
            if (render_) render_(status, std::move(copy));
        }
    }

    void start(guint interval_ms = core::channel::PAGE_PUMP_MS)
    {
        timer_ = core::gobj::add_timeout(interval_ms, [this] {
            tick();
            return true;
        });
    }

    // Teardown: cancels the job in flight and removes the pump.
    void stop()
    {
        handle_.cancel();
        timer_.reset();
    }

private:
    void submit(Task task)
    {
        // Storing the new handle drops, and so cancels, the previous job.
        handle_ = account::provisioning::job::submit_cancellable<Message>(worker_, results_,
            [number = slot_.current_request(), task = std::move(task)](
                const core::CancelToken& cancel) mutable { return Message {number, task(cancel)}; });
    }

    account::provisioning::ProvisioningWorker worker_;
    CredentialProbe credential_;
    Renderer render_;
    Observer observer_;
    core::channel::Sender<Message> results_;
    core::channel::Receiver<Message> receiver_;
    FetchSlot<Record, Key> slot_;
    account::provisioning::job::JobHandle handle_;
    bool had_credential_ = false;
    std::optional<std::uint64_t> rendered_generation_;
    core::gobj::SourceId timer_;
};

} // namespace quendry::page::common
