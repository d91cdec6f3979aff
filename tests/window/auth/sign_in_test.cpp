// The sign-in screens end to end: the real window under Xvfb, the loopback
// fake device API and gnome-keyring on the test's private bus.
#include "window/auth/controller.hpp"

#include "../window_fixture.hpp"
#include "account/auth/countries.hpp"
#include "account/auth/wording.hpp"
#include "account/credential/mod.hpp"
#include "support/fake_api.hpp"
#include "support/keyring.hpp"
#include "support/patience.hpp"
#include "window/sources/window_entry.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

using namespace quendry;
using quendry::test::FakeApi;
using quendry::test::Script;
namespace keyring = quendry::test::keyring;
namespace auth = quendry::window::auth;

namespace {

const std::string ID = "0123456789abcdef0123456789abcdef";
const std::string STORED_CREDENTIAL = "cred-STORED-91ab";

using quendry::test::visible;

std::string label_of(GtkButton* button)
{
    return gtk_button_get_label(button);
}

std::string text_of(GtkLabel* label)
{
    return gtk_label_get_text(label);
}

class SignInTest : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The caret blinks here as on a desktop: a text field that loses the
        // focus without hearing of it logs a warning from its blink timer.
        g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", TRUE, nullptr);
        show_shell_after_restore_ = false;
        login = keyring::default_alias();
        if (login == "/") login = "/org/freedesktop/secrets/collection/login";
        keyring::set_default_alias(login);
        keyring::unlock(login);
        keyring::delete_credential_items();
        env.set("QUENDRY_API_BASE_URL", api->base_url());
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        keyring::delete_credential_items();
    }

    auth::ControllerRef controller() const { return auth::controller_of(window_); }
    GtkStack* window_stack() const { return controller()->shell.window_stack.get(); }
    GtkStack* steps_stack() const { return controller()->shell.steps.stack.get(); }
    const auth::PhoneStep& phone() const { return controller()->shell.steps.phone; }
    const auth::CodeStep& code() const { return controller()->shell.steps.code; }
    AdwBanner* banner() const { return controller()->shell.banner.get(); }

    // The sign-in page counts as shown once its picker has its countries,
    // which arrive from the background the first time in each program.
    bool wait_for_screen(const std::string& name, int timeout_ms = 10000)
    {
        return test::run_until([&] { return visible(window_stack()) == name; }, timeout_ms)
            && (name != "sign_in" || wait_for_countries());
    }
    bool wait_for_countries()
    {
        return test::run_until([&] { return phone().choice && phone().choice->listed; });
    }
    // A click as the person makes it: only a usable button answers.
    static void press_button(GtkButton* button)
    {
        if (gtk_widget_is_sensitive(GTK_WIDGET(button))) g_signal_emit_by_name(button, "clicked");
    }

    // What the picker's button reads.
    std::string button_text() const
    {
        auto* drop_down = GTK_WIDGET(phone().country.get());
        for (auto* label : test::find_all(drop_down, GTK_TYPE_LABEL)) {
            if (gtk_widget_get_mapped(label) && !gtk_widget_get_ancestor(label, GTK_TYPE_POPOVER))
                return gtk_label_get_text(GTK_LABEL(label));
        }
        return {};
    }
    GtkPopover* picker_popover() const
    {
        return GTK_POPOVER(test::find_first(GTK_WIDGET(phone().country.get()), GTK_TYPE_POPOVER));
    }
    // Opens the picker and types into its search, as a person would.
    GListModel* search_picker(const char* text)
    {
        auto* popover = picker_popover();
        if (!gtk_widget_get_visible(GTK_WIDGET(popover))) gtk_widget_activate(GTK_WIDGET(phone().country.get()));
        auto* search = test::find_first(GTK_WIDGET(popover), GTK_TYPE_SEARCH_ENTRY);
        auto* list = GTK_LIST_VIEW(test::find_first(GTK_WIDGET(popover), GTK_TYPE_LIST_VIEW));
        gtk_editable_set_text(GTK_EDITABLE(search), text);
        // The search entry reports its text after a short delay.
        auto* model = G_LIST_MODEL(gtk_list_view_get_model(list));
        test::run_until([&] { return g_list_model_get_n_items(model) < account::auth::phone_countries().size(); });
        return model;
    }
    static std::vector<std::string> rows_of(GListModel* model)
    {
        std::vector<std::string> rows;
        for (guint i = 0; i < g_list_model_get_n_items(model); ++i) {
            auto item = core::gobj::Ref<GtkStringObject>::adopt(GTK_STRING_OBJECT(g_list_model_get_item(model, i)));
            rows.emplace_back(gtk_string_object_get_string(item.get()));
        }
        return rows;
    }
    // No time zone or language that names a country.
    void without_suggestion()
    {
        env.set("TZ", "UTC");
        env.set("LC_ALL", "C");
        env.set("LANGUAGE", std::nullopt);
        env.set("LANG", "C");
    }

    // An entry's focus is on the text widget inside it.
    bool focus_within(GtkWidget* widget) const
    {
        GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window_));
        return focus && (focus == widget || gtk_widget_is_ancestor(focus, widget));
    }
    void mark_first_run_done()
    {
        std::filesystem::create_directories(state_dir());
        test::write_file(state_dir() / "onboarding.json", R"({"0123456789abcdef01234567": true})");
    }
    void store_credential() { keyring::create_credential_item(ID + "\n" + STORED_CREDENTIAL); }
    bool sign_out_enabled()
    {
        return g_action_group_get_action_enabled(G_ACTION_GROUP(window_), auth::SIGN_OUT_ACTION);
    }

    std::unique_ptr<FakeApi> api = std::make_unique<FakeApi>();
    std::string login;
};

