// What the Understory tab and the memory tab's story show, composed from
// the page data the controller holds: plain texts and rows, no widgets.
// Each section shows a loading text before the first outcome, its own
// empty text, and, when the last fetch did not deliver it, its older content
// with a stale note.
#pragma once

#include "page/common/prompt.hpp"
#include "page/understory/state.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quendry::page::understory {

struct RowText {
    std::string title;
    std::optional<std::string> subtitle {};

    bool operator==(const RowText&) const = default;
};

// No page yet, a page without an animal, an animal delivered, a failed
// animal section.
enum class HeaderMode : std::uint8_t { NoPage = 0, NoAnimal = 1, Animal = 2, Failed = 3 };

struct HeaderView {
    HeaderMode mode = HeaderMode::NoPage;
    // The animal kind to draw; none clears the picture.
    std::optional<std::string> artwork {};
    std::string title {};
    std::string subtitle {};
    std::string line {};
};

struct StoryView {
    std::string text;
    std::optional<std::string> updated {};
};

// One day's memories: its heading (none when their time did not read) and
// its rows; the failed and empty forms are one group without a heading.
struct MemoryGroup {
    std::optional<std::string> heading {};
    std::vector<RowText> rows {};

    bool operator==(const MemoryGroup&) const = default;
};

struct EarlierView {
    bool visible = false;
    std::string subtitle {};
    std::vector<RowText> rows {};
};

struct DaysView {
    std::vector<RowText> rows {};
    bool retry = false;
};

struct PlaceView {
    std::string title;
    std::string detail {};
};

struct TwinView {
    std::optional<std::string> banner {};
    HeaderView header {};
    StoryView story {};
    std::vector<MemoryGroup> memories {};
    EarlierView earlier {};
    DaysView days {};
    std::vector<RowText> readings {};
    PlaceView place {};
    std::vector<common::Prompt> prompts {};
};

HeaderMode header_mode(const std::optional<TwinPage>& page);
std::string animal_status_text(HeaderMode mode, const std::optional<AnimalState>& animal);
HeaderView compose_header(const std::optional<TwinPage>& page);
StoryView compose_story(const std::optional<TwinPage>& page);

enum class MemoryLoad : std::uint8_t { Loading, Empty, Listed, Failed };

// The rows of one boxed list of memories in the given state; listed rows
// carry the origin as subtitle, failed ones only the content.
std::vector<RowText> memory_lines(MemoryLoad state, const std::vector<MemoryFact>& memories);
// Adjacent memories of the same local date form one group, in the
// server's order; the same date further on starts another group.
std::vector<std::vector<MemoryFact>> group_by_day(const std::vector<MemoryFact>& memories);
std::vector<MemoryGroup> compose_memories(const std::optional<TwinPage>& page);
EarlierView compose_earlier(const std::optional<TwinPage>& page);
DaysView compose_days(const std::optional<TwinPage>& page);
std::vector<RowText> compose_readings(const std::optional<TwinPage>& page);
PlaceView compose_place(const std::optional<TwinPage>& page);

// The Ask prompts; empty unless data from a delivered fetch is shown.
std::vector<common::Prompt> ask_prompts(
    const std::optional<TwinPage>& page, FetchStatus status, bool has_data, const FindingsSummary& findings);

TwinView compose_twin(
    const std::optional<TwinPage>& page, FetchStatus status, bool has_data, const FindingsSummary& findings);

// "Tell me why this showed up in Understory: “{headline}.”", none when the
// question would be too long.
std::optional<common::Prompt> finding_question(std::string_view headline);

} // namespace quendry::page::understory
