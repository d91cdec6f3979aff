#include "page/calendar/state.hpp"

#include <gtest/gtest.h>

namespace quendry::page::calendar {
namespace {

Window with(std::vector<std::string> keys, std::size_t events)
{
    Window w;
    for (auto& key : keys)
        w.calendars.push_back({key, "p", "", key});
    w.events.resize(events);
    return w;
}

TEST(CalendarHidden, ToggleAndPrune)
{
    auto hidden = toggled({}, "a");
    EXPECT_EQ(hidden, (HiddenSet {"a"}));
    hidden = toggled(hidden, "b");
    EXPECT_EQ(toggled(hidden, "a"), (HiddenSet {"b"}));
    // A calendar the new answer no longer lists is forgotten; the rest stay.
    EXPECT_EQ(pruned({"a", "gone"}, with({"a", "c"}, 0)), (HiddenSet {"a"}));
    EXPECT_EQ(pruned({"a"}, with({}, 0)), HiddenSet {});
}

TEST(CalendarHidden, AnyVisible)
{
    EXPECT_TRUE(any_calendar_visible(std::nullopt, {"a"}));
    EXPECT_FALSE(any_calendar_visible(with({}, 0), {}));
    EXPECT_FALSE(any_calendar_visible(with({"a", "b"}, 0), {"a", "b"}));
    EXPECT_TRUE(any_calendar_visible(with({"a", "b"}, 0), {"a"}));
}

struct ViewCase {
    const char* name;
    FetchStatus status;
    std::optional<Window> window;
    HiddenSet hidden;
    AgendaView view;
};

class CalendarViewState : public ::testing::TestWithParam<ViewCase> { };

TEST_P(CalendarViewState, FollowsStatusAndWindow)
{
    const auto& c = GetParam();
    EXPECT_EQ(agenda_view(c.status, c.window, any_calendar_visible(c.window, c.hidden)), c.view);
}

INSTANTIATE_TEST_SUITE_P(Cases, CalendarViewState,
    ::testing::Values(ViewCase {"not_loaded", FetchStatus::NotLoaded, std::nullopt, {}, AgendaView::Placeholder},
        ViewCase {"not_loaded_with_window", FetchStatus::NotLoaded, with({"a"}, 1), {}, AgendaView::Placeholder},
        ViewCase {"loaded_without_window", FetchStatus::Loaded, std::nullopt, {}, AgendaView::Placeholder},
        ViewCase {"no_calendars", FetchStatus::Loaded, with({}, 0), {}, AgendaView::NoCalendars},
        ViewCase {"all_hidden", FetchStatus::Refreshing, with({"a"}, 2), {"a"}, AgendaView::AllHidden},
        ViewCase {"quiet", FetchStatus::Loaded, with({"a"}, 0), {}, AgendaView::Quiet},
        ViewCase {"events", FetchStatus::Loaded, with({"a", "b"}, 3), {"a"}, AgendaView::Events},
        ViewCase {"failed_with_window", FetchStatus::Failed, with({"a"}, 3), {}, AgendaView::Failed},
        ViewCase {"failed_empty", FetchStatus::Failed, std::nullopt, {}, AgendaView::Failed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CalendarSlot, SwitchShowsAtOnceAndSignOutForgetsIt)
{
    AgendaState state;
    auto generation = state.generation();
    state.set_key_shown(toggled(state.key(), "a"));
    EXPECT_EQ(state.generation(), generation + 1);
    EXPECT_EQ(state.status(), FetchStatus::NotLoaded);
    state.reset();
    EXPECT_TRUE(state.key().empty());
}

} // namespace
} // namespace quendry::page::calendar
