#include "localdata/eds/fake_eds.hpp"
#include "localdata/eds/private_bus.hpp"
#include "localdata/eds/read.hpp"
#include "localdata/eds/real_eds.hpp"

#include "storage/local_sources.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <thread>

namespace quendry::localdata::eds {
namespace {

using test::FakeCalendar;
using test::FakeCalendarAnswer;
using test::FakeEds;
using test::FakeEdsScript;
using namespace std::chrono_literals;

constexpr const char* NS = "0123456789abcdef01234567";

// Real calls to a service that is starting up on a busy machine may take a
// while; these tests are about what is read, not about the time-outs.
constexpr Timeouts PATIENT {60s, 60s, 60s, 60s, 60s};

using test::eds_source_key_file;
using test::eds_vevent;

struct DateTimeUnref {
    void operator()(GDateTime* when) const { g_date_time_unref(when); }
};
using DateTime = std::unique_ptr<GDateTime, DateTimeUnref>;

// The UTC date `days` after `from` (today when none), as YYYYMMDD.
std::string utc_date_in(int days, GDateTime* from = nullptr)
{
    DateTime now(from ? g_date_time_ref(from) : g_date_time_new_now_utc());
    DateTime later(g_date_time_add_days(now.get(), days));
    core::gobj::GStr text(g_date_time_format(later.get(), "%Y%m%d"));
    return text.str();
}

std::string dashed(const std::string& d)
{
    return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2);
}

std::string next_day(const std::string& d)
{
    DateTime day(
        g_date_time_new_utc(std::stoi(d.substr(0, 4)), std::stoi(d.substr(4, 2)), std::stoi(d.substr(6, 2)), 0, 0, 0));
    return dashed(utc_date_in(1, day.get()));
}

class ReadTest : public test::IsolatedTest {
protected:
    std::filesystem::path config() const { return env.config_home() / "quendry"; }

    void consent(bool enabled, std::vector<std::string> uids)
    {
        localsource::NamespaceRecord record;
        record.calendars_enabled = enabled;
        record.calendar_uids = std::move(uids);
        ASSERT_TRUE(storage::update_local_sources_entry(config(), NS, [&](auto& entry) { entry = record; }));
    }

    LocalCalendarRead read(const Timeouts& timeouts = PATIENT)
    {
        core::CancelSignal never;
        return read_calendars(config(), NS, never.token(), ReadOptions {timeouts});
    }
};

// ---- a real Evolution Data Server on a bus of the suite's own ----

class RealEdsTest : public ReadTest {
protected:
    static void SetUpTestSuite()
    {
        root_ = std::make_unique<test::TempEnv>();
        day_ = utc_date_in(3);
        const std::string d = day_;
        const std::string work_events
            = eds_vevent("w1", "SUMMARY:Standup\r\nDTSTART:" + d + "T233000Z\r\nDTEND:" + d + "T234500Z\r\n")
            + eds_vevent("w2",
                "SUMMARY:Call India\r\nDTSTART;TZID=Asia/Kolkata:" + d + "T200000\r\nDTEND;TZID=Asia/Kolkata:" + d
                    + "T210000\r\n")
            + eds_vevent("w3", "SUMMARY:Lunch\r\nDTSTART:" + d + "T120000\r\nDTEND:" + d + "T130000\r\n")
            + eds_vevent("w4", "SUMMARY:Holiday\r\nDTSTART;VALUE=DATE:" + d + "\r\n")
            + eds_vevent(
                "w5", "SUMMARY:Gym\r\nDTSTART:" + d + "T070000Z\r\nDTEND:" + d + "T080000Z\r\nRRULE:FREQ=WEEKLY\r\n");
        eds_ = std::make_unique<test::RealEds>(root_->root(),
            std::vector<test::EdsCalendarSpec> {
                {"quendry-work", "Work", work_events},
                {"quendry-home", "Home",
                    eds_vevent("h1", "SUMMARY:Private\r\nDTSTART:" + d + "T100000Z\r\nDTEND:" + d + "T110000Z\r\n")},
            });
    }
    static void TearDownTestSuite()
    {
        eds_.reset();
        root_.reset();
    }

    void SetUp() override { env.set("DBUS_SESSION_BUS_ADDRESS", eds_->address()); }

    static std::vector<LocalAgendaRow> sorted(std::vector<LocalAgendaRow> rows)
    {
        std::ranges::sort(rows, [](const auto& a, const auto& b) { return a.title < b.title; });
        return rows;
    }

