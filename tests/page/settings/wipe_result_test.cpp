// The sentence that ends "Remove data and credentials": which failure is
// named first, what else is said to remain, and where "Show files" leads.
#include "page/settings/wipe.hpp"

#include <gtest/gtest.h>

using namespace quendry;
using namespace quendry::page::settings;

namespace {

// These paths only feed the message and are compared, never touched on disk.
const std::filesystem::path COPY = "/data/Quendry local copy";
const std::filesystem::path CONFIG = "/home/robin/.config/quendry";
const std::filesystem::path STATE = "/home/robin/.local/state/quendry";

const char* const ALL_GONE = "This computer no longer holds your data or credentials.";
const char* const UNCONFIRMED = "You're signed out here, but we couldn't confirm the server revoked this device. It "
                                "may still be able to sign back in from elsewhere.";

// A message with no failure flags set and, by default, a confirmed revoke. The folders are filled
// in so that `show_files` has a folder to name for each failure.
WipeMessage base(RevokeOutcome revoke = RevokeOutcome::Confirmed)
{
    WipeMessage m;
    m.revoke = revoke;
    m.dirs = {.copy_root = "/home/robin/.local/share/quendry/localdata", .config = CONFIG, .state = STATE};
    m.copy_folder = COPY;
    return m;
}

} // namespace

TEST(WipeResult, FirstFailureLeadsAndEveryRemainingPartIsNamed)
{
    struct Case {
        const char* name;
        WipeMessage message;
        std::string title;
        std::optional<std::filesystem::path> show_files;
        bool complete;
    };
    // Copies `base`, then applies a change, optionally with a different revoke outcome.
    auto with = [](auto change, RevokeOutcome revoke = RevokeOutcome::Confirmed) {
        auto m = base(revoke);
        change(m);
        return m;
    };
    // The remaining parts are named in a fixed order: keyring, copy, consent records, preferences,
    // identity. They are joined with commas and a final "and". Both consent files map to one
    // phrase. `show_files` is the folder of the first failure that has one: the keyring has none,
    // the copy uses `copy_folder`, consent records use config, preferences use
    // `preferences_folder`, and identity uses state.
    const Case cases[] = {
        {"everything went", base(), ALL_GONE, std::nullopt, true},
        {"signed out already", base(RevokeOutcome::NotAttempted), ALL_GONE, std::nullopt, true},
        {"server did not confirm", base(RevokeOutcome::NotConfirmed), UNCONFIRMED, std::nullopt, false},
        {"keyring only", with([](WipeMessage& m) { m.keyring_failed = true; }),
            "Couldn't remove everything: your keyring credential may still be here.", std::nullopt, false},
        {"copy only", with([](WipeMessage& m) { m.copy_failed = true; }),
            "Couldn't remove everything: the local copy of your data may still be here.", COPY, false},
        {"local-data.json", with([](WipeMessage& m) { m.local_data_failed = true; }),
            "Couldn't remove everything: your agent and calendar consent records may still be here.", CONFIG, false},
        {"local-sources.json", with([](WipeMessage& m) { m.local_sources_failed = true; }),
            "Couldn't remove everything: your agent and calendar consent records may still be here.", CONFIG, false},
        {"desktop.json", with([](WipeMessage& m) {
             m.preferences_failed = true;
             m.preferences_folder = CONFIG;
         }),
            "Couldn't remove everything: your desktop preferences may still be here.", CONFIG, false},
        // navigation.json lives with the state: the button leads there.
        {"a preference in the state folder", with([](WipeMessage& m) {
             m.preferences_failed = true;
             m.preferences_folder = STATE;
         }),
            "Couldn't remove everything: your desktop preferences may still be here.", STATE, false},
        {"identity", with([](WipeMessage& m) { m.identity_failed = true; }),
            "Couldn't remove everything: this installation's identity may still be here.", STATE, false},
        // A keyring out of reach is named first even when more stayed; the
        // button opens the first folder that still holds something.
        {"keyring and copy", with([](WipeMessage& m) {
             m.keyring_failed = true;
             m.copy_failed = true;
         }),
            "Couldn't remove everything: your keyring credential and the local copy of your data may still be here.",
            COPY, false},
        {"read-only configuration folder", with([](WipeMessage& m) {
             m.local_data_failed = true;
             m.local_sources_failed = true;
             m.preferences_failed = true;
             m.preferences_folder = CONFIG;
         }),
            "Couldn't remove everything: your agent and calendar consent records and your desktop preferences may "
            "still be here.",
            CONFIG, false},
        {"everything stayed", with([](WipeMessage& m) {
             // `local_sources_failed` is left false, yet the sentence still names the consent
             // records because `local_data_failed` alone selects that phrase.
             m.keyring_failed = m.copy_failed = m.local_data_failed = m.preferences_failed = m.identity_failed = true;
             m.preferences_folder = STATE;
         }),
            "Couldn't remove everything: your keyring credential, the local copy of your data, your agent and "
            "calendar consent records, your desktop preferences and this installation's identity may still be here.",
            COPY, false},
        // A local failure does not hide that the server kept the device.
        {"identity and an unconfirmed revoke",
            with([](WipeMessage& m) { m.identity_failed = true; }, RevokeOutcome::NotConfirmed),
            "Couldn't remove everything: this installation's identity may still be here. We couldn't confirm the "
            "server revoked this device.",
            STATE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is computed from the message alone, without touching the disk.
        auto result = wipe_result(c.message);
        EXPECT_EQ(result.title, c.title);
        EXPECT_EQ(result.show_files, c.show_files);
        EXPECT_EQ(result.complete, c.complete);
    }
}

TEST(WipeResult, AFolderThatIsNotKnownGivesNoButton)
{
    // A default message has no `copy_folder`, so a failed copy gives the sentence but no button.
    WipeMessage m;
    m.revoke = RevokeOutcome::NotAttempted;
    m.copy_failed = true;
    auto result = wipe_result(m);
    EXPECT_EQ(result.title, "Couldn't remove everything: the local copy of your data may still be here.");
    EXPECT_FALSE(result.show_files);
}
