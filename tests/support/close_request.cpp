#include "support/close_request.hpp"

#include <X11/Xlib.h>

namespace quendry::test {

bool ask_to_close(const std::string& window_id)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window_id);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    return true;
}

} // namespace quendry::test
