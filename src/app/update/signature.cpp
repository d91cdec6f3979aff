#include "app/update/signature.hpp"

#include "core/gobj.hpp"
#include "core/text.hpp"

#include <glib.h>
#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace quendry::app::update {

namespace {

constexpr std::string_view UNTRUSTED_PREFIX = "untrusted comment: ";
constexpr std::string_view TRUSTED_PREFIX = "trusted comment: ";
constexpr std::array<std::uint8_t, 2> KEY_ALGORITHM {'E', 'd'};
constexpr std::array<std::uint8_t, 2> PREHASHED_ALGORITHM {'E', 'D'};

bool sodium_ready()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool is_base64_char(char c)
{
    return g_ascii_isalnum(c) || c == '+' || c == '/' || c == '=';
}

// Strict Base64 of one line: only the alphabet, whole groups of four.
std::optional<std::vector<std::uint8_t>> decode_line(std::string_view line)
{
    if (line.empty() || line.size() % 4 != 0 || !std::ranges::all_of(line, is_base64_char)) return std::nullopt;
    std::string text(line);
    gsize length = 0;
    core::gobj::GStr decoded(reinterpret_cast<char*>(g_base64_decode(text.c_str(), &length)));
    auto* bytes = reinterpret_cast<const std::uint8_t*>(decoded.get());
    return std::vector<std::uint8_t>(bytes, bytes + length);
}

template <std::size_t N> void copy_into(std::array<std::uint8_t, N>& out, const std::uint8_t* from)
{
    std::memcpy(out.data(), from, N);
}

// The text's lines without their line ends ("\n", "\r\n").
std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

} // namespace

struct StreamVerifier::HashState {
    crypto_generichash_state state;
};

std::string_view check_name(SignatureCheck check)
{
    switch (check) {
    case SignatureCheck::Key:
        return "Key";
    case SignatureCheck::Signature:
        return "Signature";
    case SignatureCheck::Mismatch:
        return "Mismatch";
    case SignatureCheck::Valid:
        return "Valid";
    }
    return "Mismatch";
}

std::optional<PublicKey> decode_public_key(std::string_view text)
{
    auto lines = split_lines(text);
    std::erase_if(lines, [](std::string_view line) { return line.empty(); });
    if (!lines.empty() && lines.front().starts_with(UNTRUSTED_PREFIX)) lines.erase(lines.begin());
    if (lines.size() != 1) return std::nullopt;
    auto bytes = decode_line(lines.front());
    if (!bytes || bytes->size() != 42 || !std::equal(KEY_ALGORITHM.begin(), KEY_ALGORITHM.end(), bytes->begin()))
        return std::nullopt;
    PublicKey key;
    copy_into(key.key_id, bytes->data() + 2);
    copy_into(key.key, bytes->data() + 10);
    return key;
}

std::optional<SignatureFile> decode_signature_file(std::string_view text)
{
    auto lines = split_lines(text);
    // A final line end leaves an empty last line; nothing else may follow.
    while (lines.size() > 4 && lines.back().empty())
        lines.pop_back();
    if (lines.size() != 4) return std::nullopt;
    if (!lines[0].starts_with(UNTRUSTED_PREFIX) || !lines[2].starts_with(TRUSTED_PREFIX)) return std::nullopt;
    auto signature = decode_line(lines[1]);
    auto global = decode_line(lines[3]);
    if (!signature || signature->size() != 74 || !global || global->size() != 64) return std::nullopt;
    SignatureFile file;
    copy_into(file.algorithm, signature->data());
    copy_into(file.key_id, signature->data() + 2);
    copy_into(file.signature, signature->data() + 10);
    file.trusted_comment = std::string(lines[2].substr(TRUSTED_PREFIX.size()));
    copy_into(file.global_signature, global->data());
    return file;
}

std::optional<SignatureFile> decode_manifest_signature(std::string_view text)
{
    text = core::trim_white_space(text);
    if (text.empty()) return std::nullopt;
    // GLib's decoder passes over characters outside the alphabet.
    std::string encoded(text);
    gsize length = 0;
    core::gobj::GStr decoded(reinterpret_cast<char*>(g_base64_decode(encoded.c_str(), &length)));
    if (!decoded.get() || !g_utf8_validate(decoded.get(), static_cast<gssize>(length), nullptr)) return std::nullopt;
    return decode_signature_file(std::string_view(decoded.get(), length));
}

StreamVerifier::StreamVerifier(PublicKey key, SignatureFile signature)
    : key_(key)
    , signature_(std::move(signature))
    , hash_(std::make_shared<HashState>())
{
    crypto_generichash_init(&hash_->state, nullptr, 0, crypto_generichash_BYTES_MAX);
}

std::expected<StreamVerifier, SignatureCheck> StreamVerifier::start(
    std::string_view public_key, std::string_view signature)
{
    if (!sodium_ready()) return std::unexpected(SignatureCheck::Key);
    auto key = decode_public_key(public_key);
    if (!key) return std::unexpected(SignatureCheck::Key);
    auto file = decode_manifest_signature(signature);
    if (!file) return std::unexpected(SignatureCheck::Signature);
    return StreamVerifier(*key, std::move(*file));
}

void StreamVerifier::update(std::string_view bytes)
{
    crypto_generichash_update(&hash_->state, reinterpret_cast<const unsigned char*>(bytes.data()),
        static_cast<unsigned long long>(bytes.size()));
}

SignatureCheck StreamVerifier::finish()
{
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest {};
    crypto_generichash_final(&hash_->state, digest.data(), digest.size());
    // Legacy signatures over the whole file are refused: only "ED".
    if (signature_.algorithm != PREHASHED_ALGORITHM || signature_.key_id != key_.key_id)
        return SignatureCheck::Mismatch;
    if (crypto_sign_verify_detached(signature_.signature.data(), digest.data(), digest.size(), key_.key.data()) != 0)
        return SignatureCheck::Mismatch;
    std::vector<unsigned char> global(signature_.signature.begin(), signature_.signature.end());
    global.insert(global.end(), signature_.trusted_comment.begin(), signature_.trusted_comment.end());
    if (crypto_sign_verify_detached(signature_.global_signature.data(), global.data(), global.size(), key_.key.data())
        != 0)
        return SignatureCheck::Mismatch;
    return SignatureCheck::Valid;
}

SignatureCheck verify_update_signature(std::string_view public_key, std::string_view bytes, std::string_view signature)
{
    auto verifier = StreamVerifier::start(public_key, signature);
    if (!verifier) return verifier.error();
    verifier->update(bytes);
    return verifier->finish();
}

} // namespace quendry::app::update
