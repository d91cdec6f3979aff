// The account gate over the real window: a stored credential restored
// through the fake device API, the profile it answers, and the dialog.
#include "window/account_gate/gate.hpp"

#include "../window_fixture.hpp"
#include "support/fake_api.hpp"
#include "support/keyring.hpp"
#include "window/auth/controller.hpp"
#include "window/settings/window_entry.hpp"

#include <memory>
#include <string>

using namespace quendry;
using quendry::test::FakeApi;
using quendry::test::Script;
namespace keyring = quendry::test::keyring;
namespace gate_ns = quendry::window::account_gate;

namespace {

// The keyring item below holds this id and this credential on two lines; the credential is what
// every restored request must then carry as its bearer token, which the first test checks.
const std::string ID = "0123456789abcdef0123456789abcdef";
// Only this value is compared against the authorization header, so any text distinct from other
// tests' credentials works here.
const std::string CREDENTIAL = "cred-GATE-33e0";

using quendry::test::visible;

// Each test starts from a keyring holding exactly one credential item in the default collection,
// the API pointed at the fake server, and verification scripted to succeed, so opening the window
// restores a signed-in session and the gate then asks for the profile.
class GateTest : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The caret blinks here as on a desktop: a text field that loses the
        // focus without hearing of it logs a warning from its blink timer.
        g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", TRUE, nullptr);
        show_shell_after_restore_ = false;
        login = keyring::default_alias();
        // A default alias of "/" names no collection, so the login collection's path is used
        // instead; it is then made the default and unlocked so the item below can be written and
        // later read.
        if (login == "/") login = "/org/freedesktop/secrets/collection/login";
        keyring::set_default_alias(login);
        keyring::unlock(login);
        // Items left by earlier runs are removed first, so the restore finds only the item created
        // on the next line.
        keyring::delete_credential_items();
        keyring::create_credential_item(ID + "\n" + CREDENTIAL);
        // Set before any window opens, so the app's requests reach the fake server and not a real
        // one.
        env.set("QUENDRY_API_BASE_URL", api.base_url());
        // Restoring the stored credential goes through this verification call, so an ok answer is
        // what lets the gate go on to fetch the profile.
        api.script("POST", "/device/linux/verify", Script {.body = test::api_fixture("ok.json")});
    }
    void TearDown() override
    {
        // The window is torn down before the keyring items are deleted, and the deletion keeps
        // this test's credential from being restored by the next test.
        WindowTest::TearDown();
        keyring::delete_credential_items();
    }

    // Opens the window signed in and waits for the gate's profile answer.
    void open_with_profile(const std::string& fixture)
    {
        api.script("GET", "/device/profile", Script {.body = test::api_fixture(fixture)});
        // Counting before open() makes the wait below look only at this window's requests; the
        // sign-out test opens twice, and the first window's requests stay in the fake's log.
        auto before = count("/device/profile");
        open();
        gate = gate_ns::gate_of(window_);
        ASSERT_TRUE(gate);
        // Fixing today right after the gate exists means every age check in these tests is made
        // against 2026-06-15, so a birth date of 2008-06-15 is exactly 18.
        gate->today = [] { return gate_ns::CalendarDate {2026, 6, 15}; };
        // The Settings page's account section asks for the profile of the
        // new sign-in too. The gate's pump leaves once its answer is applied.
        ASSERT_TRUE(
            test::run_until([&] { return count("/device/profile") >= before + 2 && !gate->pump->attached(); }, 10000));
        // Waiting for a drawn frame lets the dialog map before the checks and screenshots that
        // follow.
        EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    }
    // Counts the requests the fake has logged for one path over the whole test, including those
    // made by earlier windows.
    std::size_t count(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& r : api.requests())
            n += r.path == path;
        return n;
    }
    // The dialog is built only when first needed.
    bool dialog_shown() const { return gate->ui.dialog && gtk_widget_get_mapped(GTK_WIDGET(gate->ui.dialog.get())); }
    // The name of the stack's visible child: "birth_date", "ineligible" or "ai_choice" in these
    // tests.
    std::string page() const { return visible(gate->ui.stack.get()); }
    // Sets the entry's text directly, as typing would, without moving the focus.
    void type_date(const char* text) { gtk_editable_set_text(GTK_EDITABLE(gate->ui.entry.get()), text); }
    // A click is emitted only while the button is sensitive, the same way a person's click would
    // be ignored; to reach the handler past that, a test calls the gate function directly.
    static void press(GtkButton* button)
    {
        if (gtk_widget_is_sensitive(GTK_WIDGET(button))) g_signal_emit_by_name(button, "clicked");
    }

    // The fake server lives as long as the fixture, so requests made during TearDown still reach
    // it.
    FakeApi api;
    std::string login;
    // Filled by open_with_profile; the second open() in the sign-out test replaces it with the new
    // window's gate.
    gate_ns::GateRef gate;
};

