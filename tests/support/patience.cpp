#include "support/patience.hpp"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace quendry::test {

std::chrono::milliseconds patience(std::chrono::milliseconds base)
{
    double factor = 1;
    if (const char* text = std::getenv("QUENDRY_TIMEOUT_MULTIPLIER"))
        std::from_chars(text, text + std::strlen(text), factor);
    // A factor below one would only make waits flakier.
    if (!(factor >= 1)) factor = 1;
    return std::chrono::milliseconds(static_cast<long long>(static_cast<double>(base.count()) * factor));
}

} // namespace quendry::test
