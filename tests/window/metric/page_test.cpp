/*
 * Tests the Data page in a real window against the loopback fake API: a ledger of sources from
 * /device/data and a per-source dataset view fed by /device/series. start() opens the window, sets
 * the page's credential unless told not to, and navigates to the page. Tests script answers before
 * start and script them again mid-test to change later answers, and stalled answers are held back
 * until release_stalls. Waits poll widget state, such as row counts, stack children, banners and
 * whether a controller's fetch has settled, rather than relying on timing.
 */
#include "support/fake_api.hpp"
#include "support/screenshot.hpp"
#include "window/metric/window_entry.hpp"
#include "window/window_fixture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <format>
#include <string>

namespace quendry::window::metric {
namespace {

using test::run_until;

class MetricPageTest : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        env.set("TZ", "UTC");
        env.set("QUENDRY_API_BASE_URL", api.base_url());
    }

    void script_data(const char* fixture, int status = 200, bool stall = false)
    {
        // Scripting the path again later is how the tests change what the next request gets. A
        // stalled answer is held until release_stalls().
        api.script(
            "GET", "/device/data", test::Script {.status = status, .body = test::api_fixture(fixture), .stall = stall});
    }
    void script_series(const char* fixture, int status = 200, bool stall = false)
    {
        api.script("GET", "/device/series",
            test::Script {.status = status, .body = test::api_fixture(fixture), .stall = stall});
    }
    std::vector<test::RecordedRequest> requests(const char* path) const
    {
        // Keeps only requests with exactly this path, so each step's number of fetches can be
        // counted.
        std::vector<test::RecordedRequest> found;
        for (const auto& r : api.requests())
            if (r.path == path) found.push_back(r);
        return found;
    }

    MetricWindow* start(bool sign_in = true)
    {
        // Returns null when the data slot has no state, after recording a non-fatal failure. With
        // sign_in false the credential is left unset. Navigation to the page happens in either
        // case.
        open(1024, 760);
        auto* slot = window::slot_for_destination(*handles()->pages, "data");
        auto* metric = slot ? window::page_state<MetricWindow>(*slot) : nullptr;
        EXPECT_NE(metric, nullptr);
        if (metric && sign_in) *metric->credential = core::SecretString("device-cred");
        activate("win.nav-data");
        return metric;
    }

    static std::string visible(GtkStack* stack) { return gtk_stack_get_visible_child_name(stack); }
    static bool revealed(AdwBanner* banner) { return adw_banner_get_revealed(banner); }
    static std::size_t rows(GtkListBox* list)
    {
        // Counts every direct child of the list, including a placeholder row such as the single
        // "Loading…" row the last test expects.
        std::size_t n = 0;
        for (auto* child = gtk_widget_get_first_child(GTK_WIDGET(list)); child;
            child = gtk_widget_get_next_sibling(child))
            ++n;
        return n;
    }
    static bool dataset_shown(MetricWindow* metric)
    {
        return adw_navigation_view_get_visible_page(metric->page.navigation.get()) == metric->page.dataset_page.get();
    }
    static bool loaded(MetricWindow* metric, bool dataset)
    {
        auto& controllers = metric->controllers;
        // For the dataset, loaded means its fetch is no longer loading, which also holds after a
        // failed fetch. For the ledger it means data is present.
        if (dataset) return controllers.dataset && !controllers.dataset->fetch().slot().loading();
        return controllers.ledger && controllers.ledger->fetch().slot().data().has_value();
    }

    test::FakeApi api;
};

