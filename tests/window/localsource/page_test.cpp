/*
 * Drives the Calendar page and the Local sources page in a real window, reading from a real
 * evolution-data-server that is started once for the whole suite with two calendars, while the
 * device API is the loopback fake scripted in SetUp. Every test begins with start(), which opens
 * the signed-in window, shows the shared Local sources page in a separate settings window, and
 * waits until the namespace is known and rendering has settled. Helpers then read the switch rows,
 * status rows, block stack, stored per-namespace record and Calendar agenda rows. Consent and
 * forget go through alert dialogs: expect_dialog() tolerates a layout warning, and answer() clicks
 * a button and lifts that tolerance.
 */
#include "localdata/eds/real_eds.hpp"
#include "page/localsource/consent.hpp"
#include "storage/installation_id.hpp"
#include "storage/local_sources.hpp"
#include "storage/namespace_key.hpp"
#include "support/fake_api.hpp"
#include "support/log_guard.hpp"
#include "support/screenshot.hpp"
#include "window/calendar/window_entry.hpp"
#include "window/window_fixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace quendry::window::localsource {
namespace {

using test::run_until;

// The UTC date `days` from now, as YYYYMMDD.
std::string utc_date_in(int days)
{
    // Both GDateTime values are owned here and unreffed once formatted. The result is the UTC day
    // `days` ahead, or behind when negative, as eight digits with no separators.
    auto* now = g_date_time_new_now_utc();
    auto* later = g_date_time_add_days(now, days);
    core::gobj::GStr text(g_date_time_format(later, "%Y%m%d"));
    g_date_time_unref(later);
    g_date_time_unref(now);
    return text.str();
}

// Expects the eight-character YYYYMMDD form from utc_date_in and inserts a dash after the year and
// after the month, giving YYYY-MM-DD as the agenda JSON uses.
std::string dashed(const std::string& d)
{
    return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2);
}

// The Calendar page and the Local sources page in a real window, reading a
// real evolution-data-server; the device API is the loopback fake.
class LocalSourcesPageTest : public test::WindowTest {
protected:
    // Runs once for the suite, so every test shares one server, one temporary root and one event
    // day. Work holds a timed event, an all-day event and a weekly repeating one; Home holds one
    // timed event. The assert stops the suite early if the server never publishes its calendars.
    static void SetUpTestSuite()
    {
        root_ = std::make_unique<test::TempEnv>();
        // Three days ahead keeps every event inside the agenda window that agenda_answer() sets,
        // from seven days back to 46 days ahead.
        day_ = utc_date_in(3);
        const auto& d = day_;
        eds_ = std::make_unique<test::RealEds>(root_->root(),
            std::vector<test::EdsCalendarSpec> {
                {"quendry-work", "Work",
                    test::eds_vevent(
                        "w1", "SUMMARY:Standup\r\nDTSTART:" + d + "T093000Z\r\nDTEND:" + d + "T094500Z\r\n")
                        + test::eds_vevent("w2", "SUMMARY:Holiday\r\nDTSTART;VALUE=DATE:" + d + "\r\n")
                        + test::eds_vevent("w3",
                            "SUMMARY:Gym\r\nDTSTART:" + d + "T070000Z\r\nDTEND:" + d
                                + "T080000Z\r\nRRULE:FREQ=WEEKLY\r\n")},
                {"quendry-home", "Home",
                    test::eds_vevent(
                        "h1", "SUMMARY:Private\r\nDTSTART:" + d + "T100000Z\r\nDTEND:" + d + "T110000Z\r\n")},
            });
        ASSERT_TRUE(eds_->wait_for_sources());
    }
    static void TearDownTestSuite()
    {
        // The server is released before the temporary root it runs under.
        eds_.reset();
        root_.reset();
    }

    void SetUp() override
    {
        WindowTest::SetUp();
        env.set("TZ", "UTC");
        env.set("QUENDRY_API_BASE_URL", api.base_url());
        env.set("QUENDRY_WEB_BASE_URL", "https://web.example.org");
        // Only the reads of the computer's calendars open connections of
        // their own; the application keeps the bus it registered on.
        env.set("DBUS_SESSION_BUS_ADDRESS", eds_->address());
        api.script("GET", "/device/profile",
            test::Script {.status = 200, .body = test::api_fixture("localsource/profile.json")});
        // The agenda body is rebuilt for each test from the current date, so the server's agenda
        // and the local events share the same window.
        api.script("GET", "/device/calendar/agenda", test::Script {.status = 200, .body = agenda_answer()});
    }
    void TearDown() override
    {
        // The settings window made by start() is separate from the fixture's window, so it is
        // destroyed here before the base teardown. Tests that never reach start() leave it null.
        if (settings_) gtk_window_destroy(GTK_WINDOW(settings_));
        WindowTest::TearDown();
    }