    static inline std::unique_ptr<test::TempEnv> root_;
    static inline std::unique_ptr<test::RealEds> eds_;
    static inline std::string day_;
};

TEST_F(RealEdsTest, TickedCalendarsBecomeRowsInTheLocalZone)
{
    consent(true, {"quendry-work"});
    struct Case {
        const char* zone;
        std::string standup_date;
        const char* standup;
        const char* india;
    };
    const std::string d = dashed(day_);
    const Case cases[] = {
        {"Asia/Tokyo", next_day(day_), "08:30", "23:30"},
        {"America/Bogota", d, "18:30", "09:30"},
    };
    const std::string work = "Work \u00B7 On this computer";
    for (const auto& c : cases) {
        env.set("TZ", c.zone);
        auto result = read();
        EXPECT_FALSE(result.unavailable) << c.zone;
        EXPECT_FALSE(result.partial) << c.zone;
        EXPECT_NE(
            std::ranges::find(result.calendars, LocalCalendar {"quendry-work", "Work", true}), result.calendars.end());
        EXPECT_NE(
            std::ranges::find(result.calendars, LocalCalendar {"quendry-home", "Home", false}), result.calendars.end());
        const std::vector<LocalAgendaRow> expected = {
            {d, c.india, "Call India", work, false},
            {d, "all day", "Holiday", work, true},
            {d, "12:00", "Lunch", work, false},
            {c.standup_date, c.standup, "Standup", work, false},
        };
        EXPECT_EQ(sorted(result.rows), expected) << c.zone;
        EXPECT_EQ(result.skipped, 1u) << c.zone;
    }
}

TEST_F(RealEdsTest, NothingTickedListsCalendarsOnly)
{
    consent(true, {"gone-calendar"});
    auto result = read();
    EXPECT_FALSE(result.unavailable);
    EXPECT_FALSE(result.partial);
    EXPECT_TRUE(result.rows.empty());
    EXPECT_GE(result.calendars.size(), 2u);
    for (const auto& calendar : result.calendars)
        EXPECT_FALSE(calendar.ticked) << calendar.uid;
}

// ---- without a real service ----

class FakeBusTest : public ReadTest {
protected:
    void start_bus(const std::vector<std::string>& activatable)
    {
        // A folder per bus: names activatable on an earlier one stay out.
        const auto services = env.root() / ("services-" + std::to_string(++buses_));
        std::filesystem::create_directories(services);
        for (const auto& name : activatable)
            test::write_service_file(services, name, "/bin/false");
        bus_ = std::make_unique<test::PrivateBus>(test::PrivateBusSpec {env.root() / "bus", false, {services}, {}});
        env.set("DBUS_SESSION_BUS_ADDRESS", bus_->address());
    }
    void start_fake(FakeEdsScript script)
    {
        start_bus({script.sources_name, script.calendar_name});
        fake_ = std::make_unique<FakeEds>(bus_->address(), std::move(script));
    }
    void TearDown() override
    {
        fake_.reset();
        bus_.reset();
    }

    std::unique_ptr<test::PrivateBus> bus_;
    std::unique_ptr<FakeEds> fake_;
    int buses_ = 0;
};

FakeEdsScript two_calendar_script()
{
    FakeEdsScript script;
    test::add_source(script, "cal-a", eds_source_key_file("A"));
    test::add_source(script, "cal-b", eds_source_key_file("B"));
    return script;
}

TEST_F(FakeBusTest, NoServiceOnTheBusIsUnavailable)
{
    consent(true, {"cal-a"});
    struct Case {
        const char* name;
        std::vector<std::string> activatable;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"sources without calendars", {"org.gnome.evolution.dataserver.Sources5"}},
        {"calendars without sources", {"org.gnome.evolution.dataserver.Calendar8"}},
        {"unversioned names", {"org.gnome.evolution.dataserver.Sources", "org.gnome.evolution.dataserver.Calendar"}},
    };
    for (const auto& c : cases) {
        start_bus(c.activatable);
        const auto result = read();
        EXPECT_EQ(result, (LocalCalendarRead {{}, {}, 0, true, false})) << c.name;
        bus_.reset();
    }
}

TEST_F(FakeBusTest, NoBusAtAllIsUnavailable)
{
    consent(true, {"cal-a"});
    env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (env.root() / "no-such-socket").string());
    EXPECT_TRUE(read().unavailable);
}

TEST_F(FakeBusTest, ConsentOffSendsNothing)
{
    // A socket that listens but is never accepted: any connection attempt
    // would wait in its backlog.
    const auto path = env.root() / "probe";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", path.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path.string());

    for (const bool has_record : {false, true}) {
        if (has_record) consent(false, {"cal-a"});
        EXPECT_EQ(read(), LocalCalendarRead {});
        pollfd pending {listener, POLLIN, 0};
        EXPECT_EQ(::poll(&pending, 1, 0), 0) << "a connection was attempted";
    }
    ::close(listener);
}

