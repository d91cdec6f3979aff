// A registered application per test and helpers to drive the real window
// under the test's own Xvfb display.
#pragma once

#include "app/application.hpp"
#include "core/gobj.hpp"
#include "support/screenshot.hpp"
#include "support/temp_env.hpp"
#include "window/mod.hpp"

#include <adwaita.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quendry::test {

class WindowTest : public IsolatedTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path state_dir() const { return env.state_home() / "quendry"; }
    // Builds the main window at the given size and waits until it is shown.
    GtkWindow* open(int width = 1024, int height = 600);
    void resize(int width, int height);
    bool activate(std::string_view window_action);
    // Presses keys through the X server (xdotool), as a person would.
    void press(const char* keys);
    // Any xdotool command, after focusing the window.
    void xdotool(const std::string& args);
    std::string xid() const;
    // Saves a screenshot of `window` (the main window when null) once it
    // has drawn what changed before the call.
    void shot(const char* name, GtkWidget* window = nullptr) const;

    std::shared_ptr<window::WindowHandles> handles() const { return window::handles_of(window_); }
    AdwNavigationPage* page(std::string_view id) const;
    // The selected row's index in a list, or -1.
    static int selected_index(GtkListBox* list);

    // The shell tests look at the signed-in shell: once the sign-in restore
    // has settled (nobody is signed in here) the shell is shown. Sign-in
    // tests turn this off to see what a person sees.
    bool show_shell_after_restore_ = true;

    core::gobj::Ref<AdwApplication> app_;
    GtkWindow* window_ = nullptr;
};

// Shows a window whose widget (not counting the decoration frame) has the
// given size, or changes its size.
void show_at_size(GtkWindow* window, int width, int height);
void resize_to(GtkWindow* window, int width, int height);

// Every descendant of `root` (itself included) of the given type.
std::vector<GtkWidget*> find_all(GtkWidget* root, GType type);
GtkWidget* find_first(GtkWidget* root, GType type);

// The name of a stack's visible child, or "" when it has none.
std::string visible(GtkStack* stack);

} // namespace quendry::test