TEST_F(SignInTest, FirstRunGoesFromWelcomeThroughPhoneAndCodeToTheShell)
{
    open();
    ASSERT_TRUE(wait_for_screen("welcome"));
    EXPECT_FALSE(adw_banner_get_revealed(banner()));
    EXPECT_TRUE(gtk_widget_has_focus(GTK_WIDGET(controller()->welcome_button.get())));
    shot("sign-in-welcome");
    // Continue writes nothing: the first run is recorded elsewhere.
    press_button(controller()->welcome_button.get());
    EXPECT_EQ(visible(window_stack()), "sign_in");
    EXPECT_EQ(visible(steps_stack()), "phone");
    ASSERT_TRUE(wait_for_countries());
    EXPECT_FALSE(std::filesystem::exists(state_dir() / "onboarding.json"));

    // Pasting an international number moves the picker and rewrites the text.
    gtk_editable_set_text(GTK_EDITABLE(phone().entry.get()), "+44 20 7946 0000");
    auto countries = account::auth::phone_countries();
    auto selected = auth::chosen_country(phone());
    ASSERT_TRUE(selected);
    EXPECT_EQ(countries[*selected].region, "GB");
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    EXPECT_EQ(button_text(), "UK +44");
    EXPECT_EQ(std::string(gtk_editable_get_text(GTK_EDITABLE(phone().entry.get()))), "020 7946 0000");
    shot("sign-in-phone");

    api->script("POST", "/device/otp/request", Script {.body = test::api_fixture("otp-requested.json")});
    press_button(phone().send.get());
    EXPECT_FALSE(gtk_widget_get_sensitive(GTK_WIDGET(phone().send.get())));
    ASSERT_TRUE(test::run_until([&] { return visible(steps_stack()) == "otp"; }));
    EXPECT_EQ(api->last_request()->body, R"({"handle":"+442079460000"})");
    EXPECT_EQ(label_of(code().resend.get()), "Resend code (30s)");
    EXPECT_FALSE(gtk_widget_get_sensitive(GTK_WIDGET(code().resend.get())));
    EXPECT_EQ(text_of(code().sent.get()), "A code was sent to +442079460000. It expires in 5 minutes.");
    // The API address is this computer: the development note shows.
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(code().note.get())));
    // The person types the code next; the step stays a narrow column even
    // with the long note.
    EXPECT_TRUE(focus_within(GTK_WIDGET(code().entry.get())));
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    EXPECT_LE(gtk_widget_get_width(GTK_WIDGET(code().box.get())), 420);
    EXPECT_GE(gtk_widget_get_width(GTK_WIDGET(code().box.get())), 200);
    graphene_point_t at {};
    ASSERT_TRUE(gtk_widget_compute_point(GTK_WIDGET(code().box.get()), GTK_WIDGET(window_), &at, &at));
    EXPECT_NEAR(
        at.x * 2 + gtk_widget_get_width(GTK_WIDGET(code().box.get())), gtk_widget_get_width(GTK_WIDGET(window_)), 4)
        << "centred";
    shot("sign-in-code");

    api->script("POST", "/device/linux/provision", Script {.body = test::api_fixture("provisioned.json")});
    gtk_editable_set_text(GTK_EDITABLE(code().entry.get()), "1234567");
    EXPECT_EQ(std::string(gtk_editable_get_text(GTK_EDITABLE(code().entry.get()))), "123456");
    press_button(code().verify.get());
    ASSERT_TRUE(wait_for_screen("shell"));
    EXPECT_TRUE(sign_out_enabled());
    ASSERT_TRUE(controller()->state.credential->has_value());
    EXPECT_EQ((*controller()->state.credential)->expose(), "cred-E2E-5c1d");
    EXPECT_EQ(keyring::credential_items().size(), 1u);
    auto provision = api->last_request();
    ASSERT_TRUE(provision);
    EXPECT_NE(provision->body.find(R"("code":"123456")"), std::string::npos);
    shot("sign-in-shell");

    // A restart restores the session through "Signing you in…".
    gtk_window_destroy(window_);
    test::drain_pending();
    api->script("POST", "/device/linux/verify",
        Script {.body = test::api_fixture("ok.json"), .delay = std::chrono::milliseconds(1500)});
    open();
    EXPECT_EQ(visible(window_stack()), "restoring");
    shot("sign-in-restoring");
    ASSERT_TRUE(wait_for_screen("shell"));
    EXPECT_TRUE(sign_out_enabled());
    EXPECT_FALSE(adw_banner_get_revealed(banner()));
    EXPECT_EQ((*controller()->state.credential)->expose(), "cred-E2E-5c1d");
    // Once the shell shows, the pages start their own requests too.
    auto requests = api->requests();
    auto verify = std::ranges::find_if(requests, [](const auto& r) { return r.path == "/device/linux/verify"; });
    ASSERT_NE(verify, requests.end());
    EXPECT_EQ(verify->header("authorization"), "Bearer cred-E2E-5c1d");
}

