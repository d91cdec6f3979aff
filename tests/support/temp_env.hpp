#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace quendry::test {

// A fresh temporary folder with HOME and the XDG variables pointing into it;
// the previous values come back when it ends.
class TempEnv {
public:
    TempEnv();
    ~TempEnv();
    TempEnv(const TempEnv&) = delete;
    TempEnv& operator=(const TempEnv&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path home() const { return root_ / "home"; }
    std::filesystem::path state_home() const { return root_ / "state"; }
    std::filesystem::path config_home() const { return root_ / "config"; }
    std::filesystem::path data_home() const { return root_ / "data"; }

    // Sets (or, with none, unsets) a variable until the end of the test.
    void set(const std::string& name, const std::optional<std::string>& value);

private:
    std::filesystem::path root_;
    std::map<std::string, std::optional<std::string>> saved_;
};

// A test with its own TempEnv.
class IsolatedTest : public ::testing::Test {
protected:
    TempEnv env;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);
// Names in a folder, sorted.
std::vector<std::string> list_dir(const std::filesystem::path& dir);

} // namespace quendry::test