TEST_F(GateTest, AProfileWithoutBirthDateAsksForItAndTheServerCanRefuseTheAge)
{
    open_with_profile("profile-new-account.json");
    // The last request at this point is the gate's profile fetch, sent with the restored
    // credential.
    EXPECT_EQ(api.last_request()->header("authorization"), "Bearer " + CREDENTIAL);
    ASSERT_TRUE(dialog_shown());
    EXPECT_EQ(page(), "birth_date");
    shot("account-gate-birth-date");

    // Locally too young: the ineligible page without a request.
    type_date("2008-06-16");
    // With today fixed at 2026-06-15, 2008-06-16 is one day short of 18, so the local rule says
    // Underage.
    press(gate->ui.continue_button.get());
    EXPECT_EQ(page(), "ineligible");
    EXPECT_EQ(count("/device/account/birth-date"), 0u);

    // Back to the birth-date page, so the next date is checked from the start.
    gate_ns::reset_dialog(*gate);
    // A date after the fixed today is Invalid: the page stays and shows the error, and nothing is
    // sent.
    type_date("2026-07-01");
    press(gate->ui.continue_button.get());
    EXPECT_EQ(page(), "birth_date");
    EXPECT_STREQ(gtk_label_get_text(gate->ui.birth_error.get()), "That date isn't valid.");
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(gate->ui.birth_error.get())));

    // Accepted here, refused by the server.
    api.script("PUT", "/device/account/birth-date",
        Script {.status = 422, .body = test::api_fixture("error-age-ineligible.json")});
    // The 18th birthday falls on the fixed today, so this date passes locally; it is the 422 from
    // the server that leads to the ineligible page.
    type_date("2008-06-15");
    press(gate->ui.continue_button.get());
    ASSERT_TRUE(test::run_until([&] { return page() == "ineligible"; }));
    // The date is sent in year-month-day form with two-digit month and day.
    EXPECT_EQ(api.last_request()->body, R"({"birth_date":"2008-06-15"})");
    shot("account-gate-ineligible");
}

