// The bodies of the opened and zone reports, written compactly with their
// keys in declaration order.
#pragma once

#include "core/record/codec.hpp"

#include <glib.h>

#include <string>

namespace quendry::resident::report {

struct OpenedReport {
    std::string opened_at {};
    std::string platform = "linux";
    std::string installation_id {};

    static constexpr std::string_view record_name = "OpenedReport";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("opened_at", &OpenedReport::opened_at),
            required("platform", &OpenedReport::platform), required("installation_id", &OpenedReport::installation_id)};
    }
};

struct ZoneReport {
    std::string zone {};
    std::string device_id {};
    std::string device_kind = "desktop";

    static constexpr std::string_view record_name = "ZoneReport";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("zone", &ZoneReport::zone), required("device_id", &ZoneReport::device_id),
            required("device_kind", &ZoneReport::device_kind)};
    }
};

// RFC 3339 with the numeric UTC offset ("+01:00", never "Z") and a
// fraction only when the time has one: 3 digits for whole milliseconds,
// else 6.
std::string format_opened_at(GDateTime* local_time);

} // namespace quendry::resident::report
