#include "core/thread_name.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quendry::core {

namespace {
// The kernel's own thread name is inherited from the creating thread, so it
// cannot tell an unnamed worker from the main thread; keep our own.
thread_local std::string t_name;
} // namespace

void set_thread_name(std::string_view name)
{
    t_name.assign(name);
    std::string kernel_name(name.substr(0, 15));
    pthread_setname_np(pthread_self(), kernel_name.c_str());
}

std::string current_thread_name()
{
    if (!t_name.empty()) return t_name;
    if (static_cast<pid_t>(syscall(SYS_gettid)) == getpid()) return "main";
    return "unnamed";
}

} // namespace quendry::core