    // A window around today, so the computer's events fall on its days.
    static std::string agenda_answer()
    {
        // Only the fixture's from and to bounds are replaced. For example, -7 and 46 days give a
        // window whose YYYY-MM-DD ends surround the event day three days ahead.
        auto answer = nlohmann::json::parse(test::api_fixture("calendar/busy-week.json"));
        answer["from"] = dashed(utc_date_in(-7));
        answer["to"] = dashed(utc_date_in(46));
        return answer.dump();
    }

    calendar::CalendarWindow* calendar_window() const
    {
        // Returns null when there is no calendar slot. sources() dereferences both this and
        // local_sources without checks, so it needs an open window.
        auto* slot = slot_for_destination(*handles()->pages, "calendar");
        return slot ? page_state<calendar::CalendarWindow>(*slot) : nullptr;
    }
    LocalSources& sources() const { return *calendar_window()->local_sources; }

    // Opens the window signed in and shows the Local sources page in a
    // window of its own, as Settings would show it.
    void start()
    {
        open(1100, 760);
        *handles()->context->credential = core::SecretString("device-cred");
        // The controller must exist, and the context's page must be the very root widget the
        // calendar state holds, so the settings window shows that same widget.
        ASSERT_TRUE(sources().controller);
        auto page = handles()->context->local_sources_page;
        ASSERT_TRUE(page);
        ASSERT_EQ(page.get(), sources().page.root.get());
        // The page is wrapped in a navigation view at 640 by 760, as its own top-level window
        // apart from the main one.
        settings_ = adw_window_new();
        auto* nav = adw_navigation_view_new();
        adw_navigation_view_add(ADW_NAVIGATION_VIEW(nav), adw_navigation_page_new(page.get(), "Local sources"));
        adw_window_set_content(ADW_WINDOW(settings_), nav);
        gtk_window_set_default_size(GTK_WINDOW(settings_), 640, 760);
        gtk_window_present(GTK_WINDOW(settings_));
        // The first showing learns the account's namespace.
        ASSERT_TRUE(run_until([&] { return sources().controller->name_space().has_value(); }, 20000));
        ASSERT_TRUE(rendered());
    }
    bool rendered() const
    {
        // Waits, with run_until's default timeout, until the local sources state has no render
        // pending. Tests call this after actions that change what the page shows.
        return run_until([&] { return !sources().render_pending; });
    }

    // stored() reads the entry for this namespace key from the quendry folder under the test's
    // config home. The installation id is dereferenced, so it must exist by the time this is
    // called.
    std::string ns() const { return storage::namespace_key(*storage::peek_installation_id(), 7); }
    std::filesystem::path config() const { return env.config_home() / "quendry"; }
    quendry::localsource::NamespaceRecord stored() const { return storage::local_sources_entry(config(), ns()); }

    bool switch_on() const { return adw_switch_row_get_active(sources().page.switch_row.get()); }
    std::string switch_subtitle() const
    {
        return adw_action_row_get_subtitle(ADW_ACTION_ROW(sources().page.switch_row.get()));
    }
    std::string read_status() const { return adw_action_row_get_subtitle(sources().page.read_row.get()); }
    // Names the visible child of the block's stack; the tests expect "off" before reading is
    // allowed and "on" after.
    std::string block() const { return test::visible(sources().block.stack.get()); }
    std::string caption() const { return gtk_label_get_text(sources().block.caption.get()); }
    AdwSwitchRow* calendar_switch(std::string_view name) const
    {
        // Matches a calendar's switch row by its title, such as "Work". It returns null until the
        // list has rows, which lets allow() poll for the list being filled.
        for (auto* row : test::find_all(GTK_WIDGET(sources().block.list.get()), ADW_TYPE_SWITCH_ROW)) {
            if (name == adw_preferences_row_get_title(ADW_PREFERENCES_ROW(row))) return ADW_SWITCH_ROW(row);
        }
        return nullptr;
    }

    // Both dialogs' headings are longer than the first line libadwaita tries
    // them on before it falls back to a smaller, wrapping heading; it warns
    // while it measures. Let exactly that through while a dialog is up.
    void expect_dialog() { heading_noise_.emplace("Trying to measure GtkLabel"); }

