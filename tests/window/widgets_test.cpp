/*
 * Exercises the window's widget kit in isolation: each KitTest builds one widget tree, shows it in
 * a bare window at an exact widget size through the shared fixture helpers, and checks labels,
 * visibility, breakpoints and accessible properties. The last test instead uses the full
 * main-window fixture to check the order of steps in the prompt action. The size checks rely on
 * show_at_size and resize_to waiting until the widget reaches the requested size. TearDown
 * destroys the window and drains pending work, so nothing queued by one test runs during the next.
 * The accessible assertions depend on the GTK_A11Y setting, which is made during static
 * initialisation, before any test starts.
 */
#include "window_fixture.hpp"

#include "window/canvas.hpp"
#include "window/content.hpp"
#include "window/prompts.hpp"
#include "window/sidebar/badge.hpp"
#include "window/ui_glue/alerts.hpp"
#include "window/ui_glue/kit.hpp"
#include "window/ui_glue/rows.hpp"
#include "window/ui_glue/widgets.hpp"

#include <gtk/gtk.h>

using namespace quendry;
using core::gobj::Ref;

namespace {

// The accessible checks need a real accessibility context; the isolated
// runner turns accessibility off for every other test.
const bool a11y_for_tests = [] { return setenv("GTK_A11Y", "test", 1) == 0; }();

// A plain window with one child, for the widget kit on its own.
class KitTest : public test::IsolatedTest {
protected:
    // Initialises libadwaita at most once per process; the flag is static, so later tests in the
    // same process skip the call.
    void SetUp() override
    {
        static bool initialised = false;
        if (!initialised) adw_init();
        initialised = true;
    }
    // Destroys the window that show created, if there is one, then drains pending work so that
    // idle callbacks and frames queued for it run now. Tests that never call show leave window_
    // null, and only the drain runs.
    void TearDown() override
    {
        if (window_) gtk_window_destroy(window_);
        test::drain_pending();
    }
    // Puts child in as the window's content and shows it so that the widget, not counting the
    // decoration frame, is width by height. window_ then points at this window, and TearDown
    // destroys it.
    GtkWindow* show(GtkWidget* child, int width, int height)
    {
        window_ = GTK_WINDOW(adw_window_new());
        adw_window_set_content(ADW_WINDOW(window_), child);
        test::show_at_size(window_, width, height);
        return window_;
    }
    // Changes only the width and keeps the window widget's current height, so a breakpoint test
    // crosses one threshold at a time.
    void resize(int width) { test::resize_to(window_, width, gtk_widget_get_height(GTK_WIDGET(window_))); }
    GtkWindow* window_ = nullptr;
};

// Returns true when some mapped label under root shows exactly text. Unmapped labels are skipped,
// so text in a part that is not on screen does not count. gtk_label_get_text returns the text with
// any markup removed, so a title parsed as markup would not match its literal string.
bool shows_label(GtkWidget* root, std::string_view text)
{
    for (auto* widget : test::find_all(root, GTK_TYPE_LABEL)) {
        if (gtk_widget_get_mapped(widget) && text == gtk_label_get_text(GTK_LABEL(widget))) return true;
    }
    return false;
}

} // namespace

// Every title, subtitle and heading here contains markup characters, and the test passes only if
// each is shown exactly as written. The row and label helpers must therefore treat their text as
// plain text and never parse it as Pango markup.
TEST_F(KitTest, RowTitlesAreNeverMarkup)
{
    auto* list = window::ui_glue::boxed_list();
    gtk_list_box_append(list, GTK_WIDGET(window::ui_glue::title_row("<b>&")));
    gtk_list_box_append(list, GTK_WIDGET(window::ui_glue::title_subtitle_row("Tom & Jerry", "<i>a < b</i>")));
    gtk_list_box_append(list, GTK_WIDGET(window::ui_glue::go_next_row("R&D <team>")));
    auto* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(window::ui_glue::heading_label("Heading & <more>")));
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(list));
    // Sets both side margins to 24 by choosing the setter on each pass: 0 picks margin-start and 1
    // picks margin-end.
    for (int side : {0, 1})
        (side ? gtk_widget_set_margin_end : gtk_widget_set_margin_start)(box, 24);
    gtk_widget_set_margin_top(box, 24);
    show(box, 480, 300);
    for (auto text : {"<b>&", "Tom & Jerry", "<i>a < b</i>", "R&D <team>", "Heading & <more>"}) {
        EXPECT_TRUE(shows_label(GTK_WIDGET(window_), text)) << text;
    }
    EXPECT_TRUE(gtk_widget_has_css_class(GTK_WIDGET(list), "boxed-list"));
    // A non-empty path from save_screenshot means a shot was saved; an empty one is a failure.
    EXPECT_FALSE(test::save_screenshot(GTK_WIDGET(window_), "rows-literal-markup").empty());
}

