// The Settings page's wordings: the status rows, the account toasts and the
// "Profile" row's subtitle.
#pragma once

#include "page/settings/account.hpp"
#include "page/settings/elapsed.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace quendry::page::settings {

struct StatusInputs {
    bool signed_in = false;
    bool keyring_usable = false;
    // Since the last refresh of the Today page; none before the first.
    std::optional<std::chrono::seconds> since_refresh {};
};

struct StatusTexts {
    std::string this_device;
    std::string keyring;
    std::string last_refresh;
    std::string other_devices;
    bool operator==(const StatusTexts&) const = default;
};

StatusTexts status_texts(const StatusInputs& inputs);

// The toast after a failed AI-processing save, and after a failed deletion
// request (none for the outcomes that sign out instead).
std::string ai_save_error_text(const AccountError& error);
std::optional<std::string> deletion_error_text(const AccountError& error);
// The deletion outcomes that end in a sign-out: success, or a deletion that
// was already scheduled.
bool deletion_signs_out(const std::expected<DeletionScheduled, AccountError>& outcome);

// What the account section remembers from the last profile load.
struct AccountCache {
    std::optional<std::string> handle {};
    std::uint64_t sign_in = 0;
    std::optional<AiChoice> ai_choice {};
};

// "Signed in as <handle>" for a cache of the current sign-in with a handle.
std::optional<std::string> signed_in_as_text(const std::optional<AccountCache>& cache, std::uint64_t sign_in);

} // namespace quendry::page::settings