TEST_F(MetricPageTest, LedgerRowOpensTheDatasetTitledWithItsProvider)
{
    script_data("metric/data-mixed.json");
    script_series("metric/series-gaps.json");
    auto* metric = start();
    // The mixed fixture gives five ledger rows, a summary of 2176 datapoints across 5 sources and
    // two attention rows. Back stays disabled while the ledger shows.
    ASSERT_TRUE(run_until([&] { return rows(metric->page.ledger.list.get()) == 5 && loaded(metric, false); }, 10000));
    EXPECT_EQ(requests("/device/data").size(), 1u);
    EXPECT_STREQ(gtk_label_get_text(metric->page.ledger.summary.get()), "2176 datapoints across 5 sources");
    EXPECT_EQ(rows(metric->page.ledger.attention.get()), 2u);
    EXPECT_FALSE(g_action_get_enabled(G_ACTION(metric->page.back.get())));
    shot("metric-ledger");

    auto* first = gtk_list_box_get_row_at_index(metric->page.ledger.list.get(), 0);
    ASSERT_TRUE(first);
    EXPECT_TRUE(gtk_list_box_row_get_activatable(first));
    // Emitting row-activated on the first row opens the dataset page, titled with that row's
    // provider. The 30-day button, index 0, starts out active.
    g_signal_emit_by_name(metric->page.ledger.list.get(), "row-activated", first);
    ASSERT_TRUE(run_until([&] { return dataset_shown(metric) && loaded(metric, true); }, 10000));
    EXPECT_STREQ(adw_navigation_page_get_title(metric->page.dataset_page.get()), "Garmin");
    EXPECT_TRUE(run_until([&] { return g_action_get_enabled(G_ACTION(metric->page.back.get())); }));
    const auto& view = metric->page.dataset;
    ASSERT_TRUE(run_until([&] { return rows(view.days.get()) == 5; }, 10000));
    EXPECT_STREQ(gtk_label_get_text(view.headline.get()), "Steps — this source's densest series");
    EXPECT_STREQ(gtk_label_get_text(view.notes.get()), "3 of 40 metrics shown 1 metric set aside as within-activity");
    EXPECT_TRUE(gtk_toggle_button_get_active(view.range_buttons[0].second.get()));
    shot("metric-dataset-30");

    // One range change, one request, and the answer shows under its button.
    script_series("metric/series-long.json");
    // Choosing the button at index 2 sends exactly one more series request, two in all. The long
    // fixture then fills 365 day rows, and only the chosen button stays active.
    gtk_toggle_button_set_active(view.range_buttons[2].second.get(), TRUE);
    ASSERT_TRUE(run_until([&] { return rows(view.days.get()) == 365; }, 15000));
    EXPECT_EQ(requests("/device/series").size(), 2u);
    EXPECT_TRUE(gtk_toggle_button_get_active(view.range_buttons[2].second.get()));
    EXPECT_FALSE(gtk_toggle_button_get_active(view.range_buttons[0].second.get()));
    shot("metric-dataset-365");

    activate("win.metric-back");
    EXPECT_TRUE(run_until([&] { return !dataset_shown(metric); }));
}

TEST_F(MetricPageTest, RangeChangedInFlightShowsOnlyTheChosenRange)
{
    script_data("metric/data-mixed.json");
    // The first series request stalls. Choosing the button at index 1 sends a second request whose
    // long answer shows 365 rows. Releasing the stalled answer afterwards must not replace those
    // rows, and a refresh asks a third time, still for range 90.
    script_series("metric/series-gaps.json", 200, true);
    auto* metric = start();
    ASSERT_TRUE(run_until([&] { return loaded(metric, false); }, 10000));
    activate("win.nav-data");
    g_action_activate(G_ACTION(metric->page.open_source.get()), g_variant_new_string("oura"));
    ASSERT_TRUE(run_until([&] { return requests("/device/series").size() == 1; }));
    script_series("metric/series-long.json");
    const auto& view = metric->page.dataset;
    gtk_toggle_button_set_active(view.range_buttons[1].second.get(), TRUE);
    ASSERT_TRUE(run_until([&] { return rows(view.days.get()) == 365; }, 15000));
    EXPECT_EQ(requests("/device/series").size(), 2u);
    // The 30-day answer let go now is stale; a refresh after it still shows
    // the chosen range.
    api.release_stalls();
    ASSERT_TRUE(run_until([&] { return g_action_get_enabled(G_ACTION(metric->page.refresh_dataset.get())); }));
    activate("win.refresh-dataset");
    ASSERT_TRUE(run_until([&] { return requests("/device/series").size() == 3 && loaded(metric, true); }, 15000));
    EXPECT_EQ(rows(view.days.get()), 365u);
    EXPECT_TRUE(gtk_toggle_button_get_active(view.range_buttons[1].second.get()));
    EXPECT_EQ(metric->controllers.dataset->range(), 90u);
}

