#include "window_fixture.hpp"

#include "app/app_actions.hpp"
#include "core/resources.hpp"

#include <gdk/x11/gdkx.h>

namespace quendry::test {

void WindowTest::SetUp()
{
    static int counter = 0;
    // A fresh id each time: an application object that outlives its test
    // keeps its bus object path.
    std::string id = "health.quendry.WindowTest" + std::string(1, static_cast<char>('a' + counter / 26))
        + std::string(1, static_cast<char>('a' + counter % 26));
    ++counter;
    static bool registered = [] {
        core::register_resources();
        return true;
    }();
    (void)registered;
    app_ = app::build_application(id.c_str(), G_APPLICATION_NON_UNIQUE);
    // The real application's resource path, so its icons are found.
    g_application_set_resource_base_path(G_APPLICATION(app_.get()), "/health/quendry/Quendry");
    ASSERT_TRUE(g_application_register(G_APPLICATION(app_.get()), nullptr, nullptr));
    // Desktop animations and cursor blinking off, as a person may set them:
    // a frame clock that keeps painting starves the waits of a test on a
    // busy machine, and the blink timer of a text field firing after the
    // test moved focus between toplevels on a display without a window
    // manager logs a warning. A test about an animation turns animations
    // on and drives its clock.
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, "gtk-cursor-blink", FALSE, nullptr);
}

void WindowTest::TearDown()
{
    while (GList* windows = gtk_application_get_windows(GTK_APPLICATION(app_.get()))) {
        gtk_window_destroy(GTK_WINDOW(windows->data));
    }
    drain_pending();
    app_.reset();
}

GtkWindow* WindowTest::open(int width, int height)
{
    auto built = window::build_main_window(app_.get(), state_dir());
    window_ = GTK_WINDOW(built.get());
    show_at_size(window_, width, height);
    // The tray and the session watches start after the first frame; a test
    // starts from a window that has them.
    EXPECT_TRUE(run_until([&] { return *handles()->session_services_started; }, 10000));
    if (show_shell_after_restore_) {
        auto* stack = handles()->top_stack.get();
        EXPECT_TRUE(run_until([&] {
            const char* name = gtk_stack_get_visible_child_name(stack);
            return name && std::string_view(name) != "restoring";
        }));
        gtk_stack_set_visible_child_name(stack, "shell");
        // No keyring here, so the sign-in banner asks for Retry; the shell
        // tests look at the shell alone.
        if (auto* banner = find_first(GTK_WIDGET(window_), ADW_TYPE_BANNER)) {
            adw_banner_set_revealed(ADW_BANNER(banner), FALSE);
        }
        EXPECT_TRUE(wait_for_frame(GTK_WIDGET(window_)));
    }
    return window_;
}

void WindowTest::resize(int width, int height)
{
    resize_to(window_, width, height);
}

void WindowTest::shot(const char* name, GtkWidget* window) const
{
    if (!window) window = GTK_WIDGET(window_);
    EXPECT_TRUE(wait_for_frame(window)) << name;
    // A frame in the middle of a page change may draw nothing; the next
    // one does.
    EXPECT_TRUE(run_until([&] { return !save_screenshot(window, name).empty(); })) << name;
}

bool WindowTest::activate(std::string_view window_action)
{
    return gtk_widget_activate_action(GTK_WIDGET(window_), std::string(window_action).c_str(), nullptr);
}

void WindowTest::press(const char* keys)
{
    xdotool(std::string("key --clearmodifiers ") + keys);
}

void WindowTest::xdotool(const std::string& args)
{
    auto xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window_)));
    std::string id = std::to_string(xid);
    std::string focus = "xdotool windowfocus --sync " + id;
    std::string action = "xdotool " + args;
    for (const auto& command : {focus, action}) {
        int status = 0;
        ASSERT_TRUE(g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, &status, nullptr)) << command;
        ASSERT_EQ(status, 0) << command;
    }
    // The server has the keys xdotool sent; a round trip puts the events
    // they caused in this client's queue, and the frames after it have
    // handled them.
    gdk_display_sync(gtk_widget_get_display(GTK_WIDGET(window_)));
    EXPECT_TRUE(wait_for_frame(GTK_WIDGET(window_)));
}

std::string WindowTest::xid() const
{
    return std::to_string(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window_))));
}

AdwNavigationPage* WindowTest::page(std::string_view id) const
{
    return window::page_for_destination(*handles()->pages, id);
}

int WindowTest::selected_index(GtkListBox* list)
{
    GtkListBoxRow* row = gtk_list_box_get_selected_row(list);
    return row ? gtk_list_box_row_get_index(row) : -1;
}

void resize_to(GtkWindow* window, int width, int height)
{
    // The window's default size counts the frame that client-side
    // decorations add around the widget; sizes here are the widget's own.
    int frame_w = 0, frame_h = 0;
    if (gtk_widget_get_mapped(GTK_WIDGET(window))) {
        int default_w = 0, default_h = 0;
        gtk_window_get_default_size(window, &default_w, &default_h);
        frame_w = default_w - gtk_widget_get_width(GTK_WIDGET(window));
        frame_h = default_h - gtk_widget_get_height(GTK_WIDGET(window));
    }
    gtk_window_set_default_size(window, width + frame_w, height + frame_h);
    EXPECT_TRUE(run_until([&] {
        return gtk_widget_get_width(GTK_WIDGET(window)) == width && gtk_widget_get_height(GTK_WIDGET(window)) == height;
    })) << "size "
        << gtk_widget_get_width(GTK_WIDGET(window)) << "x" << gtk_widget_get_height(GTK_WIDGET(window));
    EXPECT_TRUE(wait_for_frame(GTK_WIDGET(window)));
}

void show_at_size(GtkWindow* window, int width, int height)
{
    gtk_window_set_default_size(window, width, height);
    gtk_window_present(window);
    EXPECT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); }));
    EXPECT_TRUE(wait_for_frame(GTK_WIDGET(window)));
    if (gtk_widget_get_width(GTK_WIDGET(window)) != width || gtk_widget_get_height(GTK_WIDGET(window)) != height) {
        resize_to(window, width, height);
    }
    EXPECT_TRUE(wait_for_frame(GTK_WIDGET(window)));
}

std::vector<GtkWidget*> find_all(GtkWidget* root, GType type)
{
    std::vector<GtkWidget*> found;
    if (G_TYPE_CHECK_INSTANCE_TYPE(root, type)) found.push_back(root);
    for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
        auto below = find_all(child, type);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

GtkWidget* find_first(GtkWidget* root, GType type)
{
    auto all = find_all(root, type);
    return all.empty() ? nullptr : all.front();
}

std::string visible(GtkStack* stack)
{
    const char* name = gtk_stack_get_visible_child_name(stack);
    return name ? name : "";
}

} // namespace quendry::test