TEST_F(GateTest, ContinuePressedTwiceSendsOneRequestAndADeclinedChoiceIsSavedAndSent)
{
    open_with_profile("profile-new-account.json");
    ASSERT_TRUE(dialog_shown());
    // The 400 ms delay keeps the first request in flight while the second press is made.
    api.script("PUT", "/device/account/birth-date",
        Script {.body = test::api_fixture("birth-date-set.json"), .delay = std::chrono::milliseconds(400)});
    // The spaces around the date are trimmed before parsing, as the age tests show for
    // parse_birth_date.
    type_date(" 1990-01-02 ");
    press(gate->ui.continue_button.get());
    // While the request is in flight, the button's label shows that it is saving; the handler call
    // that follows bypasses the button's sensitivity, so only the gate's own in-flight check can
    // keep a second request from going out.
    EXPECT_STREQ(gtk_button_get_label(gate->ui.continue_button.get()), "Saving…");
    // A second press reaches the handler even if the button were usable.
    gate_ns::continue_clicked(*gate);
    ASSERT_TRUE(test::run_until([&] { return page() == "ai_choice"; }));
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    // One request despite two presses.
    EXPECT_EQ(count("/device/account/birth-date"), 1u);
    EXPECT_STREQ(gtk_button_get_label(gate->ui.continue_button.get()), "Continue");
    shot("account-gate-ai-choice");
    // At the default 1024x600 the terms and their links are above the
    // choice: "Allow" is only reached past them.
    auto* dialog = GTK_WIDGET(gate->ui.dialog.get());
    // Finds the "Terms" link among all the link buttons in the dialog; the bounds of both widgets
    // are then taken in the dialog's coordinates so they can be compared.
    GtkWidget* terms = nullptr;
    for (auto* link : test::find_all(dialog, GTK_TYPE_LINK_BUTTON)) {
        if (std::string_view(gtk_button_get_label(GTK_BUTTON(link))) == "Terms") terms = link;
    }
    ASSERT_NE(terms, nullptr);
    graphene_rect_t link_bounds {}, allow_bounds {};
    ASSERT_TRUE(gtk_widget_compute_bounds(terms, dialog, &link_bounds));
    ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(gate->ui.allow.get()), dialog, &allow_bounds));
    // The bottom edge of the link must lie above the top edge of "Allow".
    EXPECT_LT(link_bounds.origin.y + link_bounds.size.height, allow_bounds.origin.y);

    api.script("PUT", "/device/account/ai-processing", Script {.body = "{}"});
    // "Not now" sends a declined choice; the dialog closes only once that save has succeeded.
    press(gate->ui.not_now.get());
    ASSERT_TRUE(test::run_until([&] { return !dialog_shown(); }));
    EXPECT_EQ(count("/device/account/ai-processing"), 1u);
    EXPECT_EQ(api.last_request()->body, R"({"choice":"declined"})");
    ASSERT_TRUE(gate->ai_choice->has_value());
    EXPECT_EQ((*gate->ai_choice)->choice, account::auth::AiChoice::Declined);
    // The saved choice carries the gate's current epoch value at the time of the check.
    EXPECT_EQ((*gate->ai_choice)->epoch, gate->epoch->load());
}

TEST_F(GateTest, ABirthDateOnRecordWithoutAnAiAnswerOpensTheAiPage)
{
    open_with_profile("profile-ai-open.json");
    ASSERT_TRUE(dialog_shown());
    EXPECT_EQ(page(), "ai_choice");
    // A 429 answer is shown as a fixed wait-and-retry message, not as the server's detail text.
    api.script("PUT", "/device/account/ai-processing", Script {.status = 429, .body = R"({"detail":"slow down"})"});
    press(gate->ui.allow.get());
    ASSERT_TRUE(test::run_until([&] { return gtk_widget_get_visible(GTK_WIDGET(gate->ui.ai_error.get())); }));
    EXPECT_STREQ(gtk_label_get_text(gate->ui.ai_error.get()), "Too many tries. Wait a minute, then try again.");
    // The same message also appears as the tooltip of "Allow".
    EXPECT_STREQ(gtk_widget_get_tooltip_text(GTK_WIDGET(gate->ui.allow.get())),
        "Too many tries. Wait a minute, then try again.");
    EXPECT_TRUE(dialog_shown());
    // A failed save records no choice and leaves the dialog open for another try.
    EXPECT_FALSE(gate->ai_choice->has_value());
}

// Settings read the profile before the person answered the gate; after
// the answer is saved its switch shows that answer, without another save.
void expect_settings_show_answer(
    FakeApi& api, const gate_ns::GateRef& gate, GtkWindow* window, GtkButton* answer, bool switch_on)
{
    auto* settings = quendry::window::settings::settings_of(window);
    ASSERT_TRUE(settings && settings->account);
    auto* ai_switch = settings->page.ai_processing.get();
    // Settings read the profile before any answer existed, so the switch starts out insensitive.
    EXPECT_FALSE(gtk_widget_get_sensitive(GTK_WIDGET(ai_switch)));
    api.script("PUT", "/device/account/ai-processing", Script {.body = "{}"});
    // Clicked only if sensitive, as press() in the fixture does.
    if (gtk_widget_is_sensitive(GTK_WIDGET(answer))) g_signal_emit_by_name(answer, "clicked");
    ASSERT_TRUE(test::run_until([&] { return gate->ai_choice->has_value(); }, 10000));
    ASSERT_TRUE(test::run_until([&] { return !gtk_widget_get_mapped(GTK_WIDGET(gate->ui.dialog.get())); }));

    // Opening Settings through its window action maps the switch, so its state can be read as
    // shown.
    ASSERT_TRUE(gtk_widget_activate_action(GTK_WIDGET(window), "win.nav-settings", nullptr));
    ASSERT_TRUE(test::run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(ai_switch)); }));
    EXPECT_EQ(adw_switch_row_get_active(ai_switch), switch_on);
    EXPECT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(ai_switch)));
    // The gate's PUT must be the only one: Settings shows the saved answer without saving it
    // again.
    std::size_t puts = 0;
    for (const auto& r : api.requests())
        puts += r.path == "/device/account/ai-processing";
    EXPECT_EQ(puts, 1u);
}