// Checks the attention badge alone first and then attached to a row. A positive count shows the
// label with the number, and zero hides it. Once the badge is attached, both the row's accessible
// description and the label's accessible name carry the count sentence, and the description is
// removed again when the count returns to zero.
TEST_F(KitTest, AttentionBadgeShowsCountsAndDescribesItsRow)
{
    auto badge = window::sidebar::new_attention_badge();
    window::sidebar::set_attention_badge(badge, 2);
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(badge.label.get())));
    window::sidebar::set_attention_badge(badge, 0);
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(badge.label.get())));

    auto* row = window::ui_glue::title_row("Sources");
    // Sinks the floating row so that the test owns a reference and the row stays alive through the
    // checks without a parent.
    auto held = Ref<AdwActionRow>::sink(row);
    window::sidebar::attach_attention_badge(badge, row);
    window::sidebar::set_attention_badge(badge, 3);
    EXPECT_STREQ(gtk_label_get_text(badge.label.get()), "3");
    // gtk_test_accessible_check_property returns null when the property has the expected value,
    // and an allocated message otherwise.
    EXPECT_EQ(gtk_test_accessible_check_property(
                  GTK_ACCESSIBLE(row), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, "3 sources need attention"),
        nullptr);
    EXPECT_EQ(gtk_test_accessible_check_property(
                  GTK_ACCESSIBLE(badge.label.get()), GTK_ACCESSIBLE_PROPERTY_LABEL, "3 sources need attention"),
        nullptr);
    window::sidebar::set_attention_badge(badge, 0);
    EXPECT_FALSE(gtk_test_accessible_has_property(GTK_ACCESSIBLE(row), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION));
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(badge.label.get())));
    // A count of 1 takes the singular form, compared with the plural used for 3 above.
    EXPECT_EQ(window::sidebar::attention_count_text(1), "1 source needs attention");
}

// The canvas page shows its inline view switcher while the window is 701 pixels wide. At 700 it
// hides that switcher and reveals the bottom switcher bar instead, so 700 is the widest width on
// the narrow side.
TEST_F(KitTest, CanvasSwitcherMovesToTheBottomAtSevenHundredPixels)
{
    // Three entries, each with an id, a title, a child page and an icon name. The first id is
    // expected to be the stack's visible child after the resize.
    window::canvas::CanvasEntry entries[] = {
        {"overview", "Overview", adw_status_page_new(), "view-grid-symbolic"},
        {"accounts", "Accounts", adw_status_page_new(), "x-office-spreadsheet-symbolic"},
        {"spending", "Spending", adw_status_page_new(), "mark-location-symbolic"},
    };
    adw_status_page_set_title(ADW_STATUS_PAGE(entries[0].child), "Overview");
    auto page = window::canvas::build_destination_page(
        "Money", entries, GTK_WIDGET(window::ui_glue::refresh_button("win.refresh-money")));
    auto* view = adw_navigation_view_new();
    adw_navigation_view_add(ADW_NAVIGATION_VIEW(view), page.page);
    show(view, 701, 500);
    auto* switcher = test::find_first(GTK_WIDGET(window_), ADW_TYPE_VIEW_SWITCHER);
    auto* bar = ADW_VIEW_SWITCHER_BAR(test::find_first(GTK_WIDGET(window_), ADW_TYPE_VIEW_SWITCHER_BAR));
    // Both widgets must exist before their states are compared; the assertion stops the test here
    // instead of letting it use a null pointer.
    ASSERT_TRUE(switcher && bar);
    EXPECT_TRUE(gtk_widget_get_visible(switcher));
    EXPECT_FALSE(adw_view_switcher_bar_get_reveal(bar));
    // The return value is ignored here; only the shot taken at 700 pixels is checked.
    test::save_screenshot(GTK_WIDGET(window_), "canvas-701");

    resize(700);
    EXPECT_FALSE(gtk_widget_get_visible(switcher));
    EXPECT_TRUE(adw_view_switcher_bar_get_reveal(bar));
    EXPECT_STREQ(adw_view_stack_get_visible_child_name(page.stack), "overview");
    EXPECT_FALSE(test::save_screenshot(GTK_WIDGET(window_), "canvas-700").empty());
}

