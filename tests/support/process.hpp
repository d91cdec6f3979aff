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

// A program's full path from PATH, or the name itself when it is not found.
std::string program(const char* name);

// A command line split into words as a POSIX shell would; empty when it
// does not parse.
std::vector<std::string> shell_words(const std::string& line);

// A TOML document as JSON, read by Python's own TOML reader (as an agent's
// configuration would be); empty when it does not parse.
std::string toml_as_json(const std::string& text);

} // namespace quendry::test