TEST_F(GateTest, SettingsShowsAnAllowedAnswerOfTheGate)
{
    open_with_profile("profile-ai-open.json");
    ASSERT_TRUE(dialog_shown());
    expect_settings_show_answer(api, gate, window_, gate->ui.allow.get(), true);
    shot("settings-ai-switch-after-gate");
}

TEST_F(GateTest, SettingsShowsADeclinedAnswerOfTheGate)
{
    open_with_profile("profile-ai-open.json");
    ASSERT_TRUE(dialog_shown());
    expect_settings_show_answer(api, gate, window_, gate->ui.not_now.get(), false);
}

TEST_F(GateTest, TheDatePickerStartsEighteenYearsBackAndFillsTheEntry)
{
    open_with_profile("profile-new-account.json");
    ASSERT_TRUE(dialog_shown());
    gtk_menu_button_popup(gate->ui.date_button.get());
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    auto* calendar = gate->ui.calendar.get();
    // The calendar's date is owned by the caller and is released through g_date_time_unref.
    std::unique_ptr<GDateTime, decltype(&g_date_time_unref)> shown(gtk_calendar_get_date(calendar), g_date_time_unref);
    // Eighteen years before the fixed today, 2026-06-15, gives 2008-06-15.
    EXPECT_EQ(g_date_time_get_year(shown.get()), 2008);
    EXPECT_EQ(g_date_time_get_month(shown.get()), 6);
    EXPECT_EQ(g_date_time_get_day_of_month(shown.get()), 15);
    // Opening the picker does not type a date for the person.
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(gate->ui.entry.get())), "");

    std::unique_ptr<GDateTime, decltype(&g_date_time_unref)> chosen(
        g_date_time_new_local(1990, 3, 4, 0, 0, 0), g_date_time_unref);
    // Selecting a day writes that day into the entry in year-month-day form.
    gtk_calendar_select_day(calendar, chosen.get());
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(gate->ui.entry.get())), "1990-03-04");
    gtk_menu_button_popdown(gate->ui.date_button.get());

    // A typed date is what the picker shows next time.
    type_date("1985-11-30");
    gtk_menu_button_popup(gate->ui.date_button.get());
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    // reset() releases the earlier date before holding the new one.
    shown.reset(gtk_calendar_get_date(calendar));
    EXPECT_EQ(g_date_time_get_year(shown.get()), 1985);
    EXPECT_EQ(g_date_time_get_month(shown.get()), 11);
    EXPECT_EQ(g_date_time_get_day_of_month(shown.get()), 30);
    gtk_menu_button_popdown(gate->ui.date_button.get());
}

TEST_F(GateTest, ACompleteProfileOpensNothingAndSignOutClosesAnOpenDialog)
{
    open_with_profile("profile-complete.json");
    EXPECT_FALSE(dialog_shown());
    // Nothing to ask: the dialog was never built.
    EXPECT_FALSE(gate->ui.dialog);
    // The window is destroyed and pending work drained before reopening, so the second gate does
    // not share the first one's callbacks.
    gtk_window_destroy(window_);
    test::drain_pending();

    open_with_profile("profile-new-account.json");
    ASSERT_TRUE(dialog_shown());
    type_date("1990-01-02");
    // Sign-out revokes the credential on the server; the fake answers ok.
    api.script("POST", "/device/linux/revoke", Script {.body = test::api_fixture("ok.json")});
    EXPECT_TRUE(activate("win.sign-out"));
    ASSERT_TRUE(test::run_until([&] { return !dialog_shown(); }));
    // Sign-out clears the half-typed date and puts the stack back on its first page.
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(gate->ui.entry.get())), "");
    EXPECT_EQ(page(), "birth_date");
}

} // namespace
