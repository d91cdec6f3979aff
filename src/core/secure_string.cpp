#include "core/secure_string.hpp"

#include <cstring>
#include <string.h>
#include <utility>

namespace quendry::core {

void wipe_bytes(void* data, std::size_t size) noexcept
{
    if (data && size) explicit_bzero(data, size);
}

SecretString::SecretString(std::string_view text)
{
    if (text.empty()) return;
    data_ = new char[text.size()];
    std::memcpy(data_, text.data(), text.size());
    size_ = text.size();
}

SecretString::SecretString(const SecretString& other)
    : SecretString(other.expose())
{
}

SecretString::SecretString(SecretString&& other) noexcept
    : data_(std::exchange(other.data_, nullptr))
    , size_(std::exchange(other.size_, 0))
{
}

SecretString& SecretString::operator=(const SecretString& other)
{
    if (this != &other) *this = SecretString(other);
    return *this;
}

SecretString& SecretString::operator=(SecretString&& other) noexcept
{
    if (this != &other) {
        wipe();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

SecretString::~SecretString()
{
    wipe();
}

void SecretString::wipe() noexcept
{
    wipe_bytes(data_, size_);
    delete[] data_;
    data_ = nullptr;
    size_ = 0;
}

} // namespace quendry::core
