// "Remove data and credentials from this computer": the removal job and the
// sentence that reports it. The job runs every step whatever the earlier
// ones gave, so one failure never leaves the rest in place.
#pragma once

#include "account/provisioning/client.hpp"
#include "core/secure_string.hpp"
#include "core/worker_cancel.hpp"
#include "localdata/export/copy/open.hpp"
#include "storage/dirs.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quendry::page::settings {

enum class RevokeOutcome : std::uint8_t { NotAttempted, Confirmed, NotConfirmed };

// What the job could not remove. A file or folder that was not there is no
// failure.
struct WipeMessage {
    bool keyring_failed = false;
    bool copy_failed = false;
    bool local_data_failed = false;
    bool local_sources_failed = false;
    // desktop.json, onboarding.json, navigation.json or today-record.json.
    bool preferences_failed = false;
    // The folder of the first preference file that stayed: they live in
    // both folders.
    std::optional<std::filesystem::path> preferences_folder;
    bool identity_failed = false;
    RevokeOutcome revoke = RevokeOutcome::NotAttempted;
    storage::AppDirs dirs;
    // The copy's folder as it was before the removal.
    std::optional<std::filesystem::path> copy_folder;
};

struct WipeInputs {
    // The credential taken from the sign-in; none when nobody was signed in.
    std::optional<core::SecretString> credential;
    storage::AppDirs dirs;
    // Whatever copy current.json named, opened before the job started.
    std::optional<localdata::export_::copy::LocalCopy> copy;
    account::provisioning::ProvisioningClient client;
};

// Keyring item, revoke, the copy and its folder, then the files of the
// configuration and state folders. analytics.json and crash.json stay.
WipeMessage wipe_local_state(const WipeInputs& inputs, const core::CancelToken& cancel);

// The copy named by current.json under the default copy root, or none
// without the folders to find it in.
std::optional<localdata::export_::copy::LocalCopy> open_copy_for_wipe(const storage::AppDirs& dirs);

struct WipeResult {
    std::string title;
    // Where "Show files" leads; none for no button.
    std::optional<std::filesystem::path> show_files;
    // Whether everything went.
    bool complete = false;
};

WipeResult wipe_result(const WipeMessage& message);

} // namespace quendry::page::settings