TEST_F(SignInTest, RateLimitedCodeRequestStartsTheSendCountdown)
{
    mark_first_run_done();
    open();
    ASSERT_TRUE(wait_for_screen("sign_in"));
    api->script(
        "POST", "/device/otp/request", Script {.status = 429, .body = test::api_fixture("error-rate-limited.json")});
    gtk_editable_set_text(GTK_EDITABLE(phone().entry.get()), "+1 202 555 0143");
    press_button(phone().send.get());
    ASSERT_TRUE(test::run_until([&] { return gtk_widget_get_visible(GTK_WIDGET(phone().error.get())); }));
    EXPECT_EQ(text_of(phone().error.get()), "Too many attempts. Wait a moment before trying again.");
    EXPECT_EQ(label_of(phone().send.get()), "Send code (30s)");
    EXPECT_FALSE(gtk_widget_get_sensitive(GTK_WIDGET(phone().send.get())));
    EXPECT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(phone().entry.get())));
    EXPECT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(phone().country.get())));
    EXPECT_EQ(visible(steps_stack()), "phone");
    // Enter in the entry does nothing while the countdown runs.
    g_signal_emit_by_name(phone().entry.get(), "activate");
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    EXPECT_EQ(api->requests().size(), 1u);
    shot("sign-in-rate-limited");
}

