// The chart area as a person and assistive technology meet it: a real
// window under Xvfb in the light and the high-contrast style.
#include "window/charts/mod.hpp"

#include "support/screenshot.hpp"
#include "support/temp_env.hpp"

#include <adwaita.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <format>
#include <vector>

using namespace quendry;
namespace gc = graphics::charts;
namespace charts = window::charts;
using core::gobj::Ref;

namespace {

// Marks an absent day in a series, kept short for the literal tables below.
constexpr auto NONE = std::nullopt;

// Registered as a global environment so GTK and libadwaita are set up once, before any test in
// this binary runs.
class ToolkitEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The test backend keeps the accessible properties readable; the
        // runner switches accessibility off otherwise.
        g_setenv("GTK_A11Y", "test", TRUE);
        // Without a display, the whole binary stops here instead of failing in each test.
        ASSERT_TRUE(gtk_init_check());
        adw_init();
    }
};
// gtest takes ownership of the environment; the pointer is kept only so the registration runs
// during static initialisation.
[[maybe_unused]] const auto* const toolkit = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

// Premultiplied pixels of a widget rendered on its own (transparent where
// nothing is painted), in the widget's coordinates.
class Image {
public:
    // Renders the widget at its current size into a snapshot, turns that into a texture with the
    // renderer of the widget's own native, and downloads the texture with a row stride of width ×
    // 4 bytes. If the snapshot yields no node, data_ stays empty.
    explicit Image(GtkWidget* widget)
    {
        width_ = gtk_widget_get_width(widget);
        height_ = gtk_widget_get_height(widget);
        auto paintable = Ref<GdkPaintable>::adopt(gtk_widget_paintable_new(widget));
        GtkSnapshot* snapshot = gtk_snapshot_new();
        gdk_paintable_snapshot(paintable.get(), snapshot, width_, height_);
        GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
        if (!node) return;
        graphene_rect_t bounds;
        graphene_rect_init(&bounds, 0, 0, float(width_), float(height_));
        auto* renderer = gtk_native_get_renderer(gtk_widget_get_native(widget));
        auto texture = Ref<GdkTexture>::adopt(gsk_renderer_render_texture(renderer, node, &bounds));
        gsk_render_node_unref(node);
        data_.resize(std::size_t(width_) * height_ * 4);
        // gdk_texture_download writes GDK_MEMORY_DEFAULT, which is premultiplied 32-bit ARGB in
        // native byte order; at() decodes it that way.
        gdk_texture_download(texture.get(), data_.data(), std::size_t(width_) * 4);
    }
    int width() const { return width_; }
    int height() const { return height_; }
    // Reads one pixel as a single word with alpha in the high byte, then red, green and blue. For
    // example, 0x80800000 gives red ≈ 0.5 and alpha ≈ 0.5. The channels stay premultiplied, and x
    // and y must lie inside the image.
    GdkRGBA at(int x, int y) const
    {
        std::uint32_t p;
        std::memcpy(&p, data_.data() + (std::size_t(y) * width_ + x) * 4, 4);
        return {(p >> 16 & 255) / 255.f, (p >> 8 & 255) / 255.f, (p & 255) / 255.f, (p >> 24) / 255.f};
    }

private:
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> data_;
};

// The fixture every screenshot shows: a gap, a comparison and a typical
// value, over fourteen days.
gc::ChartModel sleep_model()
{
    std::vector<std::string> days;
    for (int d = 1; d <= 14; ++d)
        days.push_back(std::format("2024-03-{:02}", d));
    // Days 5 and 6 (indices 4 and 5) have no value, and the comparison lacks index 7, so the
    // drawing crosses gaps in both series.
    return {
        .typical = 7.0,
        .name = "Sleep",
        .unit = "h",
        .days = days,
        .values = {6.5, 7.2, 7.8, 6.1, NONE, NONE, 5.6, 6.9, 8.1, 7.4, 7.0, 6.2, 7.7, 8.3},
        .comparison = gc::Series {7.1, 6.8, 7.0, 7.3, 7.5, 6.9, 6.7, NONE, 7.2, 7.0, 7.1, 6.8, 7.0, 7.2},
    };
}

bool has_property(const charts::ChartArea& area, GtkAccessibleProperty property, const std::string& value)
{
    // The check returns null on a match or an allocated message on a mismatch; it is freed at once
    // because only its nullness matters.
    char* mismatch = gtk_test_accessible_check_property(GTK_ACCESSIBLE(area.widget.get()), property, value.c_str());
    g_free(mismatch);
    return mismatch == nullptr;
}

// A window holding a compact chart in a row (as on a metric tile) and a full
// chart under it.
struct ChartWindow {
    GtkWidget* window = nullptr;
    charts::ChartArea compact = charts::new_chart_area(true);
    charts::ChartArea full = charts::new_chart_area(false);

