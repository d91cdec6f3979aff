// Minisign signatures of update downloads, checked with Ed25519 and
// BLAKE2b from libsodium. Only the pre-hashed algorithm is accepted, so a
// download can be checked while it streams to disk.
//
// Public key text: an optional "untrusted comment:" line, then the Base64 of
// "Ed", the 8-byte key id and the 32-byte key. Signature file: the
// "untrusted comment:" line, the Base64 of the algorithm ("ED"), the key id
// and the 64-byte signature, the "trusted comment:" line, and the Base64 of
// the global signature over the signature and the trusted comment.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::app::update {

// In this order: the key does not decode, the signature does not decode,
// the signature does not verify, it verifies.
enum class SignatureCheck { Key, Signature, Mismatch, Valid };

// "Key", "Signature", "Mismatch" or "Valid".
std::string_view check_name(SignatureCheck check);

struct PublicKey {
    std::array<std::uint8_t, 8> key_id {};
    std::array<std::uint8_t, 32> key {};
};

struct SignatureFile {
    std::array<std::uint8_t, 2> algorithm {};
    std::array<std::uint8_t, 8> key_id {};
    std::array<std::uint8_t, 64> signature {};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature {};
};

std::optional<PublicKey> decode_public_key(std::string_view text);
// The text of a .minisig file.
std::optional<SignatureFile> decode_signature_file(std::string_view text);
// The manifest's form: the whole .minisig file in Base64, surrounding white
// space ignored.
std::optional<SignatureFile> decode_manifest_signature(std::string_view text);

// Checks a file fed to it in pieces.
class StreamVerifier {
public:
    // Key or Signature when either does not decode.
    static std::expected<StreamVerifier, SignatureCheck> start(std::string_view public_key, std::string_view signature);

    void update(std::string_view bytes);
    // Mismatch or Valid. Call once.
    SignatureCheck finish();

private:
    struct HashState;
    StreamVerifier(PublicKey key, SignatureFile signature);

    PublicKey key_;
    SignatureFile signature_;
    std::shared_ptr<HashState> hash_;
};

// The whole check over bytes in memory.
SignatureCheck verify_update_signature(std::string_view public_key, std::string_view bytes, std::string_view signature);

} // namespace quendry::app::update