TEST_F(SignInTest, AFormErrorIsShownUnderTheEntryAndSendsNothing)
{
    mark_first_run_done();
    open();
    ASSERT_TRUE(wait_for_screen("sign_in"));
    gtk_editable_set_text(GTK_EDITABLE(phone().entry.get()), "++44 20 7946 0000");
    press_button(phone().send.get());
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(phone().error.get())));
    EXPECT_EQ(text_of(phone().error.get()), "Use one + at the start of an international number.");
    EXPECT_STREQ(gtk_widget_get_tooltip_text(GTK_WIDGET(phone().entry.get())),
        "Use one + at the start of an international number.");
    EXPECT_TRUE(focus_within(GTK_WIDGET(phone().entry.get())));
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    EXPECT_TRUE(api->requests().empty());
}

TEST_F(SignInTest, WithoutASuggestionNoCountryIsChosenAndANationalNumberIsRefused)
{
    without_suggestion();
    mark_first_run_done();
    open();
    ASSERT_TRUE(wait_for_screen("sign_in"));
    EXPECT_FALSE(auth::chosen_country(phone()));
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    EXPECT_EQ(button_text(), "Choose…");
    shot("sign-in-country-unchosen");

    // A British number in national form would otherwise go out as +1.
    gtk_editable_set_text(GTK_EDITABLE(phone().entry.get()), "20 7946 0000");
    press_button(phone().send.get());
    EXPECT_EQ(text_of(phone().error.get()), "Choose your country, or paste a number with its + country code.");
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(phone().error.get())));
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    EXPECT_TRUE(api->requests().empty());

    // Picking the first row (the one the drop-down keeps selected) is a
    // choice too, and it clears the sentence about the country.
    auth::choose_country(phone(), 0);
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    EXPECT_EQ(button_text(), "US +1");
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(phone().error.get())));
    auth::choose_country(phone(), *account::auth::country_position("GB"));
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    EXPECT_EQ(button_text(), "UK +44");
    api->script("POST", "/device/otp/request", Script {.body = test::api_fixture("otp-requested.json")});
    press_button(phone().send.get());
    ASSERT_TRUE(api->wait_for_requests(1, std::chrono::milliseconds(5000)));
    EXPECT_EQ(api->last_request()->body, R"({"handle":"+442079460000"})");
}

TEST_F(SignInTest, TheOpenPickerShowsWholeRowsAndFindsByNameCodeAndPrefix)
{
    without_suggestion();
    mark_first_run_done();
    open();
    ASSERT_TRUE(wait_for_screen("sign_in"));
    gtk_widget_activate(GTK_WIDGET(phone().country.get()));
    auto* popover = picker_popover();
    ASSERT_TRUE(test::run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(popover)); }));
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(popover)));
    // Every row shown reads whole: no label in the popup is cut short.
    int rows = 0;
    for (auto* label : test::find_all(GTK_WIDGET(popover), GTK_TYPE_LABEL)) {
        if (!gtk_widget_get_mapped(label)) continue;
        std::string_view text = gtk_label_get_text(GTK_LABEL(label));
        if (text.find(" — ") == std::string_view::npos) continue;
        ++rows;
        int natural = 0;
        gtk_widget_measure(label, GTK_ORIENTATION_HORIZONTAL, -1, nullptr, &natural, nullptr, nullptr);
        EXPECT_GE(gtk_widget_get_width(label), natural) << text;
    }
    EXPECT_GT(rows, 3);
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(popover)));
    EXPECT_FALSE(test::save_screenshot(GTK_WIDGET(popover), "sign-in-picker-open").empty());

    struct Case {
        const char* search;
        const char* region; // a row that must be found, or none
        bool found;
    };
    const Case cases[] = {
        {"united king", "GB", true}, {"UK", "GB", true}, {"+44", "GB", true}, {"+353", "IE", true},
        {"Ireland", "IE", true}, {"de", "DE", true}, {"GB", "GB", false}, // the picker shows UK, not the ISO code
    };
    for (const auto& c : cases) {
        auto rows_found = rows_of(search_picker(c.search));
        auto position = *account::auth::country_position(c.region);
        auto wanted = account::auth::country_display_text(account::auth::phone_countries()[position]);
        EXPECT_EQ(std::ranges::find(rows_found, wanted) != rows_found.end(), c.found) << c.search;
    }
    search_picker("+44");
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(popover)));
    EXPECT_FALSE(test::save_screenshot(GTK_WIDGET(popover), "sign-in-picker-search").empty());
    gtk_popover_popdown(popover);
}

