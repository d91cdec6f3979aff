// Every warning or critical logged while a test runs fails it (see
// log_guard.cpp). A test that meets a library's own known noise lets that one
// warning through, for as short a time as it can.
#pragma once

#include <string>

namespace quendry::test {

// While alive, a warning (never a critical) whose message contains `text`
// does not fail the test.
class ToleratedWarning {
public:
    explicit ToleratedWarning(std::string text);
    ~ToleratedWarning();
    ToleratedWarning(const ToleratedWarning&) = delete;
    ToleratedWarning& operator=(const ToleratedWarning&) = delete;

private:
    std::string text_;
};

} // namespace quendry::test