    AdwAlertDialog* dialog() const
    {
        // Only an alert dialog counts; any other visible dialog reads as none.
        auto* shown = adw_application_window_get_visible_dialog(ADW_APPLICATION_WINDOW(window_));
        return shown && ADW_IS_ALERT_DIALOG(shown) ? ADW_ALERT_DIALOG(shown) : nullptr;
    }
    bool dialog_open(std::string_view heading) const
    {
        return run_until([&] { return dialog() && heading == adw_alert_dialog_get_heading(dialog()); }, 10000);
    }
    // Clicks the dialog's button as a person would.
    void answer(std::string_view label)
    {
        // The button is found by its label and clicked through its signal. The helper then waits
        // up to ten seconds for the dialog to close and only then drops the tolerated warning. If
        // no label matches, the test fails after every button has been checked.
        auto* shown = dialog();
        ASSERT_NE(shown, nullptr);
        for (auto* button : test::find_all(GTK_WIDGET(shown), GTK_TYPE_BUTTON)) {
            const char* text = gtk_button_get_label(GTK_BUTTON(button));
            if (text && label == text) {
                g_signal_emit_by_name(button, "clicked");
                ASSERT_TRUE(run_until([&] { return dialog() == nullptr; }, 10000));
                heading_noise_.reset();
                return;
            }
        }
        FAIL() << "no button " << label;
    }

    // Turns reading on through the consent dialog.
    void allow()
    {
        expect_dialog();
        // Setting the switch only opens the dialog. Once Allow is clicked, the helper waits up to
        // a minute until reading has finished and the Work row exists.
        adw_switch_row_set_active(sources().page.switch_row.get(), TRUE);
        ASSERT_TRUE(dialog_open("Read this computer's calendars?"));
        answer("Allow");
        ASSERT_TRUE(run_until([&] { return !sources().controller->reading() && calendar_switch("Work"); }, 60000));
    }

    // Titles and subtitles of the Calendar page's agenda rows.
    std::vector<std::pair<std::string, std::string>> agenda_rows() const
    {
        std::vector<std::pair<std::string, std::string>> rows;
        auto* box = GTK_WIDGET(calendar_window()->page.agenda.agenda_box.get());
        for (auto* row : test::find_all(box, ADW_TYPE_ACTION_ROW)) {
            const char* subtitle = adw_action_row_get_subtitle(ADW_ACTION_ROW(row));
            // A row without a subtitle is recorded with an empty string, so the pair comparison in
            // agenda_shows never meets a null.
            rows.emplace_back(adw_preferences_row_get_title(ADW_PREFERENCES_ROW(row)), subtitle ? subtitle : "");
        }
        return rows;
    }
    bool agenda_shows(const std::string& title, const std::string& subtitle) const
    {
        auto rows = agenda_rows();
        return std::ranges::find(rows, std::pair {title, subtitle}) != rows.end();
    }

    bool calendar_loaded() const
    {
        const auto& controller = calendar_window()->controller;
        // False while the calendar controller is absent or its fetch has not reached Loaded.
        return controller && controller->state().status() == page::calendar::FetchStatus::Loaded;
    }
    bool refresh_enabled() const { return g_action_get_enabled(G_ACTION(calendar_window()->page.refresh.get())); }

    test::FakeApi api;
    // Null until start() makes the settings window; TearDown destroys it only when set.
    GtkWidget* settings_ = nullptr;
    std::optional<test::ToleratedWarning> heading_noise_;
    // Static, so these three live from SetUpTestSuite to TearDownTestSuite and are shared by every
    // test.
    static inline std::unique_ptr<test::TempEnv> root_;
    static inline std::unique_ptr<test::RealEds> eds_;
    static inline std::string day_;
};

// With nothing stored for the namespace, the switch is off, nothing has been read and the block
// shows "off". The vCard link is built on the web base URL set in SetUp, with its return path
// percent-encoded.
TEST_F(LocalSourcesPageTest, BeforeAnythingIsAllowedEverythingIsOff)
{
    start();
    EXPECT_FALSE(switch_on());
    EXPECT_EQ(switch_subtitle(), "Nothing is read until you turn this on");
    EXPECT_EQ(read_status(), "Never read yet.");
    EXPECT_EQ(block(), "off");
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(sources().page.vcard_row.get())));
    EXPECT_EQ(sources().vcard_link, "https://web.example.org/login?returnTo=%2Fdata%3Fsources%3Dvcf");
    shot("local-sources-off", settings_);
}