TEST_F(SignInTest, AStepsSentenceClearsWhenItsFieldChanges)
{
    mark_first_run_done();
    open();
    ASSERT_TRUE(wait_for_screen("sign_in"));
    press_button(phone().send.get());
    ASSERT_TRUE(gtk_widget_get_visible(GTK_WIDGET(phone().error.get())));
    EXPECT_EQ(text_of(phone().error.get()), "Enter your phone number.");
    gtk_editable_set_text(GTK_EDITABLE(phone().entry.get()), "+1 202 555 0143");
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(phone().error.get())));
    EXPECT_EQ(gtk_widget_get_tooltip_text(GTK_WIDGET(phone().entry.get())), nullptr);

    api->script("POST", "/device/otp/request", Script {.body = test::api_fixture("otp-requested.json")});
    press_button(phone().send.get());
    ASSERT_TRUE(test::run_until([&] { return visible(steps_stack()) == "otp"; }));
    EXPECT_TRUE(focus_within(GTK_WIDGET(code().entry.get())));
    api->script("POST", "/device/linux/provision", Script {.status = 401, .body = R"({"detail":"invalid_code"})"});
    gtk_editable_set_text(GTK_EDITABLE(code().entry.get()), "000000");
    press_button(code().verify.get());
    ASSERT_TRUE(test::run_until([&] { return gtk_widget_get_visible(GTK_WIDGET(code().error.get())); }));
    gtk_editable_set_text(GTK_EDITABLE(code().entry.get()), "1");
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(code().error.get())));

    // "Change number" puts the caret back in the number.
    press_button(code().change_number.get());
    EXPECT_EQ(visible(steps_stack()), "phone");
    EXPECT_TRUE(focus_within(GTK_WIDGET(phone().entry.get())));
}

TEST_F(SignInTest, EveryStorageNoticeReachesThePerson)
{
    mark_first_run_done();
    open();
    ASSERT_TRUE(wait_for_screen("sign_in"));
    auto c = controller();
    ASSERT_TRUE(c->state.store_session);
    const std::string not_removed = "This device couldn't fully remove a local sign-in credential. It may still show "
                                    "as signed in, or be able to sign in again, until this succeeds. Try again, or "
                                    "check your keyring.";
    auto restored = [&](bool store_available, bool removal_failed) {
        account::credential::RestoreResult result;
        result.identity_saved = true;
        result.removal_failed = removal_failed;
        return account::auth::Restored {
            .result = std::move(result), .store_available = store_available, .session = c->state.store_session};
    };

    // A restore that could not remove the old credential.
    auth::apply_message(*c, restored(true, true));
    EXPECT_TRUE(adw_banner_get_revealed(banner()));
    EXPECT_EQ(std::string(adw_banner_get_title(banner())), not_removed);
    EXPECT_STREQ(adw_banner_get_button_label(banner()), "Retry");

    // A store that cannot be used: "Send code" refuses and sends nothing.
    auth::apply_message(*c, restored(false, false));
    gtk_editable_set_text(GTK_EDITABLE(phone().entry.get()), "+1 202 555 0143");
    press_button(phone().send.get());
    EXPECT_EQ(text_of(phone().error.get()),
        "Quendry can't sign in until local storage is available. Use Retry above, then try again.");
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    EXPECT_TRUE(api->requests().empty());

    // A credential issued but not saved, and the clean-up failed as well.
    auth::apply_message(*c, restored(true, false));
    auto attempt = c->state.store_session->attempt.load();
    auth::apply_message(*c,
        account::auth::SignInFinished {
            .outcome = account::auth::NotSaved {.cleanup_failed = true}, .attempt = attempt});
    EXPECT_EQ(text_of(code().error.get()), account::auth::save_error_text(true));
    EXPECT_NE(text_of(code().error.get()), account::auth::save_error_text(false));

    // A sign-out that could not remove the credential.
    auth::apply_message(*c,
        account::auth::SignOutFinished {
            .session_number = c->state.session_number, .revoke_confirmed = true, .removal_failed = true});
    EXPECT_TRUE(adw_banner_get_revealed(banner()));
    EXPECT_EQ(std::string(adw_banner_get_title(banner())), not_removed);
}

