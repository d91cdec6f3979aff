#include "localdata/export/copy/sign_out.hpp"

#include "localdata/export/copy/delete.hpp"
#include "localdata/export/copy/open.hpp"
#include "localdata/export/copy/record_io.hpp"
#include "storage/local_data.hpp"

namespace quendry::localdata::export_::copy {

bool sign_out_local_copy()
{
    auto dirs = local_dirs_from_env();
    std::optional<std::string> forget;
    if (auto current = read_current(dirs.copy_root)) {
        // Only an account key read back from the file names a record to change.
        auto ns = generation_namespace(current->namespace_);
        if (ns && is_namespace_key(*ns)) forget = std::string(*ns);
    }
    bool failed = !delete_copy(open_any_copy(dirs), false).has_value();
    if (forget) {
        (void)save_record(dirs.config_dir, *forget, storage::clear_copy_facts(load_record(dirs.config_dir, *forget)));
    }
    return failed;
}

} // namespace quendry::localdata::export_::copy
