// The People page's widgets: a navigation view whose root is the sections
// page (Directory, Patterns, Linking) and whose second page is one person.
// Built once; the render functions copy composed models into them and may
// run any number of times.
#pragma once

#include "core/gobj.hpp"
#include "page/people/directory.hpp"
#include "page/people/linking.hpp"
#include "page/people/page_tick.hpp"
#include "page/people/patterns.hpp"
#include "page/people/person.hpp"
#include "page/people/records.hpp"
#include "window/charts/mod.hpp"

#include <adwaita.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace quendry::window::people {

using core::gobj::Ref;

inline constexpr std::string_view REFRESH_PEOPLE_ACTION = "win.refresh-people";
inline constexpr std::string_view PEOPLE_OPEN_PERSON_ACTION = "win.people-open-person";
inline constexpr std::string_view PEOPLE_BACK = "win.people-back";

struct DirectoryView {
    std::vector<std::pair<page::people::ExchangeFilter, Ref<GtkToggleButton>>> toggles;
    Ref<GtkWidget> root;
    Ref<AdwBanner> banner;
    Ref<GtkStack> stack;
    Ref<GtkSearchEntry> search;
    // Raised while the render sets the toggles, so their handler tells the
    // render's moves from the person's.
    std::shared_ptr<bool> updating = std::make_shared<bool>(false);
    Ref<GtkListBox> list;
    Ref<GtkLabel> totals_label;
    Ref<GtkLabel> origin_label;
    Ref<GtkLabel> ordering_label;
    // The ids of the person rows of the last render, in row order.
    std::shared_ptr<std::vector<std::int64_t>> ids = std::make_shared<std::vector<std::int64_t>>();
};

struct PatternsView {
    Ref<GtkWidget> root;
    Ref<AdwBanner> banner;
    Ref<GtkStack> stack;
    Ref<GtkLabel> title;
    Ref<GtkLabel> caption;
    charts::ChartArea chart;
    Ref<GtkListBox> list;
    Ref<GtkLabel> footer;
};

struct LinkingView {
    Ref<GtkWidget> root;
    Ref<AdwBanner> banner;
    Ref<GtkStack> stack;
    Ref<GtkListBox> list;
    Ref<GtkLabel> footer;
};

struct PersonView {
    Ref<GtkWidget> root;
    Ref<AdwBanner> banner;
    Ref<GtkLabel> title;
    Ref<GtkListBox> exchange_list;
    Ref<GtkLabel> exchange_caption;
    charts::ChartArea exchange_chart;
    Ref<GtkListBox> recorded_list;
    Ref<GtkListBox> evidence_list;
    Ref<GtkLabel> footer;
};

struct PeoplePage {
    DirectoryView directory;
    Ref<AdwNavigationPage> root;
    Ref<AdwNavigationView> navigation;
    Ref<AdwNavigationPage> sections_page;
    Ref<AdwNavigationPage> person_page;
    Ref<GSimpleAction> refresh_action;
    Ref<GSimpleAction> open_person_action;
    Ref<GSimpleAction> back_action;
    Ref<AdwViewStack> sections;
    PatternsView patterns;
    LinkingView linking;
    PersonView person;
};

// What the page's handlers need to know where the person is: shared with
// the handlers without the actions, which would hold themselves.
struct PeopleNavigation {
    Ref<AdwNavigationView> navigation;
    Ref<AdwNavigationPage> person_page;
    Ref<AdwViewStack> sections;
};

PeoplePage build_page();
PeopleNavigation navigation_of(const PeoplePage& page);
// Adds the open and back actions to the window; back is enabled only while
// the person page shows.
void install_actions(GActionMap* window, const PeoplePage& page);
// Shows the named section when the stack has it.
void show_canvas(const PeoplePage& page, std::string_view name);
page::people::PeopleSection visible_section(AdwViewStack* sections);
bool person_showing(const PeopleNavigation& nav);
void pop_to_sections(const PeopleNavigation& nav);

void render_directory(
    const DirectoryView& view, const page::people::DirectoryModel& model, page::people::ExchangeFilter filter);
void render_patterns(const PatternsView& view, const page::people::PatternsModel& model);
void render_linking(const LinkingView& view, const page::people::LinkingModel& model);
void render_person(const PersonView& view, const page::people::PersonModel& model);

} // namespace quendry::window::people
