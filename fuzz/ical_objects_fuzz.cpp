// One calendar's object texts (the input split at NUL bytes) through the
// event parser and on into agenda rows. Besides not crashing: every object
// is either an event or counted as skipped, and every row's date and time
// keep their shapes.
#include "localdata/eds/agenda.hpp"
#include "localdata/eds/ical.hpp"
#include "localdata/eds/ical/line.hpp"

#include <glib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace eds = quendry::localdata::eds;

void check(bool ok)
{
    if (!ok) std::abort();
}

std::vector<std::string> split_objects(std::string_view data)
{
    std::vector<std::string> objects;
    std::size_t start = 0;
    while (true) {
        const auto nul = data.find('\0', start);
        objects.emplace_back(data.substr(start, nul == std::string_view::npos ? std::string_view::npos : nul - start));
        if (nul == std::string_view::npos) break;
        start = nul + 1;
    }
    return objects;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    for (const auto& line : eds::ical::unfold_lines(data)) {
        if (auto parsed = eds::ical::parse_content_line(line)) check(!parsed->name.empty());
        (void)eds::ical::unescape_text(line);
    }

    const auto objects = split_objects(data);
    auto parsed = eds::ical::parse_objects(objects);
    check(parsed.events.size() + parsed.skipped == objects.size());

    static GTimeZone* zone = g_time_zone_new_identifier("Asia/Kolkata");
    auto agenda = eds::build_local_agenda(
        {eds::CalendarEvents {"Fuzz", std::move(parsed.events), parsed.skipped}}, zone ? zone : g_time_zone_new_utc());
    check(agenda.rows.size() + agenda.skipped == objects.size());
    for (const auto& row : agenda.rows) {
        check(row.date.size() >= 10 && row.date[4] == '-' && row.date[7] == '-');
        check(row.all_day ? row.time == "all day" : (row.time.size() == 5 && row.time[2] == ':'));
    }
    return 0;
}
