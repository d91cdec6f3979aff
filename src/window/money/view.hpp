// The Money page's widgets: four tabs (Overview, Accounts, Spending,
// Recurring) on a destination page, and the account sheet pushed above it.
// Built once; the render functions write the data into them and may run
// any number of times.
#pragma once

#include "core/gobj.hpp"
#include "page/common/fetch_status.hpp"
#include "page/money/records.hpp"
#include "window/charts/mod.hpp"
#include "window/prompts.hpp"

#include <adwaita.h>
#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quendry::window::money {

using core::gobj::Ref;

inline constexpr std::string_view MONEY_OPEN_ACCOUNT_ACTION = "win.money-open-account";
inline constexpr std::string_view MONEY_BACK = "win.money-back";
inline constexpr std::string_view ACCOUNT_GONE = "That account is no longer available.";

// What every tab has: a banner for the refresh notice above a stack.
struct TabFrame {
    Ref<GtkWidget> root;
    Ref<AdwBanner> banner;
    Ref<GtkStack> stack;
};

struct OverviewView {
    std::vector<std::pair<std::string, Ref<GtkToggleButton>>> ranges;
    TabFrame frame;
    // Set while the renderer moves the range buttons, so their "toggled"
    // handler tells the renderer's moves from the person's.
    std::shared_ptr<bool> range_sync = std::make_shared<bool>(false);
    Ref<GtkListBox> net_worth;
    Ref<GtkListBox> composition;
    Ref<GtkLabel> chart_description;
    charts::ChartArea chart;
    Ref<GtkLabel> linked;
    Ref<GtkListBox> attention;
    Ref<GtkListBox> expected;
    Ref<GtkListBox> spending;
    prompts::PromptsSection prompts;
};

struct AccountsView {
    TabFrame frame;
    Ref<GtkListBox> net_worth;
    Ref<GtkBox> groups;
    Ref<GtkListBox> attention;
    prompts::PromptsSection prompts;
};

struct SpendingView {
    TabFrame frame;
    Ref<GtkLabel> month;
    Ref<GtkButton> previous;
    Ref<GtkButton> next;
    Ref<GtkListBox> totals;
    Ref<GtkLabel> chart_description;
    charts::ChartArea chart;
    Ref<GtkListBox> categories;
    Ref<GtkListBox> merchants;
    Ref<GtkLabel> uncombined;
    prompts::PromptsSection prompts;
};

struct RecurringView {
    TabFrame frame;
    Ref<GtkLabel> partial;
    Ref<GtkBox> months;
    Ref<GtkListBox> undated;
    Ref<GtkListBox> stopped;
    prompts::PromptsSection prompts;
};

struct SheetView {
    TabFrame frame;
    Ref<GtkListBox> summary;
    Ref<GtkLabel> chart_description;
    charts::ChartArea chart;
    Ref<GtkLabel> estimated;
    Ref<GtkListBox> month;
    Ref<GtkListBox> holdings;
    Ref<GtkListBox> unpriced;
    Ref<GtkLabel> unpriced_note;
};

struct MoneyPage {
    OverviewView overview;
    Ref<AdwNavigationPage> page;
    Ref<AdwNavigationView> navigation;
    Ref<AdwNavigationPage> root_page;
    Ref<AdwNavigationPage> sheet_page;
    Ref<GSimpleAction> refresh;
    Ref<GSimpleAction> refresh_sheet;
    Ref<GSimpleAction> open_account;
    Ref<GSimpleAction> back;
    Ref<AdwViewStack> tabs;
    AccountsView accounts;
    SpendingView spending;
    RecurringView recurring;
    SheetView sheet;
};

MoneyPage build_page();
// Adds the open and back actions to the window; back is enabled only while
// the sheet shows.
void register_actions(GActionMap* window, const MoneyPage& page);
// Shows the named tab when there is one.
void restore_canvas(const MoneyPage& page, std::string_view name);
// The visible tab's name, or the empty text.
std::string current_tab(const MoneyPage& page);
bool sheet_showing(const MoneyPage& page);

// Row and label builders the renderers share; none reads markup.
GtkLabel* heading_label(std::string_view text);
GtkLabel* dim_label(std::string_view text);
AdwActionRow* title_row(std::string_view title);
AdwActionRow* title_value_row(std::string_view title, std::string_view value);
AdwActionRow* title_subtitle_value_row(std::string_view title, std::string_view subtitle, std::string_view value);
AdwActionRow* link_row(std::string_view title, std::string_view subtitle);

using page::common::FetchStatus;
void render_overview(const OverviewView& view, FetchStatus status, const std::optional<page::money::Overview>& data);
void render_accounts(const AccountsView& view, FetchStatus status, const std::optional<page::money::Accounts>& data,
    GSimpleAction* open_account);
void render_spending(const SpendingView& view, FetchStatus status, const std::optional<page::money::Spending>& data);
void render_recurring(const RecurringView& view, FetchStatus status, const std::optional<page::money::Recurring>& data);
void render_sheet(const SheetView& view, FetchStatus status, const std::optional<page::money::Sheet>& data);

} // namespace quendry::window::money
