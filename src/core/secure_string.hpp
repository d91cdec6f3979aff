// A text that holds a secret: the device credential or the keyring secret.
//
// Every copy owns its own buffer and overwrites it with zeros before the
// memory goes back; a move hands the buffer over without leaving bytes
// behind (std::string's small-string buffer would). There is deliberately no
// stream or format support, so a secret cannot slip into an error text, a log
// line or a crash record by accident: reading it takes an explicit
// expose().
#pragma once

#include <cstddef>
#include <string_view>

namespace quendry::core {

class SecretString {
public:
    SecretString() = default;
    explicit SecretString(std::string_view text);
    SecretString(const SecretString& other);
    SecretString(SecretString&& other) noexcept;
    SecretString& operator=(const SecretString& other);
    SecretString& operator=(SecretString&& other) noexcept;
    ~SecretString();

    // The secret's bytes, for the few places that must send or store them.
    std::string_view expose() const { return {data_ ? data_ : "", size_}; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Zeroes and releases the buffer; the text becomes empty.
    void wipe() noexcept;

    friend bool operator==(const SecretString& a, const SecretString& b) { return a.expose() == b.expose(); }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

// Overwrites `size` bytes with zeros in a way the optimiser keeps.
void wipe_bytes(void* data, std::size_t size) noexcept;

} // namespace quendry::core
