// The Today page's widgets, built once per window, and the render pass that
// writes the controller's state into them.
#pragma once

#include "core/gobj.hpp"
#include "page/today/layout.hpp"
#include "page/today/state.hpp"
#include "window/artwork/mod.hpp"
#include "window/charts/mod.hpp"
#include "window/prompts.hpp"
#include "window/sidebar/badge.hpp"
#include "window/today/arrangement.hpp"

#include <adwaita.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quendry::window::today {

using core::gobj::Ref;

struct SectionBlock {
    Ref<GtkBox> box;
    std::vector<Ref<GtkLabel>> captions;
    std::vector<Ref<GtkLabel>> bodies;
    std::vector<Ref<GtkListBox>> lists;
};

struct TodayView {
    Ref<GtkWidget> loading_view;
    Ref<AdwBanner> banner;
    Ref<GtkStack> content_stack;
    Ref<GtkWidget> outer;
    Ref<GtkLabel> date_label, greeting_label, updated_label, attention_label;
    Ref<GtkWidget> animal_card;
    // The animal's place on the card; the artwork view goes in here.
    Ref<GtkBox> artwork;
    artwork::ArtworkView artwork_view;
    Ref<GtkLabel> animal_name_label, animal_state_label, animal_reasons_label;
    Ref<GtkLabel> lede_label;
    charts::ChartArea lede_chart;
    Ref<GtkListBox> cards_list;
    Ref<GtkLabel> cards_caption;
    std::shared_ptr<std::vector<Ref<AdwActionRow>>> cards;
    Ref<GtkWidget> attention_group;
    Ref<GtkListBox> attention_list;
    SectionBlock brief, intention, day_ahead;
    prompts::PromptsSection prompts;
    CommandQueue command_queue;
    sidebar::AttentionBadge badge;
};

struct TodayPage {
    Ref<AdwNavigationPage> page;
    Ref<GSimpleAction> refresh;
    std::shared_ptr<TodayView> view;
    Ref<GtkStack> top_stack;
    sidebar::AttentionBadge badge;
};

// The badge is the window's, attached to the Sources row.
TodayPage build_page(sidebar::AttentionBadge badge);
std::shared_ptr<TodayView> build_view(sidebar::AttentionBadge badge);

void render_page(const page::today::TodayState& state, const TodayView& view, GtkStack* top_stack,
    const page::today::Layout& order, std::uint64_t epoch);

// The animal slot: shows the animal of the given key, or nothing.
void show_artwork(const TodayView& view, const std::optional<std::string>& animal);

void build_record_menu(
    AdwActionRow* row, const page::today::TileMenu& menu, std::uint64_t epoch, const CommandQueue& queue);
bool card_menu_open(const TodayView& view);
std::optional<std::size_t> focused_card(const TodayView& view);
void restore_card_focus(const TodayView& view, std::optional<std::size_t> index);

} // namespace quendry::window::today