// canvas_table_valid accepts up to five entries and rejects a sixth entry, or any repeated id even
// when its title differs. No widgets are needed for these checks, so every child is null.
TEST(Canvas, TableHoldsAtMostFiveUniqueNames)
{
    using window::canvas::CanvasEntry;
    const CanvasEntry five[]
        = {{"a", "A", nullptr}, {"b", "B", nullptr}, {"c", "C", nullptr}, {"d", "D", nullptr}, {"e", "E", nullptr}};
    const CanvasEntry six[] = {{"a", "A", nullptr}, {"b", "B", nullptr}, {"c", "C", nullptr}, {"d", "D", nullptr},
        {"e", "E", nullptr}, {"f", "F", nullptr}};
    const CanvasEntry repeated[] = {{"a", "A", nullptr}, {"a", "Again", nullptr}};
    EXPECT_TRUE(window::canvas::canvas_table_valid(five));
    EXPECT_FALSE(window::canvas::canvas_table_valid(six));
    EXPECT_FALSE(window::canvas::canvas_table_valid(repeated));
}

TEST_F(KitTest, MainMenuEndsWithQuitAndNeverListsRefresh)
{
    // Adopts the model returned by main_menu_model, so the test releases it when model goes out of
    // scope.
    auto model = Ref<GMenuModel>::adopt(window::canvas::main_menu_model());
    std::vector<std::vector<std::string>> sections;
    // Walks the top level of the model as a list of sections, reads each item's label, and
    // compares the whole structure at once. An added item, a reordering or a refresh entry
    // therefore fails the test.
    for (int s = 0; s < g_menu_model_get_n_items(model.get()); ++s) {
        // g_menu_model_get_item_link returns a new reference, which is adopted here; each
        // top-level item is expected to link to a section.
        auto section = Ref<GMenuModel>::adopt(g_menu_model_get_item_link(model.get(), s, G_MENU_LINK_SECTION));
        std::vector<std::string> labels;
        for (int i = 0; i < g_menu_model_get_n_items(section.get()); ++i) {
            char* label = nullptr;
            // The "s" format copies the label into a new string, which is stored and then freed.
            g_menu_model_get_item_attribute(section.get(), i, G_MENU_ATTRIBUTE_LABEL, "s", &label);
            labels.emplace_back(label);
            g_free(label);
        }
        sections.push_back(labels);
    }
    EXPECT_EQ(sections,
        (std::vector<std::vector<std::string>> {
            {"Sync all sources", "Full screen"}, {"About Quendry", "Keyboard Shortcuts"}, {"Sign out"}, {"Quit"}}));
}

// Opens the main menu for real and checks that every entry with text has that text as its
// accessible label. Six such entries are expected.
TEST_F(KitTest, EveryMainMenuEntryHasItsTextAsAccessibleName)
{
    auto* button = window::canvas::main_menu_button();
    show(GTK_WIDGET(button), 400, 300);
    EXPECT_EQ(gtk_menu_button_get_popover(button), nullptr) << "made when the menu first opens";
    gtk_menu_button_popup(button);
    auto* popover = GTK_WIDGET(gtk_menu_button_get_popover(button));
    ASSERT_NE(popover, nullptr);
    // GtkModelButton is not public API, so its type is looked up by name. The assertion requires
    // the type to be registered by this point.
    const GType entry_type = g_type_from_name("GtkModelButton");
    ASSERT_NE(entry_type, G_TYPE_INVALID);
    int entries = 0;
    for (auto* entry : test::find_all(popover, entry_type)) {
        char* text = nullptr;
        g_object_get(entry, "text", &text, nullptr);
        std::string label = text ? text : "";
        g_free(text);
        // Model buttons without text are skipped and are not counted.
        if (label.empty()) continue;
        ++entries;
        char* failure
            = gtk_test_accessible_check_property(GTK_ACCESSIBLE(entry), GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str());
        EXPECT_EQ(failure, nullptr) << label << ": " << (failure ? failure : "");
        g_free(failure);
    }
    // Six labelled entries, the same number as the items in the menu model checked above.
    EXPECT_EQ(entries, 6);
}