TEST_F(SignInTest, SignOutWhileTheServerIsDownShowsTheUnconfirmedRevokeNotice)
{
    mark_first_run_done();
    store_credential();
    api->script("POST", "/device/linux/verify", Script {.body = test::api_fixture("ok.json")});
    open();
    ASSERT_TRUE(wait_for_screen("shell"));
    ASSERT_TRUE(sign_out_enabled());
    // A restored sign-in never needed the steps: they are built as the
    // sign-in page first shows.
    EXPECT_FALSE(phone().box);
    auto epoch = controller()->state.epoch->load();

    api.reset(); // the server goes down
    EXPECT_TRUE(activate("win.sign-out"));
    EXPECT_EQ(visible(window_stack()), "sign_in");
    EXPECT_EQ(visible(steps_stack()), "phone");
    EXPECT_TRUE(focus_within(GTK_WIDGET(phone().entry.get())));
    EXPECT_FALSE(sign_out_enabled());
    EXPECT_FALSE(controller()->state.credential->has_value());
    EXPECT_GT(controller()->state.epoch->load(), epoch);
    ASSERT_TRUE(test::run_until([&] { return adw_banner_get_revealed(banner()); }, 15000));
    EXPECT_STREQ(adw_banner_get_title(banner()),
        "You're signed out here, but we couldn't confirm the server revoked this device. It may still be able to "
        "sign back in from elsewhere.");
    const char* button = adw_banner_get_button_label(banner());
    EXPECT_TRUE(button == nullptr || *button == '\0') << button;
    EXPECT_TRUE(keyring::credential_items().empty());
    shot("sign-in-signed-out-offline");
}

TEST_F(SignInTest, SignOutCancelsTheSourcesRequestInFlight)
{
    mark_first_run_done();
    store_credential();
    api->script("POST", "/device/linux/verify", Script {.body = test::api_fixture("ok.json")});
    api->script("GET", "/device/connectors", Script {.stall = true});
    open();
    ASSERT_TRUE(wait_for_screen("shell"));
    ASSERT_TRUE(activate("win.nav-sources"));
    auto* slot = window::slot_for_destination(*handles()->pages, "sources");
    auto* sources = slot ? window::page_state<window::sources::SourcesWindow>(*slot) : nullptr;
    ASSERT_TRUE(sources && sources->controllers.inventory);
    auto& fetch = sources->controllers.inventory->fetch();
    ASSERT_TRUE(test::run_until(
        [&] {
            for (const auto& r : api->requests())
                if (r.path == "/device/connectors") return true;
            return false;
        },
        10000));
    ASSERT_TRUE(fetch.cancellable());

    // Straight from the action, before any page's pump could notice the
    // credential is gone.
    g_action_group_activate_action(G_ACTION_GROUP(window_), "sign-out", nullptr);
    EXPECT_FALSE(fetch.cancellable());
    EXPECT_FALSE(controller()->state.credential->has_value());
    api->release_stalls();
}

TEST_F(SignInTest, UnreachableServerAtStartKeepsTheShellWithRetry)
{
    store_credential();
    api.reset();
    env.set("QUENDRY_API_BASE_URL", FakeApi().base_url());
    open();
    ASSERT_TRUE(wait_for_screen("shell", 15000));
    EXPECT_TRUE(sign_out_enabled());
    ASSERT_TRUE(adw_banner_get_revealed(banner()));
    EXPECT_STREQ(adw_banner_get_title(banner()), "Couldn't confirm your sign-in. Check your connection and try again.");
    EXPECT_STREQ(adw_banner_get_button_label(banner()), "Retry");
    EXPECT_EQ((*controller()->state.credential)->expose(), STORED_CREDENTIAL);

    // Pressed twice quickly, Retry starts one retry.
    auth::retry_clicked(*controller());
    EXPECT_TRUE(controller()->state.retry_in_flight);
    auto number = controller()->state.session_number;
    auth::retry_clicked(*controller());
    ASSERT_TRUE(test::run_until([&] { return !controller()->state.retry_in_flight; }, 15000));
    EXPECT_EQ(controller()->state.session_number, number);
}

