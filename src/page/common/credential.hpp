// The window's sign-in state as every page controller sees it: the current
// device credential and the counter bumped whenever it changes hands.
#pragma once

#include "core/secure_string.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quendry::page::common {

// The current device credential or none. The SecretString wipes the old
// text whenever it is replaced or taken. Every write tells the watchers, so
// controllers follow a sign-out or a change of account without polling.
// Main thread only; a watcher must not write the cell.
class CredentialState : public std::optional<core::SecretString> {
public:
    using Value = std::optional<core::SecretString>;
    using Changed = std::function<void()>;
    // Ends the watch when dropped.
    using Watch = std::shared_ptr<const Changed>;

    CredentialState() = default;
    explicit CredentialState(core::SecretString text)
        : Value(std::move(text))
    {
    }
    CredentialState(const CredentialState&) = delete;
    CredentialState& operator=(const CredentialState&) = delete;

    CredentialState& operator=(const Value& value)
    {
        Value::operator=(value);
        notify();
        return *this;
    }
    CredentialState& operator=(Value&& value)
    {
        Value::operator=(std::move(value));
        notify();
        return *this;
    }
    CredentialState& operator=(core::SecretString text)
    {
        Value::operator=(std::move(text));
        notify();
        return *this;
    }
    CredentialState& operator=(std::nullopt_t)
    {
        Value::reset();
        notify();
        return *this;
    }
    void reset()
    {
        Value::reset();
        notify();
    }
    template <typename... Args> core::SecretString& emplace(Args&&... args)
    {
        auto& text = Value::emplace(std::forward<Args>(args)...);
        notify();
        return text;
    }
    void swap(Value&) = delete;

    // Without these, `cell == last_seen` would pick the library's "optional
    // against a plain value" form (this class is not an optional to it),
    // which is false whenever the copy is empty, even when both are.
    friend bool operator==(const CredentialState& cell, const Value& other)
    {
        return static_cast<const Value&>(cell) == other;
    }
    friend bool operator==(const CredentialState& cell, std::nullopt_t) { return !cell.has_value(); }

    [[nodiscard]] Watch watch(Changed changed)
    {
        auto held = std::make_shared<const Changed>(std::move(changed));
        std::erase_if(watchers_, [](const auto& w) { return w.expired(); });
        watchers_.push_back(held);
        return held;
    }

private:
    void notify()
    {
        // A copy: a watcher may start or end a watch.
        auto watchers = watchers_;
        for (const auto& weak : watchers) {
            if (auto changed = weak.lock()) (*changed)();
        }
    }

    std::vector<std::weak_ptr<const Changed>> watchers_;
};

using CredentialCell = std::shared_ptr<CredentialState>;
// Bumped whenever the credential changes hands; answers carry the value they
// were asked under.
using CredentialEpoch = std::shared_ptr<std::atomic<std::uint64_t>>;

inline CredentialCell new_credential_cell()
{
    return std::make_shared<CredentialState>();
}

inline CredentialCell new_credential_cell(core::SecretString text)
{
    return std::make_shared<CredentialState>(std::move(text));
}

inline CredentialEpoch new_credential_epoch()
{
    return std::make_shared<std::atomic<std::uint64_t>>(0);
}

} // namespace quendry::page::common
