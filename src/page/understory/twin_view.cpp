#include "page/understory/twin_view.hpp"

#include "core/gobj.hpp"
#include "page/understory/texts.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <format>
#include <string_view>

namespace quendry::page::understory {

namespace {

constexpr std::string_view NOT_WRITTEN = "Not written yet.";
constexpr std::string_view NOTHING_REMEMBERED = "Nothing remembered yet.";
constexpr std::array<std::string_view, 2> PROMPT_FALLBACKS {
    "What patterns have been showing up lately?", "What has changed since last month?"};

std::string stale(std::string_view text)
{
    return std::string(text) + std::string(STALE_SUFFIX);
}

std::optional<std::string> non_empty(const std::string& text)
{
    if (text.empty()) return std::nullopt;
    return text;
}

std::string lower_case(std::string_view text)
{
    core::gobj::GStr lower(g_utf8_strdown(text.data(), static_cast<gssize>(text.size())));
    return lower ? std::string(lower.get()) : std::string(text);
}

} // namespace

HeaderMode header_mode(const std::optional<TwinPage>& page)
{
    if (!page) return HeaderMode::NoPage;
    if (page->animal_failed) return HeaderMode::Failed;
    return page->animal ? HeaderMode::Animal : HeaderMode::NoAnimal;
}

std::string animal_status_text(HeaderMode mode, const std::optional<AnimalState>& animal)
{
    if (mode == HeaderMode::NoPage) return std::string(LOADING);
    std::string text = animal && !animal->state.empty() ? animal->state : "No animal today.";
    return mode == HeaderMode::Failed ? stale(text) : text;
}

HeaderView compose_header(const std::optional<TwinPage>& page)
{
    HeaderView header;
    header.mode = header_mode(page);
    const auto* animal = page && page->animal ? &*page->animal : nullptr;
    if (animal) {
        header.artwork = animal->animal;
        header.title = animal->name;
        header.line = join_texts(animal->reasons, " · ");
    }
    header.subtitle = animal_status_text(header.mode, page ? page->animal : std::nullopt);
    return header;
}

StoryView compose_story(const std::optional<TwinPage>& page)
{
    if (!page) return {std::string(LOADING)};
    StoryView view;
    const auto& story = page->story;
    if (page->story_failed) {
        view.text = stale(story && !story->content.empty() ? story->content : std::string(NOT_WRITTEN));
    } else if (!story) {
        view.text = NOT_WRITTEN;
    } else if (!story->content.empty() || !story->entries.empty()) {
        view.text = story->content;
    } else {
        view.text = NOT_WRITTEN;
    }
    if (story) view.updated = updated_on_text(story->updated_at);
    return view;
}

std::vector<RowText> memory_lines(MemoryLoad state, const std::vector<MemoryFact>& memories)
{
    std::vector<RowText> rows;
    switch (state) {
    case MemoryLoad::Loading:
        rows.push_back({std::string(LOADING)});
        break;
    case MemoryLoad::Empty:
        rows.push_back({std::string(NOTHING_REMEMBERED)});
        break;
    case MemoryLoad::Listed:
        for (const auto& memory : memories)
            rows.push_back({memory.content, non_empty(memory.origin)});
        break;
    case MemoryLoad::Failed:
        for (const auto& memory : memories)
            rows.push_back({memory.content});
        rows.push_back({stale(memories.empty() ? NOTHING_REMEMBERED : "Couldn't refresh.")});
        break;
    }
    return rows;
}

std::vector<std::vector<MemoryFact>> group_by_day(const std::vector<MemoryFact>& memories)
{
    std::vector<std::vector<MemoryFact>> groups;
    std::optional<std::string> previous;
    for (const auto& memory : memories) {
        auto key = memory_local_date(memory.ts);
        if (groups.empty() || key != previous) groups.emplace_back();
        groups.back().push_back(memory);
        previous = std::move(key);
    }
    return groups;
}

std::vector<MemoryGroup> compose_memories(const std::optional<TwinPage>& page)
{
    if (!page) return {{std::nullopt, memory_lines(MemoryLoad::Loading, {})}};
    const auto& current = page->current_memories;
    if (page->memories_failed) return {{std::nullopt, memory_lines(MemoryLoad::Failed, current)}};
    if (current.empty()) return {{std::nullopt, memory_lines(MemoryLoad::Empty, {})}};
    std::vector<MemoryGroup> groups;
    for (const auto& group : group_by_day(current)) {
        auto date = memory_local_date(group.front().ts);
        groups.push_back(
            {date ? std::optional(format_day_heading(*date)) : std::nullopt, memory_lines(MemoryLoad::Listed, group)});
    }
    return groups;
}

EarlierView compose_earlier(const std::optional<TwinPage>& page)
{
    EarlierView view;
    if (!page || page->earlier_memories.empty()) return view;
    const auto& earlier = page->earlier_memories;
    view.visible = true;
    view.subtitle
        = earlier.size() == 1 ? std::string("1 earlier memory") : std::format("{} earlier memories", earlier.size());
    for (const auto& memory : earlier)
        view.rows.push_back({memory.content, earlier_memory_detail(memory)});
    return view;
}

DaysView compose_days(const std::optional<TwinPage>& page)
{
    DaysView view;
    if (!page) {
        view.rows.assign(3, RowText {});
        return view;
    }
    if (page->days.empty()) {
        view.rows.push_back({page->days_failed ? "Couldn't load your days." : "No days yet"});
        view.retry = page->days_failed;
        return view;
    }
    for (const auto& day : page->days)
        view.rows.push_back({format_day_heading(day.date), day_row_detail(day.name, day.state, day.settled)});
    if (latest_days_note_due(*page)) view.rows.push_back({"Showing your latest 90 days."});
    if (page->days_failed) view.rows.push_back({std::string(STALE_ROW)});
    return view;
}

std::vector<RowText> compose_readings(const std::optional<TwinPage>& page)
{
    if (!page) return {{std::string(LOADING)}};
    if (!page->readings_failed && page->readings.empty()) return {{"No readings yet."}};
    std::vector<RowText> rows;
    // The map keeps its names in byte order.
    for (const auto& [name, value] : page->readings)
        rows.push_back({name, reading_value_text(value)});
    if (page->readings_failed) rows.push_back({std::string(STALE_ROW)});
    return rows;
}

PlaceView compose_place(const std::optional<TwinPage>& page)
{
    if (!page) return {std::string(LOADING)};
    if (page->place) {
        auto recorded = recorded_on_text(page->place->recorded_on);
        if (page->place_failed) recorded += " " + std::string(STALE_ROW);
        return {page->place->label, std::move(recorded)};
    }
    return {"No place on file.", page->place_failed ? std::string(STALE_ROW) : std::string()};
}

std::optional<common::Prompt> finding_question(std::string_view headline)
{
    return common::from_string(std::format("Tell me why this showed up in Understory: “{}.”", headline));
}

std::vector<common::Prompt> ask_prompts(
    const std::optional<TwinPage>& page, FetchStatus status, bool has_data, const FindingsSummary& findings)
{
    if (!page || !has_data || status == FetchStatus::Failed) return {};
    std::vector<common::Prompt> own;
    auto add = [&](std::optional<common::Prompt> prompt) {
        if (prompt) own.push_back(std::move(*prompt));
    };
    if (header_mode(page) == HeaderMode::Animal) {
        auto name = lower_case(page->animal->name);
        std::string reasons;
        if (!page->animal->reasons.empty()) reasons = " — " + join_texts(page->animal->reasons, ", ");
        add(common::from_string(
            std::format("Why am I {} {} today{}?", common::indefinite_article(name), name, reasons)));
    }
    if (findings.first_headline) add(finding_question(*findings.first_headline));
    if (findings.gathering != 0)
        add(common::from_string(
            std::format("{} connections are still gathering evidence. What would settle them?", findings.gathering)));
    return common::pick_three(own, PROMPT_FALLBACKS);
}

TwinView compose_twin(
    const std::optional<TwinPage>& page, FetchStatus status, bool has_data, const FindingsSummary& findings)
{
    TwinView view;
    if (status == FetchStatus::Failed && has_data) view.banner = "Could not refresh. Showing your last update.";
    view.header = compose_header(page);
    view.story = compose_story(page);
    view.memories = compose_memories(page);
    view.earlier = compose_earlier(page);
    view.days = compose_days(page);
    view.readings = compose_readings(page);
    view.place = compose_place(page);
    view.prompts = ask_prompts(page, status, has_data, findings);
    return view;
}

} // namespace quendry::page::understory