TEST_F(SignInTest, ChangeNumberDropsTheLateCodeResult)
{
    mark_first_run_done();
    open();
    ASSERT_TRUE(wait_for_screen("sign_in"));
    api->script("POST", "/device/otp/request",
        Script {.body = test::api_fixture("otp-requested.json"), .delay = std::chrono::milliseconds(400)});
    gtk_editable_set_text(GTK_EDITABLE(phone().entry.get()), "+1 202 555 0143");
    press_button(phone().send.get());
    ASSERT_TRUE(api->wait_for_requests(1, std::chrono::milliseconds(5000)));
    auth::change_number_clicked(*controller());
    // The late answer has gone out, and the code request's job has ended:
    // a job queued behind it on the same worker has run.
    ASSERT_TRUE(api->wait_for_answers(1, test::patience(std::chrono::milliseconds(10000))));
    auto behind = std::make_shared<std::atomic<bool>>(false);
    controller()->first_worker.send({core::CancelToken(), [behind](const core::CancelToken&) { *behind = true; }});
    ASSERT_TRUE(test::run_until([&] { return behind->load(); }, 10000));
    // Whatever result it sent is drained by the controller's 30 ms timer; a
    // timer of twice that, started now, fires after the drain has run.
    bool drained = false;
    g_timeout_add_once(60, [](gpointer flag) { *static_cast<bool*>(flag) = true; }, &drained);
    ASSERT_TRUE(test::run_until([&] { return drained; }));
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    EXPECT_EQ(visible(steps_stack()), "phone");
    EXPECT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(phone().send.get())));
}

TEST_F(SignInTest, CodeStepFailuresLeaveTheRightInputsUsable)
{
    mark_first_run_done();
    open();
    ASSERT_TRUE(wait_for_screen("sign_in"));
    api->script(
        "POST", "/device/otp/request", Script {.body = R"({"retry_after_seconds": 0, "expires_in_seconds": 90})"});
    gtk_editable_set_text(GTK_EDITABLE(phone().entry.get()), "+1 202 555 0143");
    press_button(phone().send.get());
    ASSERT_TRUE(test::run_until([&] { return visible(steps_stack()) == "otp"; }));
    // A retry_after of 0 leaves "Resend code" usable at once.
    EXPECT_EQ(label_of(code().resend.get()), "Resend code");
    EXPECT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(code().resend.get())));
    EXPECT_EQ(text_of(code().sent.get()), "A code was sent to +12025550143. It expires in a minute.");

    // A rate-limited resend: the sentence under the code entry and a countdown.
    api->script(
        "POST", "/device/otp/request", Script {.status = 429, .body = test::api_fixture("error-rate-limited.json")});
    press_button(code().resend.get());
    EXPECT_FALSE(gtk_widget_get_sensitive(GTK_WIDGET(code().resend.get())));
    press_button(code().resend.get()); // insensitive: no second request
    ASSERT_TRUE(test::run_until([&] { return gtk_widget_get_visible(GTK_WIDGET(code().error.get())); }));
    EXPECT_EQ(text_of(code().error.get()), "Too many attempts. Wait a moment before trying again.");
    EXPECT_EQ(label_of(code().resend.get()), "Resend code (30s)");
    EXPECT_EQ(api->requests().size(), 2u);

    // While "Verify" runs every code input is busy; a refused code empties
    // the entry and gives back all but "Resend code".
    api->script("POST", "/device/linux/provision",
        Script {.status = 401, .body = R"({"detail":"invalid_code"})", .delay = std::chrono::milliseconds(400)});
    auth::reset_countdown(code().resend.get(), code().countdown, auth::RESEND_CODE_LABEL);
    gtk_editable_set_text(GTK_EDITABLE(code().entry.get()), "000000");
    press_button(code().verify.get());
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(code().error.get())));
    for (auto* widget : {GTK_WIDGET(code().entry.get()), GTK_WIDGET(code().verify.get()),
             GTK_WIDGET(code().change_number.get()), GTK_WIDGET(code().resend.get())}) {
        EXPECT_FALSE(gtk_widget_get_sensitive(widget));
    }
    ASSERT_TRUE(test::run_until([&] { return gtk_widget_get_visible(GTK_WIDGET(code().error.get())); }));
    EXPECT_EQ(
        text_of(code().error.get()), account::auth::verify_error_text(api::ClientError::api(401, "invalid_code")));
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(code().entry.get())), "");
    EXPECT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(code().entry.get())));
    EXPECT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(code().verify.get())));
    EXPECT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(code().change_number.get())));
    EXPECT_FALSE(gtk_widget_get_sensitive(GTK_WIDGET(code().resend.get())));
    EXPECT_EQ(visible(window_stack()), "sign_in");
    EXPECT_FALSE(controller()->state.credential->has_value());
    shot("sign-in-code-refused");
}

