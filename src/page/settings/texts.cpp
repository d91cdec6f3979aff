/*
 * Chooses the Settings page's user-facing sentences from account state and error kinds.
 * status_texts fills every status row from StatusInputs and hands the refresh row to
 * describe_elapsed. The two error mappers share the same network, signed-out and rate-limit
 * wordings. deletion_error_text gives no text only for DeletionPending, which deletion_signs_out
 * treats as a sign-out along with success.
 */
#include "page/settings/texts.hpp"

namespace quendry::page::settings {

namespace {

constexpr const char* NETWORK_TEXT = "Couldn't reach the server. Check your connection and try again.";
constexpr const char* SIGNED_OUT_TEXT = "This device is no longer signed in.";
constexpr const char* RATE_LIMITED_TEXT = "Too many tries. Wait a minute, then try again.";
constexpr const char* SAVE_FAILED_TEXT = "Couldn't save that. Try again.";
constexpr const char* DELETE_FAILED_TEXT = "Couldn't delete your account. Try again.";

} // namespace

StatusTexts status_texts(const StatusInputs& inputs)
{
    StatusTexts texts;
    texts.this_device = inputs.signed_in ? "Signed in" : "Signed out";
    texts.other_devices = inputs.signed_in
        ? "Shown as online on your other devices while Quendry is running and refreshing. This computer also "
          "tells quendry its time zone and when you start using it."
        : "Nothing is reported from this computer while you're signed out.";
    texts.keyring = inputs.keyring_usable ? "Available"
                                          : "Unavailable\nQuendry could not use your system keyring. Check that a "
                                            "Secret Service provider (such as GNOME Keyring) is running and unlocked.";
    texts.last_refresh = describe_elapsed(inputs.since_refresh);
    return texts;
}

std::string ai_save_error_text(const AccountError& error)
{
    using Kind = AccountError::Kind;
    switch (error.kind) {
    case Kind::Network:
        return NETWORK_TEXT;
    case Kind::SignedOut:
        return SIGNED_OUT_TEXT;
    case Kind::Api:
        // An API error with status 429 reads as rate limiting; any other status gets the generic
        // save failure.
        return error.status == 429 ? RATE_LIMITED_TEXT : SAVE_FAILED_TEXT;
    // Every other kind, such as Malformed or DeletionPending, falls back to the generic save
    // failure.
    default:
        return SAVE_FAILED_TEXT;
    }
}

std::optional<std::string> deletion_error_text(const AccountError& error)
{
    using Kind = AccountError::Kind;
    switch (error.kind) {
    // No toast: the deletion was already scheduled, and this outcome signs out instead.
    case Kind::DeletionPending:
        return std::nullopt;
    case Kind::Network:
        return NETWORK_TEXT;
    case Kind::SignedOut:
        return SIGNED_OUT_TEXT;
    case Kind::AgeIneligible:
    case Kind::InvalidBirthDate:
        return SAVE_FAILED_TEXT;
    case Kind::Api:
        return error.status == 429 ? RATE_LIMITED_TEXT : DELETE_FAILED_TEXT;
    case Kind::Malformed:
        return DELETE_FAILED_TEXT;
    }
    // Reached only for a kind value outside the listed enumerators.
    return DELETE_FAILED_TEXT;
}

bool deletion_signs_out(const std::expected<DeletionScheduled, AccountError>& outcome)
{
    // error() is read only when outcome holds no value, because || stops at a success.
    return outcome || outcome.error().kind == AccountError::Kind::DeletionPending;
}

std::optional<std::string> signed_in_as_text(const std::optional<AccountCache>& cache, std::uint64_t sign_in)
{
    // A cache from another sign-in is ignored, so a handle loaded before a later sign-in is never
    // shown: sign_in 5 against a cache holding 4 gives none.
    if (!cache || cache->sign_in != sign_in || !cache->handle) return std::nullopt;
    return "Signed in as " + *cache->handle;
}

} // namespace quendry::page::settings
