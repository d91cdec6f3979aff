// Asks for the restart as the Restart button does, then runs the relaunch
// that follows the main loop: it prints its pid first, so the test can see
// that the program it becomes keeps it.
#include "app/update/relaunch.hpp"

#include <unistd.h>

#include <cstdio>

int main()
{
    std::printf("%d", static_cast<int>(::getpid()));
    std::fflush(stdout);
    quendry::app::update::request_restart();
    quendry::app::update::relaunch_if_requested();
    return 3;
}