    ChartWindow()
    {
        window = adw_window_new();
        // A height of -1 leaves the height to the content.
        gtk_window_set_default_size(GTK_WINDOW(window), 480, -1);
        auto* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
        gtk_widget_set_margin_top(box, 18);
        gtk_widget_set_margin_bottom(box, 18);
        gtk_widget_set_margin_start(box, 18);
        gtk_widget_set_margin_end(box, 18);

        auto* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
        auto* name = gtk_label_new("Sleep");
        gtk_widget_set_hexpand(name, TRUE);
        gtk_label_set_xalign(GTK_LABEL(name), 0);
        gtk_box_append(GTK_BOX(row), name);
        gtk_box_append(GTK_BOX(row), compact.widget.get());
        gtk_box_append(GTK_BOX(row), gtk_label_new("8.3 h"));
        gtk_box_append(GTK_BOX(box), row);

        auto* heading = gtk_label_new("Last two weeks");
        gtk_widget_add_css_class(heading, "heading");
        gtk_label_set_xalign(GTK_LABEL(heading), 0);
        gtk_box_append(GTK_BOX(box), heading);
        gtk_box_append(GTK_BOX(box), full.widget.get());

        adw_window_set_content(ADW_WINDOW(window), box);
        charts::show_model(compact, sleep_model());
        charts::show_model(full, sleep_model());
        gtk_window_present(GTK_WINDOW(window));
        // Waits until the full chart is mapped and one frame has been drawn, so its pixels can be
        // read right after construction.
        test::run_until([this] { return gtk_widget_get_mapped(full.widget.get()); });
        EXPECT_TRUE(test::wait_for_frame(window));
    }
    ~ChartWindow() { gtk_window_destroy(GTK_WINDOW(window)); }
};

// Writes the GNOME accessibility key, waits until the style manager reports the new value, then
// drains pending work so the change reaches the widgets.
void set_high_contrast(bool on)
{
    auto settings = Ref<GSettings>::adopt(g_settings_new("org.gnome.desktop.a11y.interface"));
    g_settings_set_boolean(settings.get(), "high-contrast", on);
    auto* manager = adw_style_manager_get_default();
    ASSERT_TRUE(test::run_until([&] { return bool(adw_style_manager_get_high_contrast(manager)) == on; }));
    test::drain_pending();
}

// The most opaque pixel of a column: where the values' line crosses it.
GdkRGBA strongest_ink(const Image& image, int x)
{
    // On a tie the topmost pixel wins; a column with no paint at all returns fully transparent
    // black.
    GdkRGBA best {0, 0, 0, 0};
    for (int y = 0; y < image.height(); ++y) {
        auto p = image.at(x, y);
        if (p.alpha > best.alpha) best = p;
    }
    return best;
}

using ChartAreaTest = test::IsolatedTest;

} // namespace

// The compact form is sized for a row and is centred without expanding; the full form expands
// horizontally and fills vertically. Both are images to assistive technology, carry only the
// accent class, and start with an empty cell.
TEST_F(ChartAreaTest, CompactAndFullForms)
{
    struct Case {
        bool compact;
        int width, height;
        bool hexpand;
        GtkAlign valign;
    } cases[] = {
        {true, 168, 24, false, GTK_ALIGN_CENTER},
        {false, 280, 120, true, GTK_ALIGN_FILL},
    };
    for (const auto& c : cases) {
        auto area = charts::new_chart_area(c.compact);
        auto* widget = area.widget.get();
        EXPECT_EQ(gtk_drawing_area_get_content_width(GTK_DRAWING_AREA(widget)), c.width);
        EXPECT_EQ(gtk_drawing_area_get_content_height(GTK_DRAWING_AREA(widget)), c.height);
        EXPECT_EQ(bool(gtk_widget_get_hexpand(widget)), c.hexpand);
        EXPECT_EQ(gtk_widget_get_valign(widget), c.valign);
        EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget)), GTK_ACCESSIBLE_ROLE_IMG);
        GStrv classes = gtk_widget_get_css_classes(widget);
        ASSERT_NE(classes, nullptr);
        EXPECT_STREQ(classes[0], "accent");
        EXPECT_EQ(classes[1], nullptr);
        g_strfreev(classes);
        EXPECT_FALSE(*area.cell);
    }
}

// The draw function holds its own share of the cell, so the cell lives exactly as long as the
// widget.
TEST_F(ChartAreaTest, DrawFunctionReleasesTheCellWithTheWidget)
{
    auto area = charts::new_chart_area(true);
    std::weak_ptr<charts::ModelCell> cell = area.cell;
    charts::show_model(area, {.name = "Steps", .values = {1.0, 2.0}});
    area.cell.reset();
    EXPECT_FALSE(cell.expired()); // the draw function still holds it
    // Dropping the last reference to the widget releases the draw function and, with it, the cell.
    area.widget.reset();
    EXPECT_TRUE(cell.expired());
}

