/*
 * Removes this computer's account data and reports what stayed. wipe_local_state runs each step in
 * turn: keyring item, server revoke, local copy, then the configuration and state files. Each
 * failure is recorded in a WipeMessage without stopping the job. wipe_result then turns that
 * message into one title, the folder for "Show files" and whether everything went. The copy
 * arrives already opened through WipeInputs, from open_copy_for_wipe, so it is located before
 * anything is deleted.
 */
#include "page/settings/wipe.hpp"

#include "account/credential/mod.hpp"
#include "localdata/export/copy/delete.hpp"
#include "storage/installation_id.hpp"
#include "storage/local_data.hpp"
#include "storage/local_sources.hpp"

#include <array>
#include <span>
#include <string_view>
#include <vector>

namespace quendry::page::settings {

namespace {

namespace copy = localdata::export_::copy;

constexpr std::string_view FAILED_TITLE_START = "Couldn't remove everything: ";
constexpr std::string_view FAILED_TITLE_END = " may still be here.";
constexpr std::string_view REVOKE_UNCONFIRMED_TOO = " We couldn't confirm the server revoked this device.";
constexpr const char* ALL_GONE = "This computer no longer holds your data or credentials.";
constexpr const char* REVOKE_UNCONFIRMED
    = "You're signed out here, but we couldn't confirm the server revoked this device. It may still be able to sign "
      "back in from elsewhere.";

// File names removed from the configuration folder and from the state folder respectively; files
// not listed in either stay.
constexpr std::array CONFIG_PREFERENCES {"desktop.json"};
constexpr std::array STATE_PREFERENCES {"onboarding.json", "navigation.json", "today-record.json"};

// True when the file stayed; a folder that is not known holds nothing.
bool remove_failed(const storage::OptPath& dir, std::string_view name)
{
    // An unknown folder gives false, so a missing directory counts as nothing to remove rather
    // than as a failure.
    return dir && storage::remove_file_failed(*dir / name);
}

RevokeOutcome revoke(const WipeInputs& inputs, const core::CancelToken& cancel)
{
    // Without a credential there is nothing to revoke, and no request is sent.
    if (!inputs.credential) return RevokeOutcome::NotAttempted;
    auto answer = account::provisioning::post_credential_action(
        "revoke", inputs.client.base_url, inputs.client.long_client, inputs.credential->expose(), cancel);
    return account::provisioning::revoke_confirmed(answer) ? RevokeOutcome::Confirmed : RevokeOutcome::NotConfirmed;
}

void remove_preferences(const storage::OptPath& dir, std::span<const char* const> names, WipeMessage& message)
{
    for (const auto* name : names) {
        if (!remove_failed(dir, name)) continue;
        message.preferences_failed = true;
        // Only the first folder with a leftover file is kept; a later failure in the other folder
        // still sets the flag but leaves the folder as it was.
        if (!message.preferences_folder) message.preferences_folder = dir;
    }
}

// Joins with commas and a final "and": {a} gives a, {a, b} gives a and b, and {a, b, c} gives a, b
// and c.
std::string joined(const std::vector<std::string_view>& words)
{
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += i + 1 == words.size() ? " and " : ", ";
        text += words[i];
    }
    return text;
}

} // namespace

WipeMessage wipe_local_state(const WipeInputs& inputs, const core::CancelToken& cancel)
{
    WipeMessage message;
    message.dirs = inputs.dirs;
    // The folder is read from the copy now, before delete_copy removes it.
    if (inputs.copy) message.copy_folder = inputs.copy->place.folder;

    auto store = account::credential::open_collection();
    message.keyring_failed = !account::credential::delete_device_credential(store).has_value();

    // revoke sends the credential carried in inputs, so deleting the keyring item just before does
    // not stop the revoke request.
    message.revoke = revoke(inputs, cancel);

    if (inputs.copy) message.copy_failed = !copy::delete_copy(*inputs.copy, true).has_value();

    const auto& config = inputs.dirs.config;
    const auto& state = inputs.dirs.state;
    message.local_data_failed = remove_failed(config, storage::LOCAL_DATA_FILE);
    message.local_sources_failed = remove_failed(config, storage::LOCAL_SOURCES_FILE);
    remove_preferences(config, CONFIG_PREFERENCES, message);
    remove_preferences(state, STATE_PREFERENCES, message);
    message.identity_failed = remove_failed(state, storage::INSTALLATION_ID_FILE);
    return message;
}

std::optional<copy::LocalCopy> open_copy_for_wipe(const storage::AppDirs& dirs)
{
    if (!dirs.copy_root || !dirs.config) return std::nullopt;
    return copy::open_any_copy(copy::LocalDirs {*dirs.copy_root, *dirs.config});
}

WipeResult wipe_result(const WipeMessage& message)
{
    struct Part {
        bool failed;
        std::string_view words;
        std::optional<std::filesystem::path> folder;
    };
    // In the order a person is told about them; "Show files" opens the
    // first folder that still holds something.
    const std::array parts {
        Part {message.keyring_failed, "your keyring credential", std::nullopt},
        Part {message.copy_failed, "the local copy of your data", message.copy_folder},
        Part {message.local_data_failed || message.local_sources_failed, "your agent and calendar consent records",
            message.dirs.config},
        Part {message.preferences_failed, "your desktop preferences",
            message.preferences_folder ? message.preferences_folder : message.dirs.config},
        Part {message.identity_failed, "this installation's identity", message.dirs.state},
    };
    std::vector<std::string_view> remaining;
    WipeResult result;
    for (const auto& part : parts) {
        if (!part.failed) continue;
        remaining.push_back(part.words);
        // show_files takes the folder of the first failed part that has one; the keyring part has
        // none, so a keyring-only failure shows no button.
        if (!result.show_files) result.show_files = part.folder;
    }
    const bool unconfirmed = message.revoke == RevokeOutcome::NotConfirmed;
    if (remaining.empty()) {
        // Nothing stayed: complete is true unless the revoke was attempted and not confirmed, so
        // NotAttempted still counts as complete.
        result.title = unconfirmed ? REVOKE_UNCONFIRMED : ALL_GONE;
        result.complete = !unconfirmed;
        return result;
    }
    // With the keyring and identity steps failing, this reads "Couldn't remove everything: your
    // keyring credential and this installation's identity may still be here.", the revoke sentence
    // follows when unconfirmed, and complete stays false.
    result.title = std::string(FAILED_TITLE_START) + joined(remaining) + std::string(FAILED_TITLE_END);
    if (unconfirmed) result.title += REVOKE_UNCONFIRMED_TOO;
    return result;
}

} // namespace quendry::page::settings
