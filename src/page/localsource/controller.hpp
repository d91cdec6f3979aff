// The local calendar source without its widgets: consent, the namespace it
// is kept under, reads on its own worker, the shared local agenda rows, and
// the view the page and the block render. The widget layer forwards the
// person's actions to the methods here and renders `view()` whenever the
// render hook runs.
//
// Everything here runs on the main thread; jobs report back through the
// controller's channel, drained by a 100 ms pump. Results tagged with an
// older consent epoch or sign-in counter are dropped, never applied.
#pragma once

#include "core/channel.hpp"
#include "core/channel_pump.hpp"
#include "core/gobj.hpp"
#include "core/job/handle.hpp"
#include "core/secure_string.hpp"
#include "core/worker.hpp"
#include "localdata/eds/read.hpp"
#include "page/calendar/local_agenda.hpp"
#include "page/common/credential.hpp"
#include "page/localsource/display.hpp"
#include "page/localsource/namespace_task.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quendry::page::localsource {

using CredentialCell = page::common::CredentialCell;
using page::common::CredentialState;
using Counter = std::shared_ptr<std::atomic<std::uint64_t>>;

struct NamespaceLoaded {
    std::expected<storage::Namespace, std::string> outcome;
    std::uint64_t epoch = 0;
    bool read_after = false;
    std::uint64_t sign_in = 0; // the sign-in the profile was asked under
};
struct CalendarsRead {
    localdata::eds::LocalCalendarRead read;
    std::uint64_t epoch = 0;
    std::uint64_t sign_in = 0;
};
struct Forgotten { };
using LocalSourceMessage = std::variant<NamespaceLoaded, CalendarsRead, Forgotten>;

// The read run on the worker: the real one reads Evolution Data Server.
using CalendarReader = std::function<localdata::eds::LocalCalendarRead(
    const std::filesystem::path& config_dir, const std::string& name_space, const core::CancelToken&)>;

struct LocalSourceDeps {
    std::filesystem::path config_dir; // empty when none resolves
    CredentialCell credential;
    Counter sign_in_counter;
    // The window's local agenda, which the Calendar page shows.
    calendar::LocalAgendaCell agenda;
    ProfileFetch fetch_profile;
    InstallationIdLoad installation_id;
    CalendarReader reader; // the real read when empty
};

class LocalSourceController {
public:
    explicit LocalSourceController(LocalSourceDeps deps);
    ~LocalSourceController();
    LocalSourceController(const LocalSourceController&) = delete;
    LocalSourceController& operator=(const LocalSourceController&) = delete;

    // Run after every change of what the views show.
    void set_render(std::function<void()> render) { render_ = std::move(render); }
    View view() const;

    // The person's actions.
    void allow(); // "Allow" in the consent dialog
    void turn_off(); // the switch turned off
    void set_calendar_ticked(const std::string& uid, bool ticked);
    void forget(); // "Forget local calendars" confirmed
    void on_map_read_if_enabled(); // the Local sources page was shown

    void start_read(bool stamp);
    void request_namespace(bool read_after);
    void apply_message(LocalSourceMessage message);
    // A namespace belongs to the account it was learnt under: once the
    // sign-in changes hands it is forgotten with everything read under it.
    void follow_sign_in();
    void shutdown();

    const std::optional<storage::Namespace>& name_space() const { return namespace_; }
    bool reading() const { return reading_; }
    std::uint64_t consent_epoch() const { return epoch_->load(); }

private:
    void render();
    void advance_epoch() { epoch_->fetch_add(1); }
    void publish_rows(const std::vector<localdata::eds::LocalAgendaRow>& rows);
    void apply_namespace(NamespaceLoaded loaded);
    void apply_read(CalendarsRead result);

    LocalSourceDeps deps_;
    core::ProvisioningWorker worker_;
    core::channel::Sender<LocalSourceMessage> sender_;
    std::unique_ptr<core::channel::Pump> pump_;
    CredentialState::Watch credential_watch_;
    std::function<void()> render_;

    std::optional<storage::Namespace> namespace_;
    std::uint64_t namespace_sign_in_ = 0;
    std::optional<std::string> namespace_error_;
    Counter epoch_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    core::job::JobHandle read_job_;
    bool reading_ = false;
    bool namespace_pending_ = false;
    CalendarsState calendars_;
};

} // namespace quendry::page::localsource
