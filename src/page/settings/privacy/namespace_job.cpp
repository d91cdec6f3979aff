#include "page/settings/privacy/namespace_job.hpp"

#include "localdata/export/copy/relocate/commit.hpp"
#include "storage/installation_id.hpp"

#include <limits>

namespace quendry::page::settings::privacy {

namespace export_ = localdata::export_;

std::optional<std::int64_t> profile_account_number(const nlohmann::json& profile)
{
    if (!profile.is_object()) return std::nullopt;
    auto id = profile.find("id");
    if (id == profile.end() || !id->is_number_unsigned()) return std::nullopt;
    auto value = id->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

NamespaceOutcome learn_namespace(const NamespaceInputs& in, const core::CancelToken& cancel)
{
    auto profile = export_::fetch_profile_json(in.client, in.credential.expose(), cancel);
    if (!profile) return std::unexpected(NamespaceFailure::from(profile.error()));
    auto account = profile_account_number(*profile);
    if (!account) return std::unexpected(NamespaceFailure::from(export_::ExportError::malformed()));
    auto installation = storage::load_installation_id();
    if (!installation) return std::unexpected(NamespaceFailure::from(export_::ExportError::malformed()));
    auto key = storage::namespace_key(*installation, *account);
    // Its outcome is not shown: a sweep that fails is tried again next time.
    if (in.sweep_allowed) (void)export_::copy::relocate::sweep_retired_copy(in.dirs, key);
    return key;
}

} // namespace quendry::page::settings::privacy
