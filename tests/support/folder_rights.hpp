// Tests of unwritable folders run as root in the development root, where
// folder modes bind nobody. This takes the override rights away from the
// calling thread (and the threads it starts meanwhile) until it ends, so a
// folder's mode binds as it would for a person.
#pragma once

#include <cstdint>
#include <filesystem>

namespace quendry::test {

class WithoutFolderRights {
public:
    WithoutFolderRights();
    ~WithoutFolderRights();
    WithoutFolderRights(const WithoutFolderRights&) = delete;
    WithoutFolderRights& operator=(const WithoutFolderRights&) = delete;

private:
    bool dropped_ = false;
    std::uint32_t effective_ = 0;
};

// Whether the calling thread may create a file in `dir` now (access() asks
// about the permitted rights, not the ones in effect).
bool can_write_in(const std::filesystem::path& dir);

} // namespace quendry::test
