/*
 * Draws each Money fetch result into its view. Every render function derives a content state from
 * the fetch status and the record, picks the frame's child and banner notice, then clears its
 * lists before rebuilding them, so a repeated render never stacks rows twice. With no record it
 * resets the chart, labels and prompts and stops there. The sheet has no empty state and only
 * updates its banner. Account rows carry their account key so a click can open the sheet, and the
 * overview's range buttons are set under a flag that the controller's toggle handler checks.
 */
#include "page/money/accounts.hpp"
#include "page/money/amounts.hpp"
#include "page/money/mark.hpp"
#include "page/money/overview.hpp"
#include "page/money/recurring.hpp"
#include "page/money/sheet.hpp"
#include "page/money/spending.hpp"
#include "window/money/mark.hpp"
#include "window/money/view.hpp"
#include "window/ui_glue/widgets.hpp"

namespace quendry::window::money {

namespace pm = page::money;

namespace {

// With no notice the banner hides and keeps its old title.
void show_notice(AdwBanner* banner, const std::optional<std::string>& notice)
{
    if (notice) adw_banner_set_title(banner, notice->c_str());
    adw_banner_set_revealed(banner, notice.has_value());
}

// NothingToShow shows the "empty" status page; every other state shows the "field" scroller.
void show_frame(const TabFrame& frame, pm::TabState state, bool has_record)
{
    gtk_stack_set_visible_child_name(frame.stack.get(), state == pm::TabState::NothingToShow ? "empty" : "field");
    show_notice(frame.banner.get(), pm::refresh_notice(state, has_record));
}

// Removes the first child until none is left, emptying a box of headings and lists.
void clear_box(GtkBox* box)
{
    while (auto* child = gtk_widget_get_first_child(GTK_WIDGET(box)))
        gtk_box_remove(box, child);
}

void append(GtkListBox* list, AdwActionRow* row)
{
    gtk_list_box_append(list, GTK_WIDGET(row));
}

// No chart clears the model and its description; a given chart's model moves into the area.
void show_chart(Ref<GtkLabel> description, const charts::ChartArea& area, std::optional<pm::MoneyChart> chart)
{
    if (!chart) {
        charts::clear_model(area);
        gtk_label_set_text(description.get(), "");
        return;
    }
    gtk_label_set_text(description.get(), chart->texts.description.c_str());
    charts::set_model(area, std::move(chart->model), chart->texts);
}

void add_avatar(AdwActionRow* row, std::string_view text, const pm::Logo* logo)
{
    adw_action_row_add_prefix(row, GTK_WIDGET(institution_avatar(text, logo)));
}

// A missing logo gives a null pointer, so the avatar falls back to initials.
void append_stream_rows(GtkListBox* list, const std::vector<pm::Stream>& streams,
    std::span<const pm::InstitutionMark> marks, const pm::MarksMap& logos)
{
    for (const auto& stream : streams) {
        auto text = pm::stream_subtitle(stream);
        auto* row = title_value_row(text.title, text.line);
        add_avatar(row,
            pm::mark_text(pm::mark_name(marks, stream.institution_key), stream.institution, stream.merchant),
            pm::logo_for(logos, stream.institution_key));
        append(list, row);
    }
}

} // namespace

void render_overview(const OverviewView& view, FetchStatus status, const std::optional<pm::Overview>& data)
{
    auto state = pm::overview_content_state(status, data);
    show_frame(view.frame, state, data.has_value());

    ui_glue::clear_list_box(view.net_worth.get());
    ui_glue::clear_list_box(view.composition.get());
    ui_glue::clear_list_box(view.attention.get());
    ui_glue::clear_list_box(view.expected.get());
    ui_glue::clear_list_box(view.spending.get());
    // Without a record every list is already empty; only the chart, linked summary and prompts
    // need clearing.
    if (!data) {
        show_chart(view.chart_description, view.chart, std::nullopt);
        gtk_label_set_text(view.linked.get(), "");
        prompts::set_prompts(view.prompts, {});
        return;
    }
    const auto& overview = *data;
    append(view.net_worth.get(), title_row(pm::net_worth_row(overview)));
    for (const auto& band : overview.bands) {
        auto row = pm::band_row(band, overview.currency);
        append(view.composition.get(), title_subtitle_value_row(row.label, row.side, row.total));
    }
    show_chart(view.chart_description, view.chart,
        pm::chart_model("Net worth", overview.currency, overview.series.days, overview.series.net, std::nullopt));
    gtk_label_set_text(view.linked.get(), pm::linked_summary(overview).c_str());
    for (const auto& notice : overview.attention)
        append(view.attention.get(), title_row(pm::attention_row(notice)));

    // The logo map is built once per render and shared by the expected rows below.
    auto logos = pm::institution_marks(overview.institutions);
    for (const auto& stream : overview.expected) {
        auto text = pm::expected_row(stream, overview.institutions);
        auto* row = title_subtitle_value_row(text.title, text.subtitle, text.value);
        add_avatar(row, text.avatar, pm::logo_for(logos, stream.institution_key));
        append(view.expected.get(), row);
    }
    // The spending section stays empty when the overview carries no spend figures.
    if (overview.spend) {
        append(
            view.spending.get(), title_value_row("Spent", pm::amount_text(overview.spend->spent, overview.currency)));
        append(view.spending.get(),
            title_value_row("Received", pm::amount_text(overview.spend->received, overview.currency)));
        for (const auto& top : overview.spend->top) {
            append(view.spending.get(),
                title_subtitle_value_row(
                    top.key, pm::share_text(top.share), pm::amount_text(top.total_usd, overview.currency)));
        }
    }

    *view.range_sync = true;
    // Exactly the button whose key matches the record's range ends up active.
    for (const auto& [key, button] : view.ranges)
        gtk_toggle_button_set_active(button.get(), key == overview.series_range);
    *view.range_sync = false;
    prompts::set_prompts(view.prompts, pm::overview_prompts(state, overview));
}

void render_accounts(
    const AccountsView& view, FetchStatus status, const std::optional<pm::Accounts>& data, GSimpleAction* open_account)
{
    auto state = pm::accounts_content_state(status, data);
    show_frame(view.frame, state, data.has_value());
    ui_glue::clear_list_box(view.net_worth.get());
    clear_box(view.groups.get());
    ui_glue::clear_list_box(view.attention.get());
    if (!data) {
        prompts::set_prompts(view.prompts, {});
        return;
    }
    const auto& accounts = *data;
    append(view.net_worth.get(), title_row(pm::accounts_net_worth(accounts)));
    auto logos = pm::institution_marks(accounts.institutions);
    for (const auto& group : accounts.groups) {
        auto group_view = pm::group_view(group, accounts.currency);
        // Each group gets a "label — total" heading above its own boxed list.
        gtk_box_append(view.groups.get(), GTK_WIDGET(heading_label(group_view.label + " — " + group_view.total)));
        auto* list = ui_glue::boxed_list();
        // keys runs parallel to the list's rows: row i holds the account with keys[i].
        std::vector<std::string> keys;
        for (std::size_t i = 0; i < group.accounts.size(); ++i) {
            const auto& account = group.accounts[i];
            auto* row = link_row(group_view.rows[i].title, group_view.rows[i].subtitle);
            add_avatar(row,
                pm::mark_text(
                    pm::mark_name(accounts.institutions, account.institution_key), account.institution, account.name),
                pm::logo_for(logos, account.institution_key));
            append(list, row);
            keys.push_back(account.key);
        }
        // With no action, the rows are built but a click opens nothing.
        if (open_account) {
            auto action = Ref<GSimpleAction>::retain(open_account);
            core::gobj::connect<void(GtkListBox*, GtkListBoxRow*)>(
                list, "row-activated", [action, keys = std::move(keys)](GtkListBox*, GtkListBoxRow* row) {
                    // Rejects a row index outside the collected keys.
                    auto index = gtk_list_box_row_get_index(row);
                    if (index < 0 || static_cast<std::size_t>(index) >= keys.size()) return;
                    // Activating the action first shows the sheet, through the page's handler, and
                    // then has the sheet controller open this key.
                    g_action_activate(
                        G_ACTION(action.get()), g_variant_new_string(keys[static_cast<std::size_t>(index)].c_str()));
                });
        }
        gtk_box_append(view.groups.get(), GTK_WIDGET(list));
    }
    for (const auto& notice : accounts.attention)
        append(view.attention.get(), title_row(notice.label));
    prompts::set_prompts(view.prompts, pm::accounts_prompts(state, accounts));
}

void render_spending(const SpendingView& view, FetchStatus status, const std::optional<pm::Spending>& data)
{
    auto state = pm::spending_content_state(status, data);
    show_frame(view.frame, state, data.has_value());
    gtk_label_set_text(view.month.get(), data ? data->month.c_str() : "");
    // Each arrow is sensitive only when the record allows a step that way; with no record both are
    // off.
    bool previous = data && pm::step_month(*data, -1);
    bool next = data && pm::step_month(*data, +1);
    gtk_widget_set_sensitive(GTK_WIDGET(view.previous.get()), previous);
    gtk_widget_set_sensitive(GTK_WIDGET(view.next.get()), next);
    ui_glue::clear_list_box(view.totals.get());
    ui_glue::clear_list_box(view.categories.get());
    ui_glue::clear_list_box(view.merchants.get());
    if (!data) {
        show_chart(view.chart_description, view.chart, std::nullopt);
        gtk_label_set_text(view.uncombined.get(), "");
        prompts::set_prompts(view.prompts, {});
        return;
    }
    const auto& spending = *data;
    for (const auto& title : pm::totals_rows(spending))
        append(view.totals.get(), title_row(title));
    // An empty comparison list is passed as none, so the chart draws no comparison series.
    std::optional<std::vector<std::string>> compare;
    if (!spending.compare.empty()) compare = spending.compare;
    show_chart(view.chart_description, view.chart,
        pm::chart_model("Spending", spending.currency, spending.days, spending.cumulative, compare));
    for (const auto& category : spending.categories) {
        auto row = pm::category_row(category, spending.currency);
        append(view.categories.get(), title_value_row(row.label, row.line));
    }
    for (const auto& merchant : spending.merchants) {
        auto row = pm::merchant_row(merchant, spending.currency);
        append(view.merchants.get(), title_value_row(row.label, row.line));
    }
    gtk_label_set_text(view.uncombined.get(), pm::uncombined_text(spending).c_str());
    prompts::set_prompts(view.prompts, pm::spending_prompts(state, spending));
}

void render_recurring(const RecurringView& view, FetchStatus status, const std::optional<pm::Recurring>& data)
{
    auto state = pm::recurring_content_state(status, data);
    show_frame(view.frame, state, data.has_value());
    // The partial notice is cleared whenever there is no record or no notice.
    auto notice = data ? pm::recurring_partial_notice(*data) : std::nullopt;
    gtk_label_set_text(view.partial.get(), notice ? notice->c_str() : "");
    clear_box(view.months.get());
    ui_glue::clear_list_box(view.undated.get());
    ui_glue::clear_list_box(view.stopped.get());
    if (!data) {
        prompts::set_prompts(view.prompts, {});
        return;
    }
    const auto& recurring = *data;
    auto logos = pm::institution_marks(recurring.institutions);
    for (const auto& month : recurring.months) {
        // Each month becomes a "month — flow" heading followed by a list of its streams.
        auto line = pm::month_flow_line(month.expected_out, month.expected_in, "");
        gtk_box_append(view.months.get(), GTK_WIDGET(heading_label(month.month + " — " + line)));
        auto* list = ui_glue::boxed_list();
        append_stream_rows(list, month.streams, recurring.institutions, logos);
        gtk_box_append(view.months.get(), GTK_WIDGET(list));
    }
    // Undated and stopped streams share the same logo map and institution marks as the dated ones.
    append_stream_rows(view.undated.get(), recurring.undated, recurring.institutions, logos);
    append_stream_rows(view.stopped.get(), recurring.stopped, recurring.institutions, logos);
    prompts::set_prompts(view.prompts, pm::recurring_prompts(state, recurring));
}

void render_sheet(const SheetView& view, FetchStatus status, const std::optional<pm::Sheet>& data)
{
    // The sheet only has a banner, so its state feeds the notice directly.
    show_notice(view.frame.banner.get(),
        pm::refresh_notice(pm::sheet_banner_state(status, data.has_value()), data.has_value()));
    ui_glue::clear_list_box(view.summary.get());
    ui_glue::clear_list_box(view.month.get());
    ui_glue::clear_list_box(view.holdings.get());
    ui_glue::clear_list_box(view.unpriced.get());
    if (!data) {
        show_chart(view.chart_description, view.chart, std::nullopt);
        gtk_label_set_text(view.estimated.get(), "");
        gtk_label_set_text(view.unpriced_note.get(), "");
        return;
    }
    const auto& sheet = *data;
    for (const auto& row : pm::sheet_summary_rows(sheet))
        append(view.summary.get(), row.value ? title_value_row(row.title, *row.value) : title_row(row.title));
    show_chart(view.chart_description, view.chart,
        pm::chart_model("Balance", sheet.currency, sheet.days, sheet.history, std::nullopt));
    auto estimated = pm::sheet_estimated_note(sheet);
    gtk_label_set_text(view.estimated.get(), estimated ? estimated->c_str() : "");
    // The month list gets a row only when the sheet has flows.
    if (sheet.flows) append(view.month.get(), title_row(pm::flows_line(*sheet.flows, sheet.currency)));
    for (const auto& holding : sheet.holdings) {
        auto row = pm::holding_row_text(holding, sheet.currency);
        append(view.holdings.get(), title_value_row(row.title, row.value));
    }
    // Holdings in dust are listed under the Unpriced heading.
    for (const auto& holding : sheet.dust) {
        auto row = pm::holding_row_text(holding, sheet.currency);
        append(view.unpriced.get(), title_value_row(row.title, row.value));
    }
    auto note = pm::unpriced_note(sheet);
    gtk_label_set_text(view.unpriced_note.get(), note ? note->c_str() : "");
}

} // namespace quendry::window::money