TEST_F(FakeBusTest, OnlyCalendarSourcesWithUidAndDataAreListed)
{
    auto script = two_calendar_script();
    test::add_source(script, "book", "[Data Source]\nDisplayName=Contacts\n[Address Book]\nBackendName=local\n");
    test::add_source(script, "off", "[Data Source]\nDisplayName=Off\nEnabled=false\n[Calendar]\nBackendName=local\n");
    script.objects["/x/NoSource"]["org.example.Other"] = {{"UID", "other"}, {"Data", eds_source_key_file("Other")}};
    script.objects["/x/NoData"]["org.gnome.evolution.dataserver.Source"] = {{"UID", "no-data"}};
    script.objects["/x/BadUid"]["org.gnome.evolution.dataserver.Source"]
        = {{"UID", "@u:"}, {"Data", eds_source_key_file("Bad")}};
    script.calendars["off"]
        = FakeCalendar {FakeCalendarAnswer::Objects, {eds_vevent("o1", "DTSTART:20261214T100000\r\n")}};
    start_fake(std::move(script));
    consent(true, {"off"});

    auto result = read();
    std::ranges::sort(result.calendars, {}, &LocalCalendar::uid);
    EXPECT_EQ(result.calendars,
        (std::vector<LocalCalendar> {{"cal-a", "A", false}, {"cal-b", "B", false}, {"off", "Off", true}}));
    ASSERT_EQ(result.rows.size(), 1u) << "a source marked disabled is still read when ticked";
    EXPECT_EQ(result.rows[0].calendar, "Off \u00B7 On this computer");
}

TEST_F(FakeBusTest, AFailingCalendarMakesThePartialRead)
{
    auto script = two_calendar_script();
    script.calendars["cal-a"] = FakeCalendar {FakeCalendarAnswer::OpenCalendarError, {}};
    script.calendars["cal-b"] = FakeCalendar {FakeCalendarAnswer::Objects,
        {eds_vevent("b1", "SUMMARY:Kept\r\nDTSTART:20261214T100000\r\n"), eds_vevent("b2", "RRULE:FREQ=DAILY\r\n"),
            "no uid"}};
    start_fake(std::move(script));
    consent(true, {"cal-a", "cal-b"});

    const auto result = read();
    EXPECT_TRUE(result.partial);
    EXPECT_FALSE(result.unavailable);
    EXPECT_EQ(result.calendars.size(), 2u);
    for (const auto& calendar : result.calendars)
        EXPECT_TRUE(calendar.ticked);
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(result.rows[0].title, "Kept");
    EXPECT_EQ(result.skipped, 2u);
}

TEST_F(FakeBusTest, HungCallsEndAtTheirTimeOut)
{
    struct Case {
        const char* name;
        bool hang_sources;
        bool partial;
        std::size_t calendars;
    };
    const Case cases[] = {
        {"GetObjectList", false, true, 1},
        {"GetManagedObjects", true, false, 0},
    };
    for (const auto& c : cases) {
        FakeEdsScript script;
        test::add_source(script, "slow", eds_source_key_file("Slow"));
        script.calendars["slow"] = FakeCalendar {FakeCalendarAnswer::HangObjectList, {}};
        script.hang_managed_objects = c.hang_sources;
        start_fake(std::move(script));
        consent(true, {"slow"});

        Timeouts timeouts = PATIENT;
        timeouts.object_list = 250ms;
        timeouts.managed_objects = 250ms;
        const auto result = read(timeouts);
        EXPECT_FALSE(result.unavailable) << c.name;
        EXPECT_EQ(result.partial, c.partial) << c.name;
        EXPECT_EQ(result.calendars.size(), c.calendars) << c.name;
        EXPECT_TRUE(result.rows.empty()) << c.name;
        EXPECT_TRUE(fake_->wait_for_call(c.name));
        TearDown();
    }
}

TEST_F(FakeBusTest, CancellingAbandonsAPendingCall)
{
    FakeEdsScript script;
    test::add_source(script, "slow", eds_source_key_file("Slow"));
    script.calendars["slow"] = FakeCalendar {FakeCalendarAnswer::HangObjectList, {}};
    start_fake(std::move(script));
    consent(true, {"slow"});

    core::CancelSignal signal;
    std::thread canceller([&] {
        fake_->wait_for_call("GetObjectList");
        signal.fire();
    });
    // With ten-minute time-outs, only the cancel can end this read.
    const Timeouts endless {600s, 600s, 600s, 600s, 600s};
    read_calendars(config(), NS, signal.token(), ReadOptions {endless});
    canceller.join();
    EXPECT_TRUE(fake_->wait_for_call("GetObjectList"));
}

TEST(LocalAgendaSpan, SevenDaysBackFortySixAhead)
{
    DateTime now(g_date_time_new_utc(2026, 12, 31, 12, 0, 0));
    test::TempEnv env;
    env.set("TZ", "Asia/Tokyo");
    const auto span = local_agenda_span(now.get());
    EXPECT_EQ(span.from, "2026-12-24");
    EXPECT_EQ(span.to, "2027-02-15");
}

} // namespace
} // namespace quendry::localdata::eds
