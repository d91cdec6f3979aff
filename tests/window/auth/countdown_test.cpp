// The step countdown with a ticker the test drives: no real seconds pass.
#include "window/auth/countdown.hpp"

#include "support/temp_env.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace quendry;
namespace auth = quendry::window::auth;

namespace {

// Hands out sources that never fire by themselves; tick() runs the newest
// callback once and ends its source when it asks to stop.
struct ManualTicker {
    std::vector<std::pair<GSource*, std::function<bool()>>> timers;
    std::vector<guint> intervals;

    ~ManualTicker()
    {
        for (auto& [source, callback] : timers)
            g_source_unref(source);
    }

    auth::Ticker ticker()
    {
        return [this](guint interval, std::function<bool()> tick) {
            GSource* source = g_timeout_source_new(G_MAXUINT);
            g_source_attach(source, nullptr);
            timers.emplace_back(g_source_ref(source), std::move(tick));
            intervals.push_back(interval);
            return core::gobj::SourceId(source);
        };
    }
    void tick()
    {
        auto& [source, callback] = timers.back();
        if (g_source_is_destroyed(source)) return;
        if (!callback()) g_source_destroy(source);
    }
};

class CountdownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gtk_init();
        button = core::gobj::Ref<GtkButton>::sink(GTK_BUTTON(gtk_button_new_with_label("Resend code")));
    }
    std::string label() const { return gtk_button_get_label(button.get()); }
    bool sensitive() const { return gtk_widget_get_sensitive(GTK_WIDGET(button.get())); }

    core::gobj::Ref<GtkButton> button;
    auth::CountdownCell cell = std::make_shared<core::gobj::SourceId>();
    ManualTicker manual;
};

TEST_F(CountdownTest, CountsDownEachSecondAndEndsWithThePlainLabel)
{
    auth::start_countdown(button.get(), cell, "Resend code", 3, manual.ticker());
    EXPECT_EQ(manual.intervals, std::vector<guint> {1000});
    EXPECT_EQ(label(), "Resend code (3s)");
    EXPECT_FALSE(sensitive());
    manual.tick();
    EXPECT_EQ(label(), "Resend code (2s)");
    manual.tick();
    EXPECT_EQ(label(), "Resend code (1s)");
    EXPECT_FALSE(sensitive());
    manual.tick();
    EXPECT_EQ(label(), "Resend code");
    EXPECT_TRUE(sensitive());
    EXPECT_FALSE(static_cast<bool>(*cell));
}

TEST_F(CountdownTest, ZeroLeavesTheButtonUsableWithoutATimer)
{
    gtk_widget_set_sensitive(GTK_WIDGET(button.get()), FALSE);
    auth::start_countdown(button.get(), cell, "Send code", 0, manual.ticker());
    EXPECT_EQ(label(), "Send code");
    EXPECT_TRUE(sensitive());
    EXPECT_TRUE(manual.timers.empty());
}

TEST_F(CountdownTest, RestartingReplacesTheRunningTimer)
{
    auth::start_countdown(button.get(), cell, "Resend code", 30, manual.ticker());
    GSource* first = manual.timers.front().first;
    auth::start_countdown(button.get(), cell, "Resend code", 45, manual.ticker());
    EXPECT_TRUE(g_source_is_destroyed(first));
    EXPECT_EQ(label(), "Resend code (45s)");
    auth::reset_countdown(button.get(), cell, "Resend code");
    EXPECT_EQ(label(), "Resend code");
    EXPECT_TRUE(sensitive());
    EXPECT_FALSE(static_cast<bool>(*cell));
}

} // namespace
