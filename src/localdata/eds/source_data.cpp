#include "localdata/eds/source_data.hpp"

#include "core/trim.hpp"
#include "localdata/eds/ical/line.hpp"

namespace quendry::localdata::eds {

SourceData parse_source_data(std::string_view key_file)
{
    SourceData out;
    std::optional<std::string> name;
    std::optional<std::string> group;
    std::size_t start = 0;
    while (start <= key_file.size()) {
        const auto lf = key_file.find('\n', start);
        std::string_view line
            = key_file.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
        start = lf == std::string_view::npos ? key_file.size() + 1 : lf + 1;
        line = core::trim_unicode(line);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            group = std::string(line.substr(1, line.size() - 2));
            continue;
        }
        const auto eq = line.find('=');
        if (!group || eq == std::string_view::npos) continue;
        const auto key = core::trim_unicode(line.substr(0, eq));
        const auto value = core::trim_unicode(line.substr(eq + 1));
        if (*group == "Data Source") {
            if (key == "DisplayName")
                name = std::string(value);
            else if (key == "Enabled")
                out.enabled = ical::ascii_iequals(value, "true");
        } else if (*group == "Calendar" && key == "BackendName") {
            out.backend_name = std::string(value);
        }
    }
    if (name) {
        const auto trimmed = core::trim_unicode(*name);
        if (!trimmed.empty()) out.display_name = std::string(trimmed);
    }
    return out;
}

} // namespace quendry::localdata::eds
