/*
 * Turns the data overview into the ledger model and writes the texts the view shows from it.
 * ledger_model sends each source through ledger_row_model, which uses the Today page's status and
 * age wording, and collects the rows that need attention into attention entries. ledger_view_state
 * picks the view state from the fetch status and the model held. ledger_rows, ledger_summary and
 * activatable_keys then work from that state and model, so the state is computed first.
 */
#include "page/metric/ledger.hpp"

#include "page/sources/catalog.hpp"
#include "page/today/texts.hpp"

namespace quendry::page::metric {

using common::FetchStatus;

LedgerRow ledger_row_model(const SourceRow& source, core::UtcInstant now)
{
    auto status = today::source_row_status(source);
    return LedgerRow {
        .source = source.source,
        .kind = source.kind,
        .metrics = source.metrics,
        .freshness = today::source_row_age(source, now),
        .datapoints = source.count,
        .status = status == today::SourceStatus::NotConnected ? RowStatus::NoConnector
            : status == today::SourceStatus::NeedsAttention   ? RowStatus::NeedsAttention
                                                              : RowStatus::Fine,
    };
}

LedgerModel ledger_model(const DataOverview& overview, core::UtcInstant now)
{
    LedgerModel model;
    model.totals = overview.totals;
    for (const auto& source : overview.sources) {
        auto row = ledger_row_model(source, now);
        // The entry copies the source and freshness before the row is moved. Entries keep the
        // overview's source order.
        if (row.status == RowStatus::NeedsAttention) model.attention.push_back({row.source, row.freshness});
        model.rows.push_back(std::move(row));
    }
    return model;
}

ViewState ledger_view_state(FetchStatus status, const std::optional<LedgerModel>& model)
{
    // Failed wins even when a model from an earlier answer is still held.
    if (status == FetchStatus::Failed) return ViewState::Failed;
    // A finished fetch that holds no model also draws as Loading.
    if (status == FetchStatus::NotLoaded || !model) return ViewState::Loading;
    return model->rows.empty() ? ViewState::Empty : ViewState::Ready;
}

std::string count_label(std::uint64_t n, std::string_view word)
{
    if (n == 1) return "1 " + std::string(word);
    return std::to_string(n) + " " + std::string(word) + "s";
}

std::string ledger_row_detail(const LedgerRow& row)
{
    // Example: 1520 datapoints and two metrics give "1520 datapoints · 2 metrics"; the freshness
    // and the attention note are appended only when they apply.
    std::string detail = count_label(row.datapoints, "datapoint") + " · " + count_label(row.metrics.size(), "metric");
    if (!row.freshness.empty()) detail += " · " + row.freshness;
    if (row.status == RowStatus::NeedsAttention) detail += " · needs attention";
    return detail;
}

std::vector<TitledRow> ledger_rows(ViewState state, const std::optional<LedgerModel>& model)
{
    // Loading shows one placeholder row with an empty subtitle. A Failed state that still holds a
    // model lists that model's rows.
    if (state == ViewState::Loading) return {{"Loading…", ""}};
    if (state == ViewState::Empty || !model) return {};
    std::vector<TitledRow> rows;
    rows.reserve(model->rows.size());
    for (const auto& row : model->rows)
        rows.push_back({sources::provider_label(row.source), ledger_row_detail(row)});
    return rows;
}

LedgerSummary ledger_summary(ViewState state, const std::optional<LedgerModel>& model)
{
    if (state == ViewState::Loading) return {"Loading…", {}};
    if (!model) return {};
    LedgerSummary summary {
        count_label(model->totals.datapoints, "datapoint") + " across " + count_label(model->totals.sources, "source"),
        {}};
    for (const auto& entry : model->attention) {
        auto line = sources::provider_label(entry.source);
        if (!entry.freshness.empty()) line += " · " + entry.freshness;
        summary.lines.push_back(std::move(line));
    }
    // The placeholder line means the summary never ends up with no lines.
    if (summary.lines.empty()) summary.lines.emplace_back("No attention flags.");
    return summary;
}

std::vector<std::string> activatable_keys(ViewState state, const std::optional<LedgerModel>& model)
{
    if (state == ViewState::Loading || !model || model->rows.empty()) return {};
    // Keys are given only when ledger_rows shows exactly one row per model row, so a row index
    // from the view always maps to its source. A state that hides the rows yields no keys.
    if (ledger_rows(state, model).size() != model->rows.size()) return {};
    std::vector<std::string> keys;
    keys.reserve(model->rows.size());
    for (const auto& row : model->rows)
        keys.push_back(row.source);
    return keys;
}

std::optional<std::string> failure_notice(ViewState state, bool data_shown)
{
    // Every state other than Failed is passed as Loaded.
    return common::refresh_failed_notice(
        state == ViewState::Failed ? common::LoadState::Failed : common::LoadState::Loaded, data_shown);
}

} // namespace quendry::page::metric
