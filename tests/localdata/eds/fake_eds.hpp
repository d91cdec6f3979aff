// A stand-in for Evolution Data Server on a private bus, for what the real
// one cannot be made to do on purpose: hang, fail, list odd sources. It
// owns the versioned names on a thread of its own and answers from a script.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gio/gio.h>

namespace quendry::test {

enum class FakeCalendarAnswer {
    Objects, // OpenCalendar, Open and GetObjectList answer
    OpenCalendarError, // OpenCalendar answers with an error
    HangObjectList, // GetObjectList never answers
};

struct FakeCalendar {
    FakeCalendarAnswer answer = FakeCalendarAnswer::Objects;
    std::vector<std::string> objects;
};

struct FakeEdsScript {
    std::string sources_name = "org.gnome.evolution.dataserver.Sources5";
    std::string calendar_name = "org.gnome.evolution.dataserver.Calendar8";
    bool hang_managed_objects = false;
    // Managed objects as given: object path -> interface -> property -> string value.
    std::map<std::string, std::map<std::string, std::map<std::string, std::string>>> objects;
    // By source UID.
    std::map<std::string, FakeCalendar> calendars;
};

// A managed object for one source with the Source interface's UID and Data.
void add_source(FakeEdsScript& script, const std::string& uid, const std::string& key_file);

class FakeEds {
public:
    FakeEds(const std::string& bus_address, FakeEdsScript script);
    ~FakeEds();
    FakeEds(const FakeEds&) = delete;
    FakeEds& operator=(const FakeEds&) = delete;

    // Method names in the order they arrived.
    std::vector<std::string> calls() const;
    // Waits (up to a generous deadline) until a call of `method` has arrived.
    bool wait_for_call(const std::string& method) const;

    // Internal: called on the fake's thread.
    void handle(GDBusMethodInvocation* invocation);

private:
    void run(std::string address);

    FakeEdsScript script_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    std::vector<GDBusMethodInvocation*> held_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> calls_;
    bool ready_ = false;
    std::thread thread_;
};

} // namespace quendry::test
