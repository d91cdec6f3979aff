/*
 * Pins the wording of the general settings page: elapsed-time phrases, the status rows, account
 * error toasts, the "Signed in as" line, and the profile section's view state and field rows. Each
 * check calls a text or state function with literal inputs and compares the result with the exact
 * expected string or state. The tables therefore serve as the reference for which input reaches
 * which sentence.
 */
#include "page/settings/elapsed.hpp"
#include "page/settings/profile.hpp"
#include "page/settings/texts.hpp"

#include <gtest/gtest.h>

using namespace quendry;
using namespace quendry::page::settings;
using std::chrono::seconds;
using Kind = AccountError::Kind;

namespace {

// Fills only name, region and status. Everything else keeps its default, which `profile_rows`
// renders as shown in the "quiet" case below.
ProfileOut named(const char* name)
{
    ProfileOut profile;
    profile.name = name;
    profile.region = "GB";
    profile.status = "active";
    return profile;
}

} // namespace

TEST(SettingsTexts, ElapsedTimeIsWordedInWholeUnits)
{
    struct Case {
        std::optional<seconds> elapsed;
        const char* text;
    };
    // No value means no refresh has happened since the window opened. Minutes and hours are
    // floored (119 s → 1 minute, 7199 s → 1 hour), and there is no day unit, so 90000 s reads
    // "About 25 hours ago".
    const Case cases[] = {
        {std::nullopt, "Not since this window opened"},
        {seconds(0), "Just now"},
        {seconds(59), "Just now"},
        {seconds(60), "About 1 minute ago"},
        {seconds(119), "About 1 minute ago"},
        {seconds(120), "About 2 minutes ago"},
        {seconds(3599), "About 59 minutes ago"},
        {seconds(3600), "About 1 hour ago"},
        {seconds(7199), "About 1 hour ago"},
        {seconds(7200), "About 2 hours ago"},
        {seconds(90000), "About 25 hours ago"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe_elapsed(c.elapsed), c.text);
    }
}

TEST(SettingsTexts, StatusRowsFollowTheirInputs)
{
    // 150 s floors to 2 minutes.
    auto signed_in = status_texts({.signed_in = true, .keyring_usable = true, .since_refresh = seconds(150)});
    EXPECT_EQ(signed_in.this_device, "Signed in");
    EXPECT_EQ(signed_in.keyring, "Available");
    EXPECT_EQ(signed_in.last_refresh, "About 2 minutes ago");
    EXPECT_EQ(signed_in.other_devices,
        "Shown as online on your other devices while Quendry is running and refreshing. This computer also tells "
        "quendry its time zone and when you start using it.");

    // Default inputs are signed out, keyring unusable and no refresh, so every row takes its
    // negative wording.
    auto signed_out = status_texts({});
    EXPECT_EQ(signed_out.this_device, "Signed out");
    EXPECT_EQ(signed_out.other_devices, "Nothing is reported from this computer while you're signed out.");
    EXPECT_EQ(signed_out.keyring,
        "Unavailable\nQuendry could not use your system keyring. Check that a Secret Service provider (such as GNOME "
        "Keyring) is running and unlocked.");
    EXPECT_EQ(signed_out.last_refresh, "Not since this window opened");
}

TEST(SettingsTexts, AccountFailuresBecomeTheirToasts)
{
    struct Case {
        AccountError error;
        const char* save;
        std::optional<std::string> deletion;
    };
    const char* network = "Couldn't reach the server. Check your connection and try again.";
    const char* signed_out = "This device is no longer signed in.";
    const char* too_many = "Too many tries. Wait a minute, then try again.";
    const char* save_failed = "Couldn't save that. Try again.";
    const char* delete_failed = "Couldn't delete your account. Try again.";
    // A 429 API error is recognised as rate limiting by its status. Other API errors and Malformed
    // give different toasts for saving and for deletion. Age and birth-date errors give the save
    // toast for both. DeletionPending gives no deletion toast at all.
    const Case cases[] = {
        {{Kind::Network, 0, "refused"}, network, network},
        {{Kind::SignedOut, 401}, signed_out, signed_out},
        {{Kind::Api, 429, "rate_limited"}, too_many, too_many},
        {{Kind::Api, 500, "boom"}, save_failed, delete_failed},
        {{Kind::Api, 403, "forbidden"}, save_failed, delete_failed},
        {{Kind::AgeIneligible, 422}, save_failed, save_failed},
        {{Kind::InvalidBirthDate, 422}, save_failed, save_failed},
        {{Kind::Malformed}, save_failed, delete_failed},
        {{Kind::DeletionPending, 403}, save_failed, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.error.kind));
        EXPECT_EQ(ai_save_error_text(c.error), c.save);
        EXPECT_EQ(deletion_error_text(c.error), c.deletion);
    }
    // Both a scheduled deletion and a DeletionPending error sign out. A plain API error with the
    // same 403 status does not, so the kind decides, not the status.
    EXPECT_TRUE(deletion_signs_out(DeletionScheduled {"2027-01-01"}));
    EXPECT_TRUE(deletion_signs_out(std::unexpected(AccountError {Kind::DeletionPending, 403})));
    EXPECT_FALSE(deletion_signs_out(std::unexpected(AccountError {Kind::Api, 403, "forbidden"})));
}

