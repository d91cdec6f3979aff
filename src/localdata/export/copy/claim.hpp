// Generation folders being written are held under an advisory lock on the
// folder itself for as long as their write runs. The lock goes with the
// process, so the folder of a write that was killed is free, and a completed
// refresh can tell what was abandoned from what another refresh is still
// writing. A new folder is created and claimed under a lock on the copy
// folder, which the sweep also holds while it looks, so no folder is ever
// seen between its creation and its claim.
#pragma once

#include "storage/io_error.hpp"

#include <filesystem>
#include <string_view>

namespace quendry::localdata::export_::copy {

class GenerationClaim {
public:
    // Creates {folder}/{generation} (private) and claims it.
    static storage::IoResult<GenerationClaim> create(const std::filesystem::path& folder, std::string_view generation);

    GenerationClaim(GenerationClaim&& other) noexcept;
    GenerationClaim& operator=(GenerationClaim&&) = delete;
    GenerationClaim(const GenerationClaim&) = delete;
    GenerationClaim& operator=(const GenerationClaim&) = delete;
    ~GenerationClaim();

private:
    explicit GenerationClaim(int fd)
        : fd_(fd)
    {
    }
    int fd_ = -1;
};

// Removes the generation folders of `namespace_key` in `folder` that no
// write holds, except `keep` and the one the default root's current.json
// names when the sweep looks. Nothing here fails: what cannot be locked,
// read or removed stays for a later refresh.
void sweep_abandoned_generations(const std::filesystem::path& root, const std::filesystem::path& folder,
    std::string_view namespace_key, std::string_view keep);

} // namespace quendry::localdata::export_::copy
