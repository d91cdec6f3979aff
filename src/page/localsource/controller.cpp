/*
 * Drives the local calendar source on the main thread: the person's actions change the consent
 * record and submit jobs to the controller's own worker. Each job reports back as a
 * LocalSourceMessage through sender_, and the pump drains these into apply_message. A read needs a
 * namespace, so start_read first calls request_namespace, and read_after decides whether the
 * answer resumes the read. Every job carries the consent epoch and sign-in counter it was
 * submitted under, and the apply functions drop a result when either has since moved.
 */
#include "page/localsource/controller.hpp"

#include "core/channel_pump.hpp"
#include "core/job/submit.hpp"

namespace quendry::page::localsource {

namespace job = core::job;

LocalSourceController::LocalSourceController(LocalSourceDeps deps)
    : deps_(std::move(deps))
    , worker_(core::spawn_worker())
{
    // Missing hooks get their defaults here, so publish_rows and the read job can call agenda and
    // reader without checking them.
    if (!deps_.agenda) deps_.agenda = std::make_shared<calendar::LocalAgenda>();
    if (!deps_.reader) {
        deps_.reader
            = [](const std::filesystem::path& dir, const std::string& name_space, const core::CancelToken& cancel) {
                  return localdata::eds::read_calendars(dir, name_space, cancel);
              };
    }
    // The sender is handed to every submitted job; the receiver goes to the pump, which hands each
    // message to apply_message.
    auto [sender, receiver] = core::channel::make_channel<LocalSourceMessage>();
    sender_ = std::move(sender);
    pump_ = core::channel::start_pump<LocalSourceMessage>(
        std::move(receiver), core::channel::PAGE_PUMP_MS,
        [this](LocalSourceMessage message) { apply_message(std::move(message)); }, [this] { follow_sign_in(); });
    // A change of account is followed at the next tick.
    if (deps_.credential) credential_watch_ = deps_.credential->watch(pump_->waker());
}

// shutdown resets pump_, whose callbacks capture this, so no callback runs into a half-destroyed
// controller.
LocalSourceController::~LocalSourceController()
{
    shutdown();
}

View LocalSourceController::view() const
{
    // With no namespace the record is empty, which compose_view shows as the switch off with the
    // never-read text.
    const auto record = namespace_ ? load_consent(deps_.config_dir, *namespace_) : ConsentRecord {};
    return compose_view(namespace_.has_value(), record, calendars_, reading_, namespace_error_);
}

void LocalSourceController::render()
{
    if (render_) render_();
}

void LocalSourceController::publish_rows(const std::vector<localdata::eds::LocalAgendaRow>& rows)
{
    std::vector<calendar::LocalAgendaItem> items;
    items.reserve(rows.size());
    for (const auto& row : rows)
        items.push_back({row.date, row.time, row.title, row.calendar, row.all_day});
    deps_.agenda->publish(std::move(items));
}

void LocalSourceController::allow()
{
    // Advancing first drops any result submitted before the person allowed reading; stamp true
    // then marks the record enabled.
    advance_epoch();
    start_read(true);
}

void LocalSourceController::start_read(bool stamp)
{
    // Only one read runs at a time; a call made while reading returns without stamping or reading.
    if (reading_) return;
    if (!namespace_) {
        // stamp becomes read_after, so a call with stamp false only learns the namespace and does
        // not read once it arrives.
        request_namespace(stamp);
        return;
    }
    if (stamp) change_consent(deps_.config_dir, *namespace_, allow_reading);
    reading_ = true;
    render();
    // The job captures copies and not this, so it can run on the worker; the epoch and sign-in it
    // captures are compared in apply_read.
    read_job_ = job::submit_cancellable<LocalSourceMessage>(worker_, sender_,
        [reader = deps_.reader, dir = deps_.config_dir, name_space = *namespace_, epoch = epoch_->load(),
            sign_in = deps_.sign_in_counter->load()](const core::CancelToken& cancel) {
            return LocalSourceMessage {CalendarsRead {reader(dir, name_space, cancel), epoch, sign_in}};
        });
}

void LocalSourceController::request_namespace(bool read_after)
{
    // At most one namespace request is in flight; apply_namespace clears the flag even for a
    // dropped result.
    if (namespace_pending_) return;
    // Without a credential nothing is requested, so start_read silently does nothing.
    if (!deps_.credential || !*deps_.credential) return;
    namespace_pending_ = true;
    job::submit_plain<LocalSourceMessage>(worker_, sender_,
        [fetch = deps_.fetch_profile, load_id = deps_.installation_id, credential = **deps_.credential,
            epoch = epoch_->load(), read_after,
            sign_in = deps_.sign_in_counter->load()](const core::CancelToken& never) {
            return LocalSourceMessage {NamespaceLoaded {
                namespace_task(fetch, load_id, credential.expose(), never), epoch, read_after, sign_in}};
        });
}

void LocalSourceController::apply_message(LocalSourceMessage message)
{
    std::visit(
        [this](auto&& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, NamespaceLoaded>) {
                apply_namespace(std::move(value));
            } else if constexpr (std::is_same_v<T, CalendarsRead>) {
                apply_read(std::move(value));
            } else {
                // Only Forgotten reaches here, posted by forget(); it clears the namespace and
                // calendars and empties the shared agenda.
                namespace_.reset();
                calendars_ = {};
                publish_rows({});
                render();
            }
        },
        std::move(message));
}

