// The pages with two columns, and Money, in the real window at the default
// size and either side of it: stacked, the main list shows at its natural
// height and the page scrolls as one; wide, the columns stand side by side
// and scroll on their own. Each size leaves a screenshot.
#include "../window_fixture.hpp"

#include "core/gobj.hpp"
#include "support/fake_api.hpp"
#include "support/screenshot.hpp"
#include "window/page_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quendry::window::content {
namespace {

using test::run_until;

struct PageCase {
    const char* id;
    const char* api_path;
    // The layout, its main column's list (or that list's own scrolled
    // window) and the side column's first widget, by widget name; none for
    // a page without two columns.
    const char* layout = nullptr;
    const char* main = nullptr;
};

const PageCase PAGES[] = {
    {"calendar", "/device/calendar/agenda", "calendar-agenda-field", "calendar-agenda-scroller"},
    {"map", "/device/places/overview", "places-ranked-field", "places-ranked-scroller"},
    {"people", "/device/people/directory", "people-directory-field", "people-directory-scroller"},
    {"money", "/device/money/overview"},
    {"data", "/device/data", "metric-field", "metric-ledger"},
};

struct SizeCase {
    int width;
    int height;
    bool stacked;
};

const SizeCase SIZES[] = {{1024, 600, true}, {800, 600, true}, {1280, 800, false}};

GtkWidget* find_named(GtkWidget* root, std::string_view name)
{
    if (name == gtk_widget_get_name(root)) return root;
    for (auto* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
        if (auto* found = find_named(child, name)) return found;
    }
    return nullptr;
}

GtkScrolledWindow* scrolled_ancestor(GtkWidget* widget)
{
    auto* parent = gtk_widget_get_parent(widget);
    auto* found = parent ? gtk_widget_get_ancestor(parent, GTK_TYPE_SCROLLED_WINDOW) : nullptr;
    return found ? GTK_SCROLLED_WINDOW(found) : nullptr;
}

// How much of what a scrolled window holds is out of its view.
double hidden(GtkScrolledWindow* scroller)
{
    auto* adjustment = gtk_scrolled_window_get_vadjustment(scroller);
    return gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment);
}

// Whether the widget got all the height it would like for its width: a
// scrolled window hides nothing, anything else is not cut short.
bool shows_all(GtkWidget* widget)
{
    if (GTK_IS_SCROLLED_WINDOW(widget)) return hidden(GTK_SCROLLED_WINDOW(widget)) <= 1;
    int minimum = 0, natural = 0;
    gtk_widget_measure(
        widget, GTK_ORIENTATION_VERTICAL, gtk_widget_get_width(widget), &minimum, &natural, nullptr, nullptr);
    return gtk_widget_get_height(widget) + 1 >= natural;
}

// A window of its own per size: nothing here is about resizing.
class PageLayoutTest : public test::WindowTest, public ::testing::WithParamInterface<SizeCase> {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        env.set("TZ", "UTC");
        env.set("QUENDRY_API_BASE_URL", api.base_url());
        script("GET", "/device/calendar/agenda", "calendar/busy-week.json");
        script("GET", "/device/places/overview", "places/full.json");
        script("POST", "/device/people/directory", "people/directory.json");
        script("GET", "/device/people/sources", "people/sources.json");
        script("GET", "/device/money/overview", "money/overview-negative.json");
        script("GET", "/device/data", "metric/data-mixed.json");
    }

    void script(const char* method, const char* path, const char* fixture)
    {
        api.script(method, path, test::Script {.body = test::api_fixture(fixture)});
    }

    GtkWidget* page_root(const char* id) const
    {
        auto* slot = window::slot_for_destination(*handles()->pages, id);
        return slot && slot->page ? GTK_WIDGET(slot->page.get()) : nullptr;
    }

    bool answered(const PageCase& page) const
    {
        bool asked = false;
        for (const auto& r : api.requests())
            asked = asked || r.path == page.api_path;
        auto* refresh = g_action_map_lookup_action(G_ACTION_MAP(window_), (std::string("refresh-") + page.id).c_str());
        return asked && refresh && g_action_get_enabled(refresh);
    }

    // Runs until the frame clock has laid the window out a few times since
    // now, so allocations follow the latest render and breakpoint.
    bool laid_out()
    {
        auto* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window_));
        if (!clock) return false;
        int layouts = 0;
        core::gobj::SignalConnection counting(G_OBJECT(clock),
            core::gobj::connect<void(GdkFrameClock*)>(clock, "layout", [&layouts](GdkFrameClock*) { ++layouts; }));
        return run_until([&] {
            if (layouts < 3) gtk_widget_queue_resize(GTK_WIDGET(window_));
            return layouts >= 3;
        });
    }

    test::FakeApi api;
};

