// Finds and loads the phone-number module once per process.
#pragma once

#include "account/auth/phone_library/calls.hpp"

#include <expected>
#include <filesystem>

namespace quendry::account::auth::phone_library {

enum class LoadError {
    Missing, // no module file, or one the system cannot load
    Unusable, // a module from another build
};

// Where the module is looked for instead of the running program's folder;
// only before the first `calls()`. Test programs, which run from their own
// folders, point it at the build's.
void use_folder(std::filesystem::path folder);

// The module's calls, loaded on the first call from any thread; a call
// while another thread loads waits for it. A failure stays for the run.
std::expected<const Calls*, LoadError> calls();

} // namespace quendry::account::auth::phone_library
