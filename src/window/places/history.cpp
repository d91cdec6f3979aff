/*
 * Renders the History canvas from a state already classified. The state stack shows the
 * no-tracking page only for NoTracking. The banner is revealed for Unavailable and Failed, and its
 * text depends on whether years are present. Idle and Loading clear the chart and texts, show four
 * blank year rows and empty the sources list. Content, Unavailable and Failed fill the summary,
 * chart, year rows and source rows from the given sections, but only clear the chart and its
 * caption when years is absent.
 */
#include "window/places/history.hpp"

#include "page/places/history.hpp"
#include "page/places/texts.hpp"
#include "window/ui_glue/rows.hpp"
#include "window/ui_glue/widgets.hpp"

namespace quendry::window::places {

namespace pp = page::places;
using pp::HistoryState;

namespace {

constexpr std::size_t YEAR_PLACEHOLDERS = 4;

void fill(GtkListBox* list, const std::vector<pp::HistoryRow>& rows)
{
    // Clearing first makes each render replace the rows instead of adding to them.
    ui_glue::clear_list_box(list);
    for (const auto& row : rows)
        gtk_list_box_append(list, GTK_WIDGET(ui_glue::title_subtitle_row(row.title, row.subtitle)));
}

} // namespace

void render_history(const HistoryCanvas& canvas, HistoryState state, const std::optional<pp::YearsSection>& years,
    const std::optional<pp::StatisticsSection>& statistics, std::int64_t current_year)
{
    gtk_stack_set_visible_child_name(
        canvas.state_stack.get(), state == HistoryState::NoTracking ? "no_tracking" : "field");
    bool failed = state == HistoryState::Unavailable || state == HistoryState::Failed;
    if (failed) adw_banner_set_title(canvas.banner.get(), pp::unavailable_notice(years.has_value()).c_str());
    adw_banner_set_revealed(canvas.banner.get(), failed);

    switch (state) {
    case HistoryState::Idle:
    case HistoryState::Loading:
        charts::clear_model(canvas.chart);
        gtk_label_set_text(canvas.summary.get(), "");
        gtk_label_set_text(canvas.chart_caption.get(), "");
        // Blank rows hold the years list's place until an answer arrives.
        fill(canvas.years_list.get(), std::vector<pp::HistoryRow>(YEAR_PLACEHOLDERS, pp::HistoryRow {}));
        ui_glue::clear_list_box(canvas.sources_list.get());
        return;
    case HistoryState::NoTracking:
        // The lists keep what they showed behind the status page.
        return;
    case HistoryState::Content:
    case HistoryState::Unavailable:
    case HistoryState::Failed:
        break;
    }
    // Without years, the summary and both lists keep what the last render put there; only the
    // chart and its caption are cleared.
    if (!years) {
        charts::clear_model(canvas.chart);
        gtk_label_set_text(canvas.chart_caption.get(), "");
        return;
    }
    gtk_label_set_text(canvas.summary.get(), pp::years_total_text(*years).c_str());
    auto texts = pp::years_chart_summary(years->years);
    charts::set_model(canvas.chart, pp::years_chart(years->years), texts);
    gtk_label_set_text(canvas.chart_caption.get(), texts.description.c_str());
    fill(canvas.years_list.get(), pp::year_rows(years->years, statistics, current_year));
    fill(canvas.sources_list.get(), pp::source_rows(statistics));
}

} // namespace quendry::window::places