// An 800-character word with no break points must wrap instead of widening the window. The box's
// horizontal minimum must stay under 100 pixels, and the window must be no wider than the 400
// pixels asked for.
TEST_F(KitTest, ALongUnbrokenTokenWrapsInsideTheWindowsWidth)
{
    const std::string token(800, 'x');
    auto* box = GTK_WIDGET(window::ui_glue::vertical_box(6));
    auto* body = window::ui_glue::styled_label(token, {});
    auto* caption = window::ui_glue::caption_label("Reached " + token);
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(body));
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(caption));
    // Tall enough for the wrapped lines; the width is what is checked.
    show(box, 400, 760);
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    int minimum = 0;
    // Measures with no height constraint (-1); only the minimum is needed, so the other outputs
    // are null.
    gtk_widget_measure(box, GTK_ORIENTATION_HORIZONTAL, -1, &minimum, nullptr, nullptr, nullptr);
    EXPECT_LT(minimum, 100) << "one word must not set the width";
    EXPECT_LE(gtk_widget_get_width(GTK_WIDGET(window_)), 400);
}

// The two-column layout is horizontal at 864 pixels and vertical at 863, so 863 is the widest
// width at which the columns stack.
TEST_F(KitTest, TwoColumnsStackAtEightHundredSixtyThreePixels)
{
    auto* main = adw_status_page_new();
    adw_status_page_set_title(ADW_STATUS_PAGE(main), "Main");
    auto* side = adw_status_page_new();
    adw_status_page_set_title(ADW_STATUS_PAGE(side), "Side");
    auto* layout = window::content::two_column_layout(main, side);
    show(layout, 864, 500);
    // The orientable being checked is main's direct parent.
    auto* box = GTK_ORIENTABLE(gtk_widget_get_parent(main));
    EXPECT_EQ(gtk_orientable_get_orientation(box), GTK_ORIENTATION_HORIZONTAL);
    resize(863);
    EXPECT_EQ(gtk_orientable_get_orientation(box), GTK_ORIENTATION_VERTICAL);
}

// Checks the prompt section step by step. It starts hidden and then shows one button per prompt,
// each with the ask.prompt action and its text shown literally. Setting the same prompts again
// keeps the existing buttons, and an empty list hides the section and removes its buttons.
TEST_F(KitTest, PromptBlockRebuildsOnlyOnChangeAndHidesWhenEmpty)
{
    auto section = window::prompts::build_section();
    auto held = Ref<GtkBox>::sink(section.section);
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(section.section)));
    // from_str is expected to accept both strings, because each result is dereferenced without a
    // check.
    std::vector prompts {*page::common::from_str("What & <why>?"), *page::common::from_str("Where?")};
    window::prompts::set_prompts(section, prompts);
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(section.section)));
    GtkWidget* first = gtk_widget_get_first_child(GTK_WIDGET(section.prompts_box));
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(gtk_actionable_get_action_name(GTK_ACTIONABLE(first)), "ask.prompt");
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(gtk_button_get_child(GTK_BUTTON(first)))), "What & <why>?");
    // The same list again: the first child must be the very same widget, which shows that nothing
    // was rebuilt.
    window::prompts::set_prompts(section, prompts);
    EXPECT_EQ(gtk_widget_get_first_child(GTK_WIDGET(section.prompts_box)), first);
    window::prompts::set_prompts(section, {});
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(section.section)));
    EXPECT_EQ(gtk_widget_get_first_child(GTK_WIDGET(section.prompts_box)), nullptr);
}

