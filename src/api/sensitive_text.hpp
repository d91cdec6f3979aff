#pragma once

#include <string>
#include <string_view>

namespace quendry::api {

// Text that carries the device credential: overwritten with zeros before its
// memory is released, and never formatted into a diagnostic.
class SensitiveText {
public:
    SensitiveText() = default;
    explicit SensitiveText(std::string_view text)
        : text_(text)
    {
    }
    SensitiveText(const SensitiveText&) = default;
    SensitiveText& operator=(const SensitiveText& other)
    {
        if (this != &other) {
            wipe();
            text_ = other.text_;
        }
        return *this;
    }
    SensitiveText(SensitiveText&& other) noexcept
        : text_(std::move(other.text_))
    {
        other.wipe();
    }
    SensitiveText& operator=(SensitiveText&& other) noexcept
    {
        if (this != &other) {
            wipe();
            text_ = std::move(other.text_);
            other.wipe();
        }
        return *this;
    }
    ~SensitiveText() { wipe(); }

    std::string_view reveal() const { return text_; }
    const char* c_str() const { return text_.c_str(); }
    bool empty() const { return text_.empty(); }

private:
    void wipe()
    {
        // Volatile writes so the zeroing is not dropped as a dead store.
        volatile char* p = text_.data();
        for (std::size_t i = 0; i < text_.capacity(); ++i)
            p[i] = 0;
        text_.clear();
    }

    std::string text_;
};

} // namespace quendry::api
