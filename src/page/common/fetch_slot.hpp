// The state a page controller keeps for one fetch operation. Every begin and
// every reset takes a new request number, which makes all earlier numbers
// stale: late answers are dropped by number, not by hoping the cancel won.
// Lives on the main thread only; the worker sees just the number.
#pragma once

#include "page/common/fetch_status.hpp"

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <variant>

namespace quendry::page::common {

// What a fetch job sends back: its request number and its outcome.
template <typename Record, typename Error> struct ResultMessage {
    std::uint64_t request = 0;
    std::expected<Record, Error> outcome;
};

// Key: what the next request asks for; a default-constructed Key holds the
// slot's defaults (std::monostate for slots without keys).
template <typename Record, typename Key = std::monostate> class FetchSlot {
public:
    FetchSlot()
        : counter_(std::make_shared<std::atomic<std::uint64_t>>(0))
    {
    }

    const std::optional<Record>& data() const { return data_; }
    const Key& key() const { return key_; }
    // Changes what the next request asks for without touching the view.
    void set_key(Key key) { key_ = std::move(key); }
    // A change of the key the view shows at once (a calendar switched
    // off), without a request.
    void set_key_shown(Key key)
    {
        key_ = std::move(key);
        ++generation_;
    }
    std::uint64_t current_request() const { return counter_->load(); }
    std::uint64_t generation() const { return generation_; }
    bool loading() const { return loading_; }
    // Whether a complete answer arrived since the last reset; a merged
    // partial answer shows data without counting as loaded.
    bool has_data() const { return has_data_; }
    FetchStatus status() const { return status_; }

    // Returns the number to send with the request.
    std::uint64_t begin_refresh()
    {
        loading_ = true;
        status_ = has_data() ? FetchStatus::Refreshing : FetchStatus::NotLoaded;
        ++generation_;
        return counter_->fetch_add(1) + 1;
    }

    // A new key: the previous key's data goes at once, so the view never
    // shows the old record under the new key.
    std::uint64_t begin_for_key(Key key)
    {
        key_ = std::move(key);
        data_.reset();
        has_data_ = false;
        loading_ = true;
        status_ = FetchStatus::NotLoaded;
        ++generation_;
        return counter_->fetch_add(1) + 1;
    }

    // Applies a current answer; a stale one changes nothing. A failure keeps
    // the last good data.
    template <typename Error> bool apply_result(ResultMessage<Record, Error> message)
    {
        return apply_merged(std::move(message), [](std::optional<Record>& data, ResultMessage<Record, Error>&& m) {
            if (!m.outcome) return false;
            data = std::move(*m.outcome);
            return true;
        });
    }

    // For answers that come in parts: `merge(data, message)` folds the parts
    // that arrived into the data shown and returns whether the answer was
    // complete; an incomplete one counts as a failure that keeps what merged.
    template <typename Message, typename Merge> bool apply_merged(Message message, Merge&& merge)
    {
        if (message.request != counter_->load()) return false;
        loading_ = false;
        if (merge(data_, std::move(message))) {
            has_data_ = true;
            status_ = FetchStatus::Loaded;
        } else {
            status_ = FetchStatus::Failed;
        }
        ++generation_;
        return true;
    }

    // An early part of an answer still running (a message marked `partial`):
    // folded in and shown, while the request stays in flight.
    template <typename Message, typename Merge> bool apply_part(Message message, Merge&& merge)
    {
        if (message.request != counter_->load() || !loading_) return false;
        merge(data_, std::move(message));
        ++generation_;
        return true;
    }

    // Sign-out: nothing of the previous account survives, and every answer
    // still on its way is stale.
    void reset()
    {
        counter_->fetch_add(1);
        data_.reset();
        has_data_ = false;
        key_ = Key {};
        loading_ = false;
        status_ = FetchStatus::NotLoaded;
        ++generation_;
    }

private:
    std::optional<Record> data_;
    Key key_ {};
    std::shared_ptr<std::atomic<std::uint64_t>> counter_;
    std::uint64_t generation_ = 0;
    bool loading_ = false;
    bool has_data_ = false;
    FetchStatus status_ = FetchStatus::NotLoaded;
};

} // namespace quendry::page::common
