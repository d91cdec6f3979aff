#include "account/credential/record.hpp"

#include <glib.h>

#include <string_view>

namespace quendry::account::credential::record {

namespace {

// UTF-8 allows U+0000; GLib's check refuses it, so the text is checked
// between the zero bytes.
bool is_utf8(std::string_view text)
{
    while (true) {
        const auto zero = text.find('\0');
        const auto part = text.substr(0, zero);
        if (!g_utf8_validate_len(part.data(), part.size(), nullptr)) return false;
        if (zero == std::string_view::npos) return true;
        text.remove_prefix(zero + 1);
    }
}

} // namespace

core::SecretString encode_secret(const CredentialRecord& record)
{
    const auto id = record.installation_id.expose();
    const auto credential = record.credential.expose();
    // Built in place in a buffer that is wiped, so no plain std::string copy
    // of the secret is ever left in freed memory.
    const std::size_t size = id.size() + 1 + credential.size();
    auto* buffer = new char[size];
    std::copy(id.begin(), id.end(), buffer);
    buffer[id.size()] = '\n';
    std::copy(credential.begin(), credential.end(), buffer + id.size() + 1);
    core::SecretString secret(std::string_view(buffer, size));
    core::wipe_bytes(buffer, size);
    delete[] buffer;
    return secret;
}

std::optional<CredentialRecord> decode_secret(std::span<const char> bytes)
{
    const std::string_view text(bytes.data(), bytes.size());
    if (!is_utf8(text)) return std::nullopt;
    const auto newline = text.find('\n');
    if (newline == std::string_view::npos) return std::nullopt;
    return CredentialRecord {
        core::SecretString(text.substr(0, newline)),
        core::SecretString(text.substr(newline + 1)),
    };
}

} // namespace quendry::account::credential::record
