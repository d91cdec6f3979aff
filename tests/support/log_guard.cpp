// Linked whole into every test program: a warning or critical that GLib,
// GTK or any library logs fails the test that was running, naming the
// domain and the message. Such a line always means a fault (a freed widget,
// a wrong type, a missing property), even when the assertions still hold.
#include "support/log_guard.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex tolerated_mutex;
std::vector<std::string> tolerated;

bool is_tolerated(const std::string& message)
{
    std::lock_guard lock(tolerated_mutex);
    return std::ranges::any_of(tolerated, [&](const auto& text) { return message.find(text) != std::string::npos; });
}

std::string field(const GLogField* fields, gsize count, const char* key)
{
    for (gsize i = 0; i < count; ++i) {
        if (g_strcmp0(fields[i].key, key) != 0 || !fields[i].value) continue;
        auto* text = static_cast<const char*>(fields[i].value);
        return fields[i].length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(fields[i].length));
    }
    return {};
}

GLogWriterOutput fail_on_warnings(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data)
{
    const bool tolerable = (level & G_LOG_LEVEL_WARNING) && is_tolerated(field(fields, count, "MESSAGE"));
    if ((level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) && !tolerable) {
        auto domain = field(fields, count, "GLIB_DOMAIN");
        ADD_FAILURE() << (level & G_LOG_LEVEL_WARNING ? "warning" : "critical") << " logged by "
                      << (domain.empty() ? std::string("the program") : domain) << ": "
                      << field(fields, count, "MESSAGE");
    }
    return g_log_writer_default(level, fields, count, data);
}

[[maybe_unused]] const bool installed = [] {
    g_log_set_writer_func(fail_on_warnings, nullptr, nullptr);
    return true;
}();

} // namespace

namespace quendry::test {

ToleratedWarning::ToleratedWarning(std::string text)
    : text_(std::move(text))
{
    std::lock_guard lock(tolerated_mutex);
    tolerated.push_back(text_);
}

ToleratedWarning::~ToleratedWarning()
{
    std::lock_guard lock(tolerated_mutex);
    if (auto it = std::ranges::find(tolerated, text_); it != tolerated.end()) tolerated.erase(it);
}

} // namespace quendry::test