TEST_F(LocalSourcesPageTest, TurningTheSwitchOnAsksAndCancelLeavesItOff)
{
    start();
    expect_dialog();
    adw_switch_row_set_active(sources().page.switch_row.get(), TRUE);
    ASSERT_TRUE(dialog_open("Read this computer's calendars?"));
    // Opening the dialog alone leaves the switch off. Both the default and the close response are
    // "cancel", so dismissing the dialog never allows reading.
    EXPECT_FALSE(switch_on()); // only "Allow" turns it on
    EXPECT_STREQ(adw_alert_dialog_get_default_response(dialog()), "cancel");
    EXPECT_STREQ(adw_alert_dialog_get_close_response(dialog()), "cancel");
    EXPECT_EQ(adw_alert_dialog_get_response_appearance(dialog(), "allow"), ADW_RESPONSE_SUGGESTED);
    shot("local-sources-consent");
    answer("Cancel");
    // After Cancel, the switch, the stored flag and reading all stay off.
    ASSERT_TRUE(rendered());
    EXPECT_FALSE(switch_on());
    EXPECT_FALSE(stored().calendars_enabled);
    EXPECT_FALSE(sources().controller->reading());
    EXPECT_EQ(block(), "off");
}

TEST_F(LocalSourcesPageTest, AllowListsTheCalendarsAndATickFeedsTheCalendarPage)
{
    start();
    activate("win.nav-calendar");
    // The server's agenda loads first, so local events join an agenda that is already shown.
    ASSERT_TRUE(run_until([&] { return calendar_loaded(); }, 20000)) << "the server's agenda";
    allow();
    EXPECT_TRUE(switch_on());
    EXPECT_TRUE(stored().calendars_enabled);
    EXPECT_TRUE(stored().read_at.has_value());
    EXPECT_EQ(block(), "on");
    EXPECT_TRUE(switch_subtitle().starts_with("Evolution Data Server \u00B7 ")) << switch_subtitle();
    // After Allow no calendar is ticked yet, so the read finds 0 events and Work starts unticked.
    EXPECT_EQ(read_status(), "Read \u00B7 0 events");
    ASSERT_NE(calendar_switch("Home"), nullptr);
    EXPECT_FALSE(adw_switch_row_get_active(calendar_switch("Work")));

    adw_switch_row_set_active(calendar_switch("Work"), TRUE);
    // Ticking Work reads Standup and Holiday as 2 events. Gym repeats weekly, so the caption
    // counts it as the 1 event not shown. Home's Private stays out because Home is unticked.
    ASSERT_TRUE(run_until([&] { return read_status() == "Read \u00B7 2 events"; }, 60000)) << read_status();
    EXPECT_EQ(stored().calendar_uids, std::vector<std::string> {"quendry-work"});
    EXPECT_TRUE(adw_switch_row_get_active(calendar_switch("Work")));
    EXPECT_EQ(caption(), "2 events from this computer. 1 aren't shown: they repeat or started before this window.");
    const std::string work = "Work \u00B7 On this computer";
    ASSERT_TRUE(run_until([&] { return agenda_shows("Standup", work) && agenda_shows("Holiday", work); }, 10000));
    EXPECT_FALSE(agenda_shows("Private", "Home \u00B7 On this computer")); // not ticked
    EXPECT_FALSE(agenda_shows("Gym", work)); // it repeats
    shot("local-sources-read", settings_);
    shot("calendar-with-local-events-narrow");
    // Wide enough for the side column beside the days, scrolled to them.
    resize(1260, 780);
    for (auto* row : test::find_all(GTK_WIDGET(calendar_window()->page.agenda.agenda_box.get()), ADW_TYPE_ACTION_ROW)) {
        if (std::string_view("Standup") != adw_preferences_row_get_title(ADW_PREFERENCES_ROW(row))) continue;
        auto* viewport = gtk_widget_get_ancestor(row, GTK_TYPE_VIEWPORT);
        if (viewport) gtk_viewport_scroll_to(GTK_VIEWPORT(viewport), row, nullptr);
    }
    shot("calendar-with-local-events");
}

