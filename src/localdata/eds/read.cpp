#include "localdata/eds/read.hpp"

#include "localdata/eds/ical.hpp"
#include "localdata/eds/service_name.hpp"
#include "localdata/eds/source_data.hpp"
#include "storage/local_sources.hpp"

#include <algorithm>
#include <memory>

namespace quendry::localdata::eds {

namespace {

struct DateTimeUnref {
    void operator()(GDateTime* when) const { g_date_time_unref(when); }
};
using DateTime = std::unique_ptr<GDateTime, DateTimeUnref>;
struct ZoneUnref {
    void operator()(GTimeZone* zone) const { g_time_zone_unref(zone); }
};

std::string local_date(GDateTime* now, int days)
{
    DateTime shifted(g_date_time_add_days(now, days));
    core::gobj::GStr text(g_date_time_format(shifted.get(), "%Y-%m-%d"));
    return text.str();
}

LocalCalendarRead unavailable_result()
{
    LocalCalendarRead out;
    out.unavailable = true;
    return out;
}

bool is_ticked(const std::vector<std::string>& uids, const std::string& uid)
{
    return std::ranges::find(uids, uid) != uids.end();
}

// OpenCalendar, Open and GetObjectList, stopping at the first failure.
CallResult<std::vector<std::string>> read_objects(Session& session, const std::string& calendar_service,
    const std::string& uid, const std::string& query, const Timeouts& timeouts)
{
    auto address = session.open_calendar(calendar_service, uid, timeouts.open_calendar);
    if (!address) return std::unexpected(address.error());
    if (auto opened = session.open(*address, timeouts.open); !opened) return std::unexpected(opened.error());
    return session.get_object_list(*address, query, timeouts.object_list);
}

} // namespace

DateSpan local_agenda_span(GDateTime* now)
{
    DateTime local(g_date_time_to_local(now));
    return DateSpan {local_date(local.get(), -7), local_date(local.get(), 46)};
}

LocalCalendarRead read_calendars(const std::filesystem::path& config_dir, std::string_view name_space,
    const core::CancelToken& cancel, const ReadOptions& options)
{
    const auto record = storage::local_sources_entry(config_dir, name_space);
    if (!record.calendars_enabled) return {};

    auto session = Session::connect(cancel);
    if (!session) return unavailable_result();
    const auto& timeouts = options.timeouts;
    auto sources_service = session->lookup_service(SOURCES_SERVICE_PREFIX, timeouts.list_names);
    if (!sources_service || !*sources_service) return unavailable_result();
    auto calendar_service = session->lookup_service(CALENDAR_SERVICE_PREFIX, timeouts.list_names);
    if (!calendar_service || !*calendar_service) return unavailable_result();

    auto sources = session->get_managed_objects(**sources_service, timeouts.managed_objects);
    if (cancel.cancelled()) return {};

    DateTime now(g_date_time_new_now_utc());
    const auto span = local_agenda_span(now.get());
    const auto query = time_range_query(span.from, span.to);

    LocalCalendarRead out;
    std::vector<CalendarEvents> read;
    for (const auto& source : sources.value_or(std::vector<Source> {})) {
        auto data = parse_source_data(source.data);
        if (!data.backend_name) continue;
        const bool ticked = is_ticked(record.calendar_uids, source.uid);
        out.calendars.push_back(LocalCalendar {source.uid, data.display_name, ticked});
        if (!ticked) continue;
        auto objects = read_objects(*session, **calendar_service, source.uid, query, timeouts);
        if (cancel.cancelled()) return {};
        if (!objects) {
            out.partial = true;
            continue;
        }
        auto parsed = ical::parse_objects(*objects);
        read.push_back(CalendarEvents {data.display_name, std::move(parsed.events), parsed.skipped});
    }

    std::unique_ptr<GTimeZone, ZoneUnref> zone(g_time_zone_new_local());
    auto agenda = build_local_agenda(read, zone.get());
    out.rows = std::move(agenda.rows);
    out.skipped = agenda.skipped;
    return out;
}

} // namespace quendry::localdata::eds
