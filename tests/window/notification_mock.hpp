// python-dbusmock's notification daemon on the test's session bus, and what
// it was asked.
#pragma once

#include "core/gobj.hpp"

#include <gio/gio.h>

#include <string>
#include <vector>

namespace quendry::test {

class NotificationMock {
public:
    NotificationMock() = default;
    NotificationMock(const NotificationMock&) = delete;
    NotificationMock& operator=(const NotificationMock&) = delete;
    ~NotificationMock() { stop_mock(); }

    // Returns once the server owns its name.
    void start_mock();
    void stop_mock();
    bool name_owned();

    // The arguments of every call of `method` the server received; the
    // caller unrefs them.
    std::vector<GVariant*> calls(const char* method);
    static std::string arg_string(GVariant* args, gsize index);
    static guint32 arg_uint(GVariant* args, gsize index);

    GPid mock_ = 0;
    core::gobj::Ref<GDBusConnection> bus_;
};

} // namespace quendry::test