// The last datapoint carries no offset and is a UTC time: 20 hours ago is
// "today" in a zone 14 hours ahead of UTC too, where the local wall clock
// would make it 34 hours.
TEST_F(MetricPageTest, FreshnessIsMeasuredFromTheCurrentUtcTime)
{
    // In a zone 14 hours ahead, a timestamp with no offset taken 20 hours before now must still
    // read as today.
    env.set("TZ", "Pacific/Kiritimati");
    auto stamp = [](std::chrono::hours ago) {
        // Rounded down to whole seconds and formatted with no zone suffix, matching the bare
        // last_ts the ledger receives.
        auto t = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now() - ago);
        return std::format("{:%Y-%m-%dT%H:%M:%S}", t);
    };
    api.script("GET", "/device/data",
        test::Script {.body = R"({"sources": [{"source": "manual", "kind": "entry", "count": 3, "metrics": ["mood"],
                                   "last_ts": ")"
                + stamp(std::chrono::hours(20)) + R"("}], "totals": {"datapoints": 3, "sources": 1, "memories": 0}})"});
    auto* metric = start();
    ASSERT_TRUE(run_until([&] { return loaded(metric, false); }, 10000));
    auto* row = gtk_list_box_get_row_at_index(metric->page.ledger.list.get(), 0);
    ASSERT_TRUE(row && ADW_IS_ACTION_ROW(row));
    EXPECT_STREQ(adw_action_row_get_subtitle(ADW_ACTION_ROW(row)), "3 datapoints · 1 metric · today");
}

TEST_F(MetricPageTest, EmptyAndFailedLedgers)
{
    script_data("metric/data-new-account.json");
    auto* metric = start();
    const auto& ledger = metric->page.ledger;
    // A new account's answer shows the "empty" child and keeps the banner hidden.
    ASSERT_TRUE(run_until([&] { return visible(ledger.stack.get()) == "empty"; }, 10000));
    EXPECT_FALSE(revealed(ledger.banner.get()));
    shot("metric-ledger-empty");

    // A 422 on refresh reveals the banner, and the page keeps showing the last good update.
    script_data("metric/error-422.json", 422);
    activate("win.refresh-data");
    ASSERT_TRUE(run_until([&] { return revealed(ledger.banner.get()); }, 10000));
    EXPECT_STREQ(
        adw_banner_get_title(ledger.banner.get()), "Showing your last update. Couldn't refresh — try Refresh above.");
    shot("metric-ledger-failed");
}

TEST_F(MetricPageTest, LeavingAndSigningOutReturnToTheLedger)
{
    script_data("metric/data-mixed.json");
    script_series("metric/series-gaps.json", 200, true);
    auto* metric = start();
    ASSERT_TRUE(run_until([&] { return loaded(metric, false); }, 10000));
    g_action_activate(G_ACTION(metric->page.open_source.get()), g_variant_new_string("garmin"));
    ASSERT_TRUE(run_until([&] { return dataset_shown(metric) && requests("/device/series").size() == 1; }));
    // Going back cancels the series request; its late answer never shows.
    activate("win.metric-back");
    ASSERT_TRUE(run_until([&] { return !dataset_shown(metric); }));
    api.release_stalls();

    // A 500 reveals the dataset banner and leaves no day rows.
    script_series("metric/series-gaps.json", 500);
    g_action_activate(G_ACTION(metric->page.open_source.get()), g_variant_new_string("garmin"));
    ASSERT_TRUE(run_until([&] { return revealed(metric->page.dataset.banner.get()); }, 10000));
    EXPECT_STREQ(adw_banner_get_title(metric->page.dataset.banner.get()), "Couldn't refresh — try Refresh above.");
    EXPECT_EQ(rows(metric->page.dataset.days.get()), 0u);
    shot("metric-dataset-failed");

    // Clearing the credential sends the view back from the dataset, and the ledger drops to its
    // single loading row.
    metric->credential->reset();
    EXPECT_TRUE(run_until([&] { return !dataset_shown(metric); }, 10000));
    EXPECT_TRUE(run_until([&] { return rows(metric->page.ledger.list.get()) == 1; }, 10000)); // "Loading…"
}

} // namespace
} // namespace quendry::window::metric