TEST(SettingsTexts, SignedInAsOnlyForTheCurrentSignIn)
{
    // The text appears only when the cached `sign_in` equals the current one and the handle is
    // non-empty. A default-constructed handle gives no text.
    std::optional<AccountCache> ada = AccountCache {.handle = "ada", .sign_in = 3};
    EXPECT_EQ(signed_in_as_text(ada, 3), "Signed in as ada");
    EXPECT_FALSE(signed_in_as_text(ada, 4));
    EXPECT_FALSE(signed_in_as_text(std::nullopt, 3));
    EXPECT_FALSE(signed_in_as_text(AccountCache {.sign_in = 3}, 3));
}

TEST(SettingsProfile, ViewStateFollowsSignInAndResult)
{
    using api::PageClientError;
    ProfileOut profile = named("Ada");
    struct Case {
        bool signed_in;
        std::optional<ProfileResult> result;
        ProfileViewState state;
        const char* child;
    };
    // Being signed out overrides any result. Signed in with no result yet means Loading. A network
    // error shows Offline with no message. Any other error is Failed and carries that error's
    // sentence. `profile_view_name` gives the child name for each view.
    const Case cases[] = {
        {false, std::nullopt, {ProfileView::NotSignedIn}, "not_signed_in"},
        {false, profile, {ProfileView::NotSignedIn}, "not_signed_in"},
        {true, std::nullopt, {ProfileView::Loading}, "loading"},
        {true, profile, {ProfileView::Loaded}, "loaded"},
        {true, std::unexpected(PageClientError::network("refused")), {ProfileView::Offline}, "offline"},
        {true, std::unexpected(PageClientError::signed_out()),
            {ProfileView::Failed, "this device is no longer signed in"}, "failed"},
        {true, std::unexpected(PageClientError::api(503, "maintenance")),
            {ProfileView::Failed, "server refused the request (503): maintenance"}, "failed"},
        {true, std::unexpected(PageClientError::malformed("missing name")),
            {ProfileView::Failed, "the server's response could not be understood"}, "failed"},
    };
    for (const auto& c : cases) {
        auto state = profile_view_state(c.signed_in, c.result);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(profile_view_name(state.view), c.child);
    }
}

TEST(SettingsProfile, RowsWordEachField)
{
    struct Case {
        const char* timezone_source;
        const char* time_zone;
    };
    // Only the exact lower-case sources "device", "user" and "derived" add a suffix. An empty or
    // differently cased source leaves the bare zone.
    const Case cases[] = {
        {"device", "Europe/London · from this device"},
        {"user", "Europe/London · you chose this"},
        {"derived", "Europe/London · worked out from your data"},
        {"", "Europe/London"},
        {"Device", "Europe/London"},
    };
    for (const auto& c : cases) {
        ProfileOut profile = named("Ada");
        profile.timezone = "Europe/London";
        profile.timezone_source = c.timezone_source;
        EXPECT_EQ(profile_rows(profile).time_zone, c.time_zone);
    }

    ProfileOut quiet = named("Ada");
    quiet.status = "paused";
    auto rows = profile_rows(quiet);
    // Unset fields read as an empty handle and time zone, "Automatic" for the wearable and "Off"
    // for each flag. Status passes through as the account row. Correspondence when off gets a
    // second explanatory line.
    EXPECT_EQ(rows,
        (ProfileRows {.name = "Ada",
            .handle = "",
            .region = "GB",
            .time_zone = "",
            .account = "paused",
            .wearable = "Automatic",
            .morning_recap = "Off",
            .env_briefings = "Off",
            .correspondence = "Off\nquendry may not read your messages, mail or LinkedIn."}));

    ProfileOut busy = named("Ada");
    busy.handle = "ada";
    busy.wearable_priority = "ring";
    // The chained assignment turns on all three flags. Correspondence when on reads just "On",
    // with no extra line.
    busy.morning_recap = busy.env_briefings = busy.twin_reads_correspondence = true;
    rows = profile_rows(busy);
    EXPECT_EQ(rows.handle, "ada");
    EXPECT_EQ(rows.wearable, "ring");
    EXPECT_EQ(rows.morning_recap, "On");
    EXPECT_EQ(rows.env_briefings, "On");
    EXPECT_EQ(rows.correspondence, "On");
}
