/*
 * Drives LocalSourceController on the GLib main loop with fake dependencies. The fakes are a
 * profile fetch that counts calls and checks the credential, a fixed installation id, and a
 * GatedReader that holds each calendar read until the test lets it go. Each test stores a consent
 * record, calls controller methods and pumps the loop until results land. It then checks the
 * record on disk, the shared agenda and the composed view. A sign-in change is simulated by moving
 * the counter and rewriting the credential cell, and results begun before it must be dropped.
 */
#include "page/localsource/controller.hpp"

#include "core/channel_pump.hpp"

#include "storage/local_sources.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quendry::page::localsource {
namespace {

using localdata::eds::LocalAgendaRow;
using localdata::eds::LocalCalendarRead;

const std::string INSTALLATION(32, 'c');
// The key for this installation and profile id 7, the id the fake profile returns, so the reader's
// check proves the controller built the key from both.
const std::string NS = storage::namespace_key(INSTALLATION, 7);

// A read that waits for the test to let it finish, so a test can act while
// it is in flight; a cancelled read ends at once.
class GatedReader {
public:
    // Counts the start and wakes anyone waiting on started(), then blocks until a release is
    // pending, the token is cancelled, or open() was called. A release is used up only if one is
    // pending, so open or cancelled reads leave releases for later reads. Every path returns the
    // same stored result.
    LocalCalendarRead read(const core::CancelToken& cancel)
    {
        std::unique_lock lock(mutex_);
        ++started_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_ > 0 || cancel.cancelled() || open_; });
        if (released_ > 0) --released_;
        return result_;
    }
    // Releases add up, so one given before any read starts lets the next read through at once.
    void release_one()
    {
        std::lock_guard lock(mutex_);
        ++released_;
        changed_.notify_all();
    }
    // Every later read finishes without waiting.
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    int started() const
    {
        std::lock_guard lock(mutex_);
        return started_;
    }
    void set_result(LocalCalendarRead result)
    {
        std::lock_guard lock(mutex_);
        result_ = std::move(result);
    }

private:
    // Mutable so the const started() can still lock it.
    mutable std::mutex mutex_;
    // One variable serves both directions: reads signal that they started, and release_one and
    // open signal waiting reads.
    std::condition_variable changed_;
    int started_ = 0;
    int released_ = 0;
    bool open_ = false;
    LocalCalendarRead result_;
};

class LocalSourceControllerTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        LocalCalendarRead result;
        result.calendars = {{"work", "Work", true}, {"home", "Home", false}};
        result.rows = {LocalAgendaRow {"2026-12-14", "09:30", "Standup", "Work \u00B7 On this computer", false}};
        result.skipped = 2;
        reader_->set_result(result);
        credential_->emplace("device-credential");
    }

    std::unique_ptr<LocalSourceController> make()
    {
        // The deps share the fixture's cells, so writes the test makes to the credential, counter
        // or agenda are what the controller sees, and the reverse.
        LocalSourceDeps deps;
        deps.config_dir = config();
        deps.credential = credential_;
        deps.sign_in_counter = sign_in_;
        deps.agenda = agenda_;
        // Counts every call before checking anything, so even a rejected credential shows in
        // profile_fetches_.
        deps.fetch_profile = [this](std::string_view credential,
                                 const core::CancelToken&) -> std::expected<nlohmann::json, std::string> {
            profile_fetches_.fetch_add(1);
            // Any other credential is rejected, so a controller that sent a stale or wrong
            // credential would never learn a namespace.
            if (credential != "device-credential") return std::unexpected("wrong credential");
            if (profile_error_) return std::unexpected(*profile_error_);
            return nlohmann::json {{"id", 7}};
        };
        deps.installation_id = [] { return std::expected<std::string, std::string>(INSTALLATION); };
        // The lambda holds its own copy of the shared pointer, so the reader lives as long as the
        // controller keeps the lambda.
        deps.reader = [reader = reader_](const std::filesystem::path&, const std::string& name_space,
                          const core::CancelToken& cancel) {
            EXPECT_EQ(name_space, NS);
            return reader->read(cancel);
        };
        auto controller = std::make_unique<LocalSourceController>(std::move(deps));
        controller->set_render([this] { ++renders_; });
        return controller;
    }

    std::filesystem::path config() const { return env.config_home() / "quendry"; }
    // Reads the record for NS back from disk, so checks see what the controller persisted rather
    // than its memory.
    ConsentRecord stored() const { return storage::local_sources_entry(config(), NS); }
    void store(bool enabled, std::vector<std::string> uids)
    {
        ConsentRecord record;
        record.calendars_enabled = enabled;
        record.calendar_uids = std::move(uids);
        ASSERT_TRUE(storage::update_local_sources_entry(config(), NS, [&](auto& entry) { entry = record; }));
    }

    // As the window changes hands: the number moves and the cell is written,
    // which is how an idle controller hears of it.
    void change_hands()
    {
        sign_in_->fetch_add(1);
        credential_->emplace("device-credential");
    }

    // Runs the main loop (where the pump drains the results) until `done`.
    template <typename Pred> bool run_until(Pred done)
    {
        // Thirty seconds bounds each wait; a false return lets the caller's ASSERT fail instead of
        // hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // A controller with no pump attached leaves nothing on the loop; the
        // tick lets the deadline end the wait instead of a hang.
        auto tick = core::gobj::add_timeout(500, [] { return true; });
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // Blocks for one event on the default context, then checks the predicate again.
            g_main_context_iteration(nullptr, TRUE);
        }
        return true;
    }
    // Lets the pump run once more, so anything already sent is applied.
    void drain()
    {
        // A one-shot timer at twice the pump period; returning false removes it after it fires
        // once. Waiting for it gives the pump's own timer time to run first.
        const int before = pump_rounds_;
        auto tick = core::gobj::add_timeout(core::channel::PAGE_PUMP_MS * 2, [this] {
            ++pump_rounds_;
            return false;
        });
        run_until([&] { return pump_rounds_ > before; });
    }

    std::shared_ptr<GatedReader> reader_ = std::make_shared<GatedReader>();
    CredentialCell credential_ = page::common::new_credential_cell();
    // Starts at 1; change_hands moves it so the controller can tell a result began under an
    // earlier sign-in.
    Counter sign_in_ = std::make_shared<std::atomic<std::uint64_t>>(1);
    calendar::LocalAgendaCell agenda_ = std::make_shared<calendar::LocalAgenda>();
    // Atomic because the fetch may be counted from whatever thread runs it, while the test reads
    // it on the main thread.
    std::atomic<int> profile_fetches_ {0};
    // Read by the fetch lambda; set before make() in the test that uses it.
    std::optional<std::string> profile_error_;
    int renders_ = 0;
    int pump_rounds_ = 0;
};

TEST_F(LocalSourceControllerTest, AllowBeforeTheNamespaceFetchesItThenStampsAndReads)
{
    // Consent is stored off with "work" ticked. allow must first fetch the profile to learn NS,
    // then mark consent on, then start a read.
    store(false, {"work"});
    auto c = make();
    c->allow();
    ASSERT_TRUE(run_until([&] { return reader_->started() == 1; }));
    EXPECT_EQ(c->name_space(), NS);
    EXPECT_TRUE(stored().calendars_enabled);
    // The reader is still gated here, so the view shows the in-progress text.
    EXPECT_EQ(c->view().read_status, "Reading this computer's calendars\u2026");

    reader_->release_one();
    ASSERT_TRUE(run_until([&] { return !c->reading(); }));
    // After release, the single row reaches the shared agenda with one change. The record gets
    // read_at, 1 event and 2 skipped, and the earlier "work" tick is kept.
    EXPECT_EQ(agenda_->items().size(), 1u);
    EXPECT_EQ(agenda_->changes(), 1u);
    const auto record = stored();
    EXPECT_TRUE(record.read_at.has_value());
    EXPECT_EQ(record.events, 1u);
    EXPECT_EQ(record.skipped, 2u);
    EXPECT_EQ(record.calendar_uids, (std::vector<std::string> {"work"}));
    const auto view = c->view();
    EXPECT_TRUE(view.switch_on);
    EXPECT_EQ(view.read_status, "Read \u00B7 1 events");
    EXPECT_EQ(view.switch_subtitle, "Evolution Data Server \u00B7 2 calendars found");
    EXPECT_EQ(view.calendars.size(), 2u);
    // One event from the reader's row and two skipped from its result, traced into the caption.
    EXPECT_EQ(view.caption, "1 events from this computer. 2 aren't shown: they repeat or started before this window.");
}

