// Linked whole into every test program: test programs run from their own
// folders, so the phone-number module is looked for where the build puts it,
// beside the window program.
#include "account/auth/phone_library/load.hpp"

namespace {

[[maybe_unused]] const bool pointed = [] {
    quendry::account::auth::phone_library::use_folder(QUENDRY_PHONE_MODULE_DIR);
    return true;
}();

} // namespace