void LocalSourceController::apply_namespace(NamespaceLoaded loaded)
{
    namespace_pending_ = false;
    // Example: a request submitted at epoch 3 arrives after turn_off moved the epoch to 4; 3 != 4,
    // so the namespace stays unknown and read_after is ignored.
    if (loaded.epoch != epoch_->load() || loaded.sign_in != deps_.sign_in_counter->load()) return;
    if (!loaded.outcome) {
        // The error text is kept for the read status row, which compose_view shows while no
        // namespace is known.
        namespace_error_ = std::move(loaded.outcome.error());
    } else {
        namespace_ = std::move(*loaded.outcome);
        // follow_sign_in compares this against the live counter to detect an account change.
        namespace_sign_in_ = loaded.sign_in;
        namespace_error_.reset();
        if (loaded.read_after) start_read(true);
    }
    render();
}

void LocalSourceController::apply_read(CalendarsRead result)
{
    reading_ = false;
    // The read is finished, so the handle is cleared and a later turn_off has nothing left to
    // cancel.
    read_job_ = job::JobHandle {};
    // The record is reread from disk so a read that finished after consent was turned off is not
    // published.
    const bool current = namespace_ && result.epoch == epoch_->load() && result.sign_in == deps_.sign_in_counter->load()
        && load_consent(deps_.config_dir, *namespace_).calendars_enabled;
    if (current) {
        auto& read = result.read;
        publish_rows(read.rows);
        // The stamp and counts saved here are what read_status shows on later renders.
        change_consent(deps_.config_dir, *namespace_,
            [&](ConsentRecord& record) { record_read(record, utc_now_rfc3339(), read.rows.size(), read.skipped); });
        calendars_ = CalendarsState {
            std::move(read.calendars), read.rows.size(), read.skipped, read.unavailable, read.partial};
    }
    // Also a dropped result ends "reading", which the views show.
    render();
}

void LocalSourceController::turn_off()
{
    // Advancing the epoch drops a result already on its way; stop_reading keeps the ticked
    // calendars in the record.
    advance_epoch();
    read_job_.cancel();
    reading_ = false;
    if (namespace_) change_consent(deps_.config_dir, *namespace_, stop_reading);
    publish_rows({});
    render();
}

void LocalSourceController::set_calendar_ticked(const std::string& uid, bool ticked)
{
    if (!namespace_) return;
    change_consent(deps_.config_dir, *namespace_, [&](ConsentRecord& record) { set_ticked(record, uid, ticked); });
    // The tick is saved first; advancing the epoch then drops a read begun under the old ticks,
    // and stamp is false because consent did not change.
    advance_epoch();
    start_read(false);
}

void LocalSourceController::forget()
{
    read_job_.cancel();
    reading_ = false;
    if (namespace_) forget_consent(deps_.config_dir, *namespace_);
    // Clearing state is posted through the channel instead of done here, so it happens in
    // apply_message like every other change.
    sender_.send(Forgotten {});
}

void LocalSourceController::on_map_read_if_enabled()
{
    if (!deps_.credential || !*deps_.credential) return;
    if (!namespace_) {
        // With reading_ false and no namespace, this reaches request_namespace(false), which
        // learns the namespace without reading.
        start_read(false);
        return;
    }
    if (load_consent(deps_.config_dir, *namespace_).calendars_enabled) start_read(false);
}

void LocalSourceController::follow_sign_in()
{
    // Example: the namespace was learnt at sign-in 2 and the counter is now 3, so it and
    // everything read under it are cleared and in-flight results are dropped.
    if (!namespace_ || namespace_sign_in_ == deps_.sign_in_counter->load()) return;
    advance_epoch();
    read_job_.cancel();
    reading_ = false;
    namespace_.reset();
    namespace_error_.reset();
    calendars_ = {};
    publish_rows({});
    render();
}

void LocalSourceController::shutdown()
{
    // The read is cancelled and the watch dropped so nothing wakes the pump while it is being
    // destroyed.
    read_job_.cancel();
    credential_watch_.reset();
    pump_.reset();
}

} // namespace quendry::page::localsource