TEST_F(LocalSourceControllerTest, FirstVisitWithConsentOnlyLearnsTheNamespace)
{
    // Consent is already on, yet the first map only fetches the profile; drain then confirms no
    // read was queued behind it.
    store(true, {"work"});
    auto c = make();
    c->on_map_read_if_enabled();
    ASSERT_TRUE(run_until([&] { return c->name_space().has_value(); }));
    drain();
    EXPECT_EQ(reader_->started(), 0);
    EXPECT_FALSE(c->reading());
    EXPECT_TRUE(c->view().switch_on);

    // Opened first so the second map's read completes without a release.
    reader_->open();
    c->on_map_read_if_enabled();
    ASSERT_TRUE(run_until([&] { return reader_->started() == 1 && !c->reading(); }));
    EXPECT_EQ(agenda_->items().size(), 1u);
}

TEST_F(LocalSourceControllerTest, SignedOutAsksForNothing)
{
    // With the credential cell empty, neither map nor allow fetches the profile, and the view
    // stays off.
    credential_->reset();
    auto c = make();
    c->on_map_read_if_enabled();
    c->allow();
    drain();
    EXPECT_EQ(profile_fetches_.load(), 0);
    EXPECT_FALSE(c->view().switch_on);
    EXPECT_EQ(c->view().read_status, "Never read yet.");
}

TEST_F(LocalSourceControllerTest, AProfileFailureIsShown)
{
    // The fake fails, and its text is shown verbatim as the read status. No namespace is learned,
    // so consent is never written on.
    profile_error_ = "could not reach the server";
    auto c = make();
    c->allow();
    ASSERT_TRUE(run_until([&] { return c->view().read_status == "could not reach the server"; }));
    EXPECT_FALSE(c->name_space().has_value());
    EXPECT_FALSE(stored().calendars_enabled);
}

TEST_F(LocalSourceControllerTest, TickingDuringAReadDropsItsResult)
{
    store(true, {"work"});
    auto c = make();
    c->allow();
    ASSERT_TRUE(run_until([&] { return reader_->started() == 1; }));
    // The tick is written at once, appended after "work", while the read is still gated. The
    // read's result then arrives stale: no rows, no read_at, and no second read starts.
    c->set_calendar_ticked("home", true);
    EXPECT_EQ(stored().calendar_uids, (std::vector<std::string> {"work", "home"}));
    reader_->release_one();
    ASSERT_TRUE(run_until([&] { return !c->reading(); }));
    drain();
    EXPECT_TRUE(agenda_->items().empty());
    EXPECT_FALSE(stored().read_at.has_value());
    EXPECT_EQ(reader_->started(), 1) << "no read follows until the next visit or tick";
}

