#include "app/analytics/choice.hpp"

#include "app/analytics/ping.hpp"
#include "core/gobj.hpp"
#include "storage/atomic_writer.hpp"
#include "storage/dirs.hpp"
#include "storage/private_dir.hpp"

#include <fstream>
#include <iterator>

namespace quendry::app::analytics {

Choice load_choice_from(const std::filesystem::path& config_dir)
{
    std::ifstream in(config_dir / CHOICE_FILE, std::ios::binary);
    if (!in) return {};
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return {};
    auto choice = core::record::decode<Choice>(bytes);
    return choice ? *choice : Choice {};
}

Choice load_choice()
{
    auto dir = storage::config_dir();
    return dir ? load_choice_from(*dir) : Choice {};
}

storage::IoResult<> save_choice_in(const std::filesystem::path& config_dir, bool allowed)
{
    auto choice = load_choice_from(config_dir);
    choice.allowed = allowed;
    if (!allowed)
        choice.anonymous_id.clear();
    else if (choice.anonymous_id.empty())
        choice.anonymous_id = core::gobj::GStr(g_uuid_string_random()).str();
    if (auto made = storage::create_dir_all(config_dir); !made) return made;
    return storage::write_atomic(config_dir, config_dir / CHOICE_FILE, core::record::encode_compact(choice), 0600);
}

storage::IoResult<> set_allowed(bool allowed)
{
    auto dir = storage::config_dir();
    if (!dir) return std::unexpected(storage::IoError::not_found("no configuration directory could be resolved"));
    if (auto saved = save_choice_in(*dir, allowed); !saved) return saved;
    if (allowed) start_activity_ping();
    return {};
}

} // namespace quendry::app::analytics