TEST_F(ChartAreaTest, AccessibleTextsFollowTheModelAndSurviveClearing)
{
    auto area = charts::new_chart_area(false);
    auto copy = area; // copies share the model
    charts::show_model(area,
        {.typical = 6.0,
            .name = "Sleep",
            .unit = "h",
            .days = {"2024-03-01", "2024-03-14"},
            .values = {7.0, 7.25, NONE}});
    EXPECT_TRUE(has_property(area, GTK_ACCESSIBLE_PROPERTY_LABEL, "Sleep chart"));
    // The latest value is the last present one, 7.25, shown with one decimal as 7.3; the typical
    // value 6.0 shows as 6. The range runs from the first day to the last.
    EXPECT_TRUE(has_property(
        area, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, "Sleep over Mar 1 to Mar 14: latest 7.3 h, typical for you is 6 h"));
    ASSERT_TRUE(*copy.cell);
    EXPECT_EQ((*copy.cell)->name, "Sleep");

    // All absent: nothing measured, whatever the typical value.
    charts::show_model(area, {.typical = 6.0, .name = "Steps", .days = {"2024-03-05"}, .values = {NONE, NONE}});
    EXPECT_TRUE(has_property(area, GTK_ACCESSIBLE_PROPERTY_LABEL, "Steps chart"));
    // A single day is named alone, and no latest or typical value appears when every value is
    // absent.
    EXPECT_TRUE(has_property(area, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, "Steps over Mar 5: nothing measured yet"));

    // set_model takes the label and description as given, instead of deriving them from the model.
    charts::set_model(area, {.name = "Weekly exchange", .values = {3.0}}, {"Weekly exchange chart", "given text"});
    EXPECT_TRUE(has_property(area, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, "given text"));
    EXPECT_EQ((*area.cell)->name, "Weekly exchange");

    // Clearing through a copy empties the shared cell, yet the accessible texts keep what was last
    // set.
    charts::clear_model(copy);
    EXPECT_FALSE(*area.cell);
    EXPECT_TRUE(has_property(area, GTK_ACCESSIBLE_PROPERTY_LABEL, "Weekly exchange chart"));
    EXPECT_TRUE(has_property(area, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, "given text"));
}

TEST_F(ChartAreaTest, LightAndHighContrastScreenshots)
{
    adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_FORCE_LIGHT);
    set_high_contrast(false);
    ChartWindow w;
    // Fourteen points over the full width with 6 px padding.
    const int full_w = gtk_widget_get_width(w.full.widget.get());
    const int full_h = gtk_widget_get_height(w.full.widget.get());
    // Maps a point index to its x position. For a width of 444, index 8 gives 6 + 8 × 432 / 13 ≈
    // 271, and 4.5 falls midway between the two missing days.
    auto index_x = [&](double index) { return int(6 + index * (full_w - 12) / 13.0); };

    struct Style {
        const char* name;
        bool high_contrast;
    } styles[] = {{"charts-light", false}, {"charts-high-contrast", true}};
    for (const auto& style : styles) {
        set_high_contrast(style.high_contrast);
        // A style change shows at the next draw.
        gtk_widget_queue_draw(w.full.widget.get());
        gtk_widget_queue_draw(w.compact.widget.get());
        EXPECT_TRUE(test::wait_for_frame(w.window));
        ASSERT_FALSE(test::save_screenshot(w.window, style.name).empty()) << style.name;

        Image full(w.full.widget.get());
        ASSERT_EQ(full.height(), full_h);
        // Index 8 has both a value (8.1) and a comparison point, so its column has to contain the
        // strong line.
        auto ink = strongest_ink(full, index_x(8));
        EXPECT_GT(ink.alpha, 0.75) << style.name;
        if (style.high_contrast) {
            // Values in the text colour: near black.
            EXPECT_LT(ink.red + ink.green + ink.blue, 0.6) << style.name;
        } else {
            // Values in the accent colour: clearly blue.
            EXPECT_GT(ink.blue - ink.red, 0.3) << style.name;
        }
        // Filled under a value, nothing filled in the gap (indices 4 and 5);
        // the lowest rows are the padding.
        EXPECT_GT(full.at(index_x(8) + 3, full_h - 10).alpha, 0.1) << style.name;
        EXPECT_EQ(full.at(index_x(4.5), full_h - 10).alpha, 0) << style.name;
        // The bottom padding must stay empty across the whole width in both styles.
        for (int x = 0; x < full_w; ++x)
            EXPECT_EQ(full.at(x, full_h - 3).alpha, 0) << style.name << " " << x;

        Image compact(w.compact.widget.get());
        // The compact chart is only required to show some ink in column 40, a weaker test than for
        // the full chart.
        EXPECT_GT(strongest_ink(compact, 40).alpha, 0.3) << style.name;
    }
    // Restores the default so that later tests start without high contrast.
    set_high_contrast(false);
}

TEST_F(ChartAreaTest, ClearedAreaDrawsNothing)
{
    adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_FORCE_LIGHT);
    set_high_contrast(false);
    ChartWindow w;
    Image before(w.full.widget.get());
    // Column 100 of the full chart has near-opaque ink while a model is shown.
    EXPECT_GT(strongest_ink(before, 100).alpha, 0.9);

    // Clearing the model triggers a redraw; after the next frame, every pixel has to be
    // transparent.
    charts::clear_model(w.full);
    EXPECT_TRUE(test::wait_for_frame(w.window));
    Image after(w.full.widget.get());
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            ASSERT_EQ(after.at(x, y).alpha, 0) << x << "," << y;
}
