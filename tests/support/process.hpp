#pragma once

#include <string>
#include <vector>

namespace quendry::test {

struct ProcessResult {
    int exit_status = -1; // -1 when it did not exit normally
    int term_signal = 0;
    std::string out;
    std::string err;
};

// Runs a program to its end with the given standard input.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input = {});

// The built quendry executable (QUENDRY_BINARY, set by the test setup).
std::string quendry_binary();

} // namespace quendry::test
