// The events read from this computer's own calendars, as the local calendar
// reader publishes them for the agenda window. The list is written on the
// main thread; the counter moves with every change so the Calendar page can
// tell, cheaply on each tick, that it must render again, and the page is
// told so its tick comes even while it waits for nothing else.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quendry::page::calendar {

struct LocalAgendaItem {
    std::string day; // "%Y-%m-%d"
    std::string time_text; // "%H:%M", compared as text with the server's rows
    std::string title;
    std::string calendar_label; // the local calendar's name and " · On this computer"
    bool all_day = false;

    bool operator==(const LocalAgendaItem&) const = default;
};

class LocalAgenda {
public:
    void publish(std::vector<LocalAgendaItem> items)
    {
        items_ = std::move(items);
        changes_.fetch_add(1, std::memory_order_release);
        if (published_) published_();
    }
    // The one reader to tell of each publish; replaces any earlier one.
    void on_publish(std::function<void()> published) { published_ = std::move(published); }
    std::uint64_t changes() const { return changes_.load(std::memory_order_acquire); }
    std::vector<LocalAgendaItem> items() const { return items_; }

private:
    std::vector<LocalAgendaItem> items_;
    std::atomic<std::uint64_t> changes_ {0};
    std::function<void()> published_;
};

using LocalAgendaCell = std::shared_ptr<LocalAgenda>;

} // namespace quendry::page::calendar
