// Tests of unwritable folders run as root in the development root, where
// folder modes bind nobody. This takes the override rights away from the
// calling thread (and the threads it starts meanwhile) until it ends, so a
// folder's mode binds as it would for a person.
#pragma once

#include <cstdint>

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

} // namespace quendry::test
