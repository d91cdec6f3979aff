// For the first-frame benchmark, which times whole programs from their
// start: the window says "first-frame" on standard output when it has
// painted once, and the program quits. Header-only, so the benchmark's bare
// yardstick program reports in the same way without linking the app.
#pragma once

#include <gtk/gtk.h>

#include <cstdio>

namespace quendry::app {

inline void report_first_frame(GtkWindow* window)
{
    g_signal_connect(window, "map", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
        g_signal_connect(gtk_widget_get_frame_clock(widget), "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer) {
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
            g_application_quit(g_application_get_default());
        }),
            nullptr);
    }),
        nullptr);
}

} // namespace quendry::app