TEST_F(LocalSourceControllerTest, TurningOffDropsTheReadAndKeepsTheTicks)
{
    auto c = make();
    c->allow();
    ASSERT_TRUE(run_until([&] { return reader_->started() == 1; }));
    c->set_calendar_ticked("work", true);
    // reading() is false straight away, before the gated read has returned; the result that comes
    // after release is dropped.
    c->turn_off();
    EXPECT_FALSE(c->reading());
    reader_->release_one();
    drain();
    const auto record = stored();
    EXPECT_FALSE(record.calendars_enabled);
    EXPECT_FALSE(record.read_at.has_value());
    // turn_off clears consent and read_at but keeps the ticked uids.
    EXPECT_EQ(record.calendar_uids, (std::vector<std::string> {"work"}));
    EXPECT_TRUE(agenda_->items().empty());
    EXPECT_FALSE(c->view().block_on);

    // Allowing again starts a new read.
    reader_->open();
    c->allow();
    ASSERT_TRUE(run_until([&] { return reader_->started() == 2 && !c->reading(); }));
    EXPECT_EQ(agenda_->items().size(), 1u);
}

TEST_F(LocalSourceControllerTest, AReadFromBeforeASignInChangeIsDropped)
{
    auto c = make();
    c->allow();
    ASSERT_TRUE(run_until([&] { return reader_->started() == 1; }));
    // The sign-in moves while the read is gated, so its result must not reach the agenda or the
    // record.
    change_hands();
    reader_->release_one();
    ASSERT_TRUE(run_until([&] { return !c->reading(); }));
    EXPECT_TRUE(agenda_->items().empty());
    EXPECT_FALSE(stored().read_at.has_value());
}

// Another account signing in must neither see this account's calendars nor
// write its own choices into this account's record.
TEST_F(LocalSourceControllerTest, ASignInChangeForgetsTheNamespaceAndItsRows)
{
    store(true, {"work"});
    // Opened before make so the first read finishes on its own.
    reader_->open();
    auto c = make();
    c->allow();
    ASSERT_TRUE(run_until([&] { return !agenda_->items().empty(); }));
    ASSERT_TRUE(c->view().block_on);
    change_hands();
    // The controller hears of the change through the written cell and drops the namespace, its
    // rows and the block.
    ASSERT_TRUE(run_until([&] { return !c->name_space().has_value(); }));
    EXPECT_TRUE(agenda_->items().empty());
    EXPECT_FALSE(c->view().block_on);
    EXPECT_FALSE(c->view().switch_on);
    c->set_calendar_ticked("home", true); // no namespace: nothing is written
    EXPECT_EQ(stored().calendar_uids, std::vector<std::string> {"work"});
}

TEST_F(LocalSourceControllerTest, ANamespaceAskedBeforeASignInChangeIsDropped)
{
    auto c = make();
    // The first visit starts a profile fetch that is still unanswered when the sign-in changes.
    c->on_map_read_if_enabled();
    change_hands();
    // Once the stale answer is dropped, the next visit asks again; had it
    // been kept, no second request would ever go out.
    ASSERT_TRUE(run_until([&] {
        // The visit is repeated on every loop turn, so a second fetch goes out as soon as the
        // stale answer is dropped.
        c->on_map_read_if_enabled();
        return profile_fetches_.load() == 2;
    }));
    ASSERT_TRUE(run_until([&] { return c->name_space().has_value(); }));
}

TEST_F(LocalSourceControllerTest, ForgetRemovesTheRecordAndTheRows)
{
    store(true, {"work"});
    reader_->open();
    auto c = make();
    c->allow();
    ASSERT_TRUE(run_until([&] { return !agenda_->items().empty(); }));
    const auto changes = agenda_->changes();
    // forget clears the namespace, empties the agenda with a counted change so listeners hear of
    // it, and leaves no local sources on disk.
    c->forget();
    ASSERT_TRUE(run_until([&] { return !c->name_space().has_value(); }));
    EXPECT_TRUE(agenda_->items().empty());
    EXPECT_GT(agenda_->changes(), changes);
    EXPECT_TRUE(storage::load_local_sources(config()).empty());
    EXPECT_FALSE(c->view().block_on);
}

} // namespace
} // namespace quendry::page::localsource