TEST_F(LocalSourcesPageTest, RefreshingTheCalendarPageReadsAgain)
{
    start();
    allow();
    adw_switch_row_set_active(calendar_switch("Work"), TRUE);
    ASSERT_TRUE(run_until([&] { return read_status() == "Read \u00B7 2 events"; }, 60000));
    auto local = handles()->context->local_agenda;
    // changes() is compared before and after each step, so a rise shows that a read happened.
    const auto before = local->changes();
    activate("win.nav-calendar");
    ASSERT_TRUE(run_until([&] { return local->changes() > before; }, 60000)) << "showing the page reads";
    // Waits for reading to end before taking the count, so a read still in progress is not
    // mistaken for the one Refresh causes.
    ASSERT_TRUE(run_until([&] { return !sources().controller->reading(); }, 60000));
    const auto shown = local->changes();
    ASSERT_TRUE(run_until([&] { return refresh_enabled(); }, 20000));
    ASSERT_TRUE(activate("win.refresh-calendar"));
    ASSERT_TRUE(run_until([&] { return local->changes() > shown; }, 60000)) << "refreshing reads";
    // After the refresh, the local agenda holds the two events from Work.
    EXPECT_EQ(local->items().size(), 2u);
}

TEST_F(LocalSourcesPageTest, TurningOffKeepsTheTicksAndForgetRemovesThem)
{
    start();
    allow();
    adw_switch_row_set_active(calendar_switch("Work"), TRUE);
    ASSERT_TRUE(run_until([&] { return read_status() == "Read \u00B7 2 events"; }, 60000));
    auto local = handles()->context->local_agenda;

    // Turning off clears the local items, the enabled flag and read_at, but keeps the ticked
    // calendar ids.
    adw_switch_row_set_active(sources().page.switch_row.get(), FALSE);
    EXPECT_FALSE(dialog()); // turning off asks nothing
    ASSERT_TRUE(run_until([&] { return block() == "off"; }));
    EXPECT_TRUE(local->items().empty());
    EXPECT_FALSE(stored().calendars_enabled);
    EXPECT_FALSE(stored().read_at.has_value());
    EXPECT_EQ(stored().calendar_uids, std::vector<std::string> {"quendry-work"});

    expect_dialog();
    // The forget row is triggered through its activated signal. Its destructive "forget" response
    // then clears the namespace, empties the stored file and resets the read status.
    g_signal_emit_by_name(sources().page.forget_row.get(), "activated");
    ASSERT_TRUE(dialog_open("Forget local calendars?"));
    EXPECT_EQ(adw_alert_dialog_get_response_appearance(dialog(), "forget"), ADW_RESPONSE_DESTRUCTIVE);
    shot("local-sources-forget");
    answer("Forget local calendars");
    ASSERT_TRUE(run_until([&] { return !sources().controller->name_space().has_value(); }, 10000));
    EXPECT_TRUE(storage::load_local_sources(config()).empty());
    EXPECT_TRUE(run_until([&] { return read_status() == "Never read yet."; }));
}

TEST_F(LocalSourcesPageTest, WithoutTheServiceTheSwitchSaysSo)
{
    // A bus where nothing is activatable.
    test::PrivateBus empty(test::PrivateBusSpec {env.root() / "empty-bus", false, {}, {}});
    // The empty bus is set before start(), so the calendar reads connect to a bus where the data
    // server cannot be started.
    env.set("DBUS_SESSION_BUS_ADDRESS", empty.address());
    start();
    expect_dialog();
    adw_switch_row_set_active(sources().page.switch_row.get(), TRUE);
    ASSERT_TRUE(dialog_open("Read this computer's calendars?"));
    answer("Allow");
    ASSERT_TRUE(
        run_until([&] { return switch_subtitle().starts_with("Evolution Data Server isn't available"); }, 30000))
        << switch_subtitle();
    // The switch stays on and the block shows "on" even though the service is missing; only the
    // subtitle and the 0-event caption say so.
    EXPECT_TRUE(switch_on());
    EXPECT_EQ(block(), "on");
    EXPECT_EQ(caption(), "0 events from this computer.");
    shot("local-sources-unavailable", settings_);
}

// The window going and then the application's shutdown both stop the
// controllers; the second stop finds nothing to do.
TEST_F(LocalSourcesPageTest, StoppingTwiceIsHarmless)
{
    start();
    // pages is kept in a local before the window goes, and the slot is looked up from it.
    auto pages = handles()->pages;
    auto* slot = slot_for_destination(*pages, "calendar");
    ASSERT_NE(slot, nullptr);
    gtk_window_destroy(window_);
    // Nulled after destroying, so later fixture code does not reach the destroyed window.
    window_ = nullptr;
    test::drain_pending();
    // A second shutdown on the slot, after the window's own stop; reading must still be off
    // afterwards.
    calendar::page_row().shutdown(*slot);
    test::drain_pending();
    auto* calendar = page_state<calendar::CalendarWindow>(*slot);
    EXPECT_FALSE(calendar->local_sources->controller->reading());
}

} // namespace
} // namespace quendry::window::localsource