TEST_F(SignInTest, ARevokedStoredCredentialIsRemovedAndTheSignInPageShown)
{
    mark_first_run_done();
    store_credential();
    api->script("POST", "/device/linux/verify", Script {.status = 401, .body = R"({"detail":"revoked"})"});
    open();
    ASSERT_TRUE(wait_for_screen("sign_in"));
    EXPECT_EQ(visible(steps_stack()), "phone");
    EXPECT_FALSE(adw_banner_get_revealed(banner()));
    EXPECT_FALSE(sign_out_enabled());
    EXPECT_FALSE(controller()->state.credential->has_value());
    EXPECT_TRUE(keyring::credential_items().empty());
    EXPECT_TRUE(focus_within(GTK_WIDGET(phone().entry.get())));
}

TEST_F(SignInTest, TakingTheSessionHandsOverTheRecordAndShowsThePhoneStep)
{
    mark_first_run_done();
    store_credential();
    api->script("POST", "/device/linux/verify", Script {.body = test::api_fixture("ok.json")});
    open();
    ASSERT_TRUE(wait_for_screen("shell"));
    auto epoch = controller()->state.epoch->load();
    auto record = auth::take_session(*controller());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->credential.expose(), STORED_CREDENTIAL);
    EXPECT_EQ(record->installation_id.expose(), ID);
    EXPECT_EQ(visible(window_stack()), "sign_in");
    EXPECT_FALSE(controller()->state.credential->has_value());
    EXPECT_EQ(controller()->state.epoch->load(), epoch + 1);
    // The action keeps its state; a second take finds nothing.
    EXPECT_TRUE(sign_out_enabled());
    EXPECT_FALSE(auth::take_session(*controller()));
}

class ConfigErrorTest : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        show_shell_after_restore_ = false;
    }
};

TEST_F(ConfigErrorTest, ARefusedApiAddressShowsTheConfigurationErrorPage)
{
    env.set("QUENDRY_API_BASE_URL", "http://example.com");
    open();
    auto c = auth::controller_of(window_);
    EXPECT_EQ(visible(c->shell.window_stack.get()), "config_error");
    auto* page = gtk_stack_get_child_by_name(c->shell.window_stack.get(), "config_error");
    auto* status = ADW_STATUS_PAGE(test::find_first(page, ADW_TYPE_STATUS_PAGE));
    ASSERT_NE(status, nullptr);
    EXPECT_STREQ(adw_status_page_get_title(status), "Quendry can't start");
    std::string description = adw_status_page_get_description(status);
    EXPECT_TRUE(description.starts_with("Quendry can't start: the configured API address is invalid ("));
    EXPECT_TRUE(description.ends_with("). Fix QUENDRY_API_BASE_URL and restart Quendry."));
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    // Final for the run: no restore result ever moves it.
    EXPECT_EQ(visible(c->shell.window_stack.get()), "config_error");
    EXPECT_FALSE(g_action_group_get_action_enabled(G_ACTION_GROUP(window_), auth::SIGN_OUT_ACTION));
    shot("sign-in-config-error");
}

} // namespace