// Pushing a page that is already on top leaves the navigation stack at two pages, root and detail,
// instead of three.
TEST_F(KitTest, PushDetailPageLeavesAVisiblePageAlone)
{
    auto* view = ADW_NAVIGATION_VIEW(adw_navigation_view_new());
    auto held = Ref<AdwNavigationView>::sink(view);
    adw_navigation_view_add(view, adw_navigation_page_new(gtk_label_new("root"), "Root"));
    auto* detail = adw_navigation_page_new_with_tag(gtk_label_new("detail"), "Detail", "detail");
    window::ui_glue::push_detail_page(view, detail);
    window::ui_glue::push_detail_page(view, detail);
    // adw_navigation_view_get_navigation_stack returns a new reference to a list model, which is
    // adopted here.
    auto stack = Ref<GListModel>::adopt(adw_navigation_view_get_navigation_stack(view));
    EXPECT_EQ(g_list_model_get_n_items(stack.get()), 2u);
}

// Setting a default response and then clearing it with nullopt must leave either no default or a
// name the dialog has no response for. The body must be kept exactly as given.
TEST_F(KitTest, AlertWithoutDefaultResponse)
{
    auto dialog = Ref<AdwAlertDialog>::sink(window::ui_glue::alert_dialog("Close Quendry?", "Body & more"));
    window::ui_glue::alert_add_response(dialog.get(), "cancel", "Cancel");
    window::ui_glue::alert_set_default_response(dialog.get(), "cancel");
    window::ui_glue::alert_set_default_response(dialog.get(), std::nullopt);
    const char* left = adw_alert_dialog_get_default_response(dialog.get());
    EXPECT_TRUE(left == nullptr || !adw_alert_dialog_has_response(dialog.get(), left));
    EXPECT_STREQ(adw_alert_dialog_get_body(dialog.get()), "Body & more");
}

// widget_first_child of an empty box is empty, widget_set_tooltip with nullopt clears an existing
// tooltip, and lookup_action for an unknown name is empty. Each result is tested as a boolean.
TEST_F(KitTest, ToolkitWrappersForMissingThings)
{
    auto box = Ref<GtkWidget>::sink(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
    EXPECT_FALSE(window::ui_glue::widget_first_child(box.get()));
    gtk_widget_set_tooltip_text(box.get(), "tip");
    window::ui_glue::widget_set_tooltip(box.get(), std::nullopt);
    EXPECT_EQ(gtk_widget_get_tooltip_text(box.get()), nullptr);
    auto group = Ref<GSimpleActionGroup>::adopt(g_simple_action_group_new());
    EXPECT_FALSE(window::ui_glue::lookup_action(G_ACTION_MAP(group.get()), "missing"));
}

using PromptWindowTest = test::WindowTest;

// Uses the full main window. A prompt of 401 characters is refused without changing the page or
// calling restore. A prompt of exactly 400 characters switches to chat before restore runs with
// the text, so 400 is the longest length accepted.
TEST_F(PromptWindowTest, AskPromptOpensAskBeforeFillingTheComposer)
{
    open();
    std::vector<std::string> steps;
    // Records only the length of the text it receives, as in "restore:400".
    auto restore = [&](std::string text) { steps.push_back("restore:" + std::to_string(text.size())); };
    std::string too_long(401, 'x');
    window::prompts::on_prompt_action(window_, g_variant_new_string(too_long.c_str()), restore);
    EXPECT_EQ(*handles()->current, "today");
    EXPECT_TRUE(steps.empty());

    std::string longest(400, 'x');
    // Records the current page at the moment the callback runs, which shows that the page switch
    // happened before the composer was filled.
    auto check_order = [&](std::string text) {
        steps.push_back("current:" + *handles()->current);
        restore(std::move(text));
    };
    // The parameter is sunk so that the test owns a reference and releases it after the call,
    // unlike the floating variant passed above.
    GVariant* parameter = g_variant_ref_sink(g_variant_new_string(longest.c_str()));
    window::prompts::on_prompt_action(window_, parameter, check_order);
    g_variant_unref(parameter);
    EXPECT_EQ(steps, (std::vector<std::string> {"current:chat", "restore:400"}));
    // A null parameter does nothing and adds no steps.
    window::prompts::on_prompt_action(window_, nullptr, restore);
    EXPECT_EQ(steps.size(), 2u);
}