TEST_P(PageLayoutTest, StackedColumnsScrollAsOnePageAndWideOnesStandSideBySide)
{
    const auto& size = GetParam();
    open(size.width, size.height);
    *handles()->context->credential = core::SecretString("device-cred");
    {
        for (const auto& page : PAGES) {
            auto name = std::string(page.id) + "-" + std::to_string(size.width) + "x" + std::to_string(size.height);
            SCOPED_TRACE(name);
            ASSERT_TRUE(activate(std::string("win.nav-") + page.id));
            ASSERT_TRUE(run_until([&] { return answered(page); }, 15000));
            ASSERT_TRUE(laid_out());
            if (page.layout) {
                auto* root = page_root(page.id);
                ASSERT_TRUE(root);
                auto* layout = find_named(root, page.layout);
                auto* main = find_named(root, page.main);
                ASSERT_TRUE(layout && main);
                // The columns' box, inside the layout's own scrolled
                // window when its columns have scrolled windows.
                auto* columns = adw_breakpoint_bin_get_child(ADW_BREAKPOINT_BIN(layout));
                GtkScrolledWindow* scroller = nullptr;
                if (GTK_IS_SCROLLED_WINDOW(columns)) {
                    scroller = GTK_SCROLLED_WINDOW(columns);
                    columns = gtk_viewport_get_child(GTK_VIEWPORT(gtk_scrolled_window_get_child(scroller)));
                } else {
                    scroller = scrolled_ancestor(layout);
                }
                ASSERT_TRUE(scroller);
                auto* side = gtk_widget_get_last_child(columns);
                graphene_rect_t main_box {}, side_box {}, first_box {};
                ASSERT_TRUE(gtk_widget_compute_bounds(main, columns, &main_box));
                ASSERT_TRUE(gtk_widget_compute_bounds(side, columns, &side_box));
                ASSERT_TRUE(gtk_widget_compute_bounds(gtk_widget_get_first_child(columns), columns, &first_box));
                if (size.stacked) {
                    EXPECT_EQ(gtk_orientable_get_orientation(GTK_ORIENTABLE(columns)), GTK_ORIENTATION_VERTICAL);
                    // The whole list, then the side column after it.
                    EXPECT_TRUE(shows_all(main)) << gtk_widget_get_height(main) << " px high";
                    EXPECT_GE(side_box.origin.y + 1, main_box.origin.y + main_box.size.height);
                } else {
                    EXPECT_EQ(gtk_orientable_get_orientation(GTK_ORIENTABLE(columns)), GTK_ORIENTATION_HORIZONTAL);
                    EXPECT_GE(side_box.origin.x, main_box.origin.x + main_box.size.width);
                    EXPECT_FLOAT_EQ(side_box.origin.y, first_box.origin.y);
                    // Side by side, the page itself does not scroll.
                    EXPECT_LE(hidden(scroller), 1);
                }
            }
            EXPECT_FALSE(test::save_screenshot(GTK_WIDGET(window_), name).empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PageLayoutTest, ::testing::ValuesIn(SIZES));

} // namespace
} // namespace quendry::window::content
