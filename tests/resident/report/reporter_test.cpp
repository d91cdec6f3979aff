/*
 * Tests the reporting side. Covered are the throttle that limits "opened" reports, the opened_at
 * timestamp format, zone detection from a sysroot's etc/localtime link or etc/timezone file, and
 * the Reporter, which posts opened, incident and zone reports to a FakeApi. The fixture makes a
 * state directory holding an installation id, and a sysroot whose localtime links to Berlin. It
 * also makes a credential cell, a shared sign-in counter, and a channel on which each finished job
 * sends one ReportDone. Tests wait for those outcomes with next_done and then check the requests
 * the fake recorded. Reports the Reporter decides not to send produce no outcome.
 */
#include "resident/report/reporter.hpp"

#include "resident/report/bodies.hpp"
#include "resident/report/crash.hpp"
#include "resident/report/zone.hpp"
#include "support/fake_api.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>

using namespace quendry;
using namespace std::chrono_literals;
using quendry::test::write_file;
using resident::report::Instant;
using resident::report::ReportDone;

namespace {

// Written to state/installation-id, and expected back verbatim in the request bodies.
constexpr const char* INSTALLATION_ID = "0123456789abcdef0123456789abcdef";

// RFC 3339 with a numeric offset and a fraction of 0, 3 or 6 digits.
bool is_opened_at(const std::string& text)
{
    std::unique_ptr<GDateTime, decltype(&g_date_time_unref)> parsed(
        g_date_time_new_from_iso8601(text.c_str(), nullptr), g_date_time_unref);
    if (!parsed || text.size() < 25 || text[10] != 'T') return false;
    auto offset = text.substr(text.size() - 6);
    if ((offset[0] != '+' && offset[0] != '-') || offset[3] != ':') return false;
    auto fraction = text.size() - 6 - 19;
    return fraction == 0 || ((fraction == 4 || fraction == 7) && text[19] == '.');
}

Instant at(std::chrono::milliseconds offset)
{
    // Every test instant lies one hour after a default Instant, plus the given offset.
    return Instant {} + std::chrono::hours(1) + offset;
}

class ReporterTest : public quendry::test::IsolatedTest {
protected:
    ReporterTest()
    {
        std::filesystem::create_directories(state);
        write_file(state / "installation-id", INSTALLATION_ID);
        std::filesystem::create_directories(root / "etc");
        link_zone("/usr/share/zoneinfo/Europe/Berlin");
        // The sender goes to the Reporter, and the test keeps the receiver to see outcomes.
        auto [tx, rx] = core::channel::make_channel<ReportDone>();
        done_rx = std::move(rx);
        reporter = std::make_unique<resident::report::Reporter>(
            resident::report::ReporterSettings {fake.base_url(), credential, counter, root, tx});
    }

    void link_zone(const std::string& target)
    {
        // create_symlink fails if the link already exists, so the old one is removed first.
        std::filesystem::remove(root / "etc/localtime");
        std::filesystem::create_symlink(target, root / "etc/localtime");
    }

    // The next job's outcome; jobs run one at a time in submission order.
    ReportDone next_done()
    {
        // Polls every 5 ms for up to 30 s. On timeout it records a failure and returns a default
        // ReportDone, so later expectations fail rather than hang.
        auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto done = done_rx.try_recv()) return *done;
            std::this_thread::sleep_for(5ms);
        }
        ADD_FAILURE() << "no report job finished";
        return {};
    }

    std::vector<std::string> paths() const
    {
        std::vector<std::string> out;
        // Method and raw path, for example "POST /device/opened", in the order the fake received
        // them.
        for (const auto& r : fake.requests())
            out.push_back(r.method + " " + r.raw_path);
        return out;
    }

    std::filesystem::path state = env.state_home() / "quendry";
    std::filesystem::path root = env.root() / "sysroot";
    quendry::test::FakeApi fake;
    resident::report::CredentialCell credential = page::common::new_credential_cell(core::SecretString("cred-1"));
    // The sign-in counter starts at 1. Tests change it to start a new signed-in period.
    resident::report::SignInCounter counter = std::make_shared<std::atomic<std::uint64_t>>(1);
    core::channel::Receiver<ReportDone> done_rx;
    std::unique_ptr<resident::report::Reporter> reporter;
};

} // namespace

TEST(ReportThrottle, AllowsOncePer900SecondsPerSignedInPeriod)
{
    struct Step {
        const char* what;
        long long at_ms;
        std::uint64_t key;
        bool signed_in;
        bool allowed;
    };
    // The key is the sign-in counter. 904999 ms is 899.999 s after 5000 ms, so it is refused.
    // 905000 ms is exactly 900 s, so it is allowed. 100000 ms is before the last send and is
    // refused. Any change of key is allowed at once, even back to 1. The last step is 500 ms after
    // 907000 ms with the same key, so it is refused.
    const Step steps[] = {
        {"signed out records nothing", 0, 1, false, false},
        {"first signed-in input", 5'000, 1, true, true},
        {"10 s later", 15'000, 1, true, false},
        {"899.999 s later is not yet 900 whole seconds", 904'999, 1, true, false},
        {"900 s later", 905'000, 1, true, true},
        {"a clock that went back counts as no time", 100'000, 1, true, false},
        {"a new sign-in sends at once", 906'000, 2, true, true},
        {"the old key again is a change of key", 907'000, 1, true, true},
        {"signed out leaves the throttle alone", 9'000'000, 3, false, false},
        {"same key within 900 s after that", 907'500, 1, true, false},
    };
    resident::report::ReportThrottle throttle;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // A copy kept so a refused step can be checked for leaving key and last unchanged.
        auto before = throttle;
        EXPECT_EQ(resident::report::should_send(
                      throttle, at(std::chrono::milliseconds(step.at_ms)), step.key, step.signed_in),
            step.allowed);
        // Only an allowed send records its key and instant.
        if (!step.allowed) {
            EXPECT_EQ(throttle.key, before.key);
            EXPECT_EQ(throttle.last, before.last);
        } else {
            EXPECT_EQ(throttle.key, step.key);
            EXPECT_EQ(throttle.last, at(std::chrono::milliseconds(step.at_ms)));
        }
    }
}

TEST(ReportBodies, OpenedAtCarriesTheOffsetAndOnlyAFractionThatExists)
{
    struct Case {
        const char* zone;
        int micro;
        const char* text;
    };
    // The fraction is left out when zero, given to 3 digits when it is whole milliseconds, and to
    // 6 otherwise. UTC is written as +00:00, not Z.
    const Case cases[] = {
        {"+05:30", 0, "2026-03-01T10:20:30+05:30"},
        {"+05:30", 123000, "2026-03-01T10:20:30.123+05:30"},
        {"+05:30", 123456, "2026-03-01T10:20:30.123456+05:30"},
        {"UTC", 0, "2026-03-01T10:20:30+00:00"},
        {"-03:00", 1000, "2026-03-01T10:20:30.001-03:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::unique_ptr<GTimeZone, decltype(&g_time_zone_unref)> tz(
            g_time_zone_new_identifier(c.zone), g_time_zone_unref);
        ASSERT_TRUE(tz);
        std::unique_ptr<GDateTime, decltype(&g_date_time_unref)> when(
            g_date_time_new(tz.get(), 2026, 3, 1, 10, 20, 30 + c.micro / 1e6), g_date_time_unref);
        EXPECT_EQ(resident::report::format_opened_at(when.get()), c.text);
    }
}

TEST(SystemZone, NameChecks)
{
    struct Case {
        std::string name;
        bool valid;
    };
    // Accepted names are at most 64 characters of ASCII letters, '+' and '_' separated by single
    // slashes. Empty names, "..", leading, trailing or doubled slashes, spaces, non-ASCII
    // characters and backslashes are refused.
    const Case cases[] = {
        {"Europe/Berlin", true},
        {"America/Argentina/Buenos_Aires", true},
        {"Etc/GMT+5", true},
        {"UTC", true},
        {std::string(64, 'a'), true},
        {std::string(65, 'a'), false},
        {"", false},
        {"Europe/../etc", false},
        {"Europe..Berlin", false},
        {"/Europe/Berlin", false},
        {"Europe/Berlin/", false},
        {"Europe//Berlin", false},
        {"Europe/Ber lin", false},
        {"Europe/Zürich", false},
        {"Europe\\Berlin", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resident::report::valid_zone_name(c.name), c.valid);
    }
}

TEST(SystemZone, ReadsTheLinkThenTheZoneFile)
{
    struct Case {
        const char* what;
        std::optional<std::string> link;
        std::optional<std::string> timezone_file;
        std::optional<std::string> zone;
    };
    // The zone is the part of the link after its last "zoneinfo/", with any posix/ or right/
    // prefix dropped. Relative links are read the same way. When the link gives no valid name, the
    // first line of etc/timezone, trimmed, is used. If that is invalid, empty, not text or
    // missing, the result is empty.
    const Case cases[] = {
        {"plain link", "/usr/share/zoneinfo/Europe/Berlin", std::nullopt, "Europe/Berlin"},
        {"posix link", "/usr/share/zoneinfo/posix/Europe/Berlin", std::nullopt, "Europe/Berlin"},
        {"right link", "../usr/share/zoneinfo/right/Asia/Tokyo", std::nullopt, "Asia/Tokyo"},
        {"last zoneinfo wins", "/opt/zoneinfo/x/zoneinfo/Etc/UTC", std::nullopt, "Etc/UTC"},
        {"link with .. falls back", "/usr/share/zoneinfo/../../etc/passwd", "Europe/Paris\n", "Europe/Paris"},
        {"link with a space falls back", "/usr/share/zoneinfo/Europe/Ber lin", "Europe/Paris", "Europe/Paris"},
        {"link without zoneinfo falls back", "/etc/elsewhere", "Europe/Paris\n", "Europe/Paris"},
        {"refused link, no file", "/usr/share/zoneinfo/../x", std::nullopt, std::nullopt},
        {"file line trimmed", std::nullopt, "  America/New_York \r\nsecond line\n", "America/New_York"},
        {"file with a bad name", std::nullopt, "Europe/Ber lin\n", std::nullopt},
        {"file with dots", std::nullopt, "../../etc/passwd\n", std::nullopt},
        {"empty file", std::nullopt, "", std::nullopt},
        {"file not text", std::nullopt, "Europe/\xff\xfe", std::nullopt},
        {"nothing at all", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh TempEnv per case keeps one case's link or file from reaching the next.
        quendry::test::TempEnv env;
        auto root = env.root() / "sysroot";
        std::filesystem::create_directories(root / "etc");
        if (c.link) std::filesystem::create_symlink(*c.link, root / "etc/localtime");
        if (c.timezone_file) write_file(root / "etc/timezone", *c.timezone_file);
        EXPECT_EQ(resident::report::system_zone(root), c.zone);
    }
}

TEST_F(ReporterTest, OpenedReportsFollowTheThrottle)
{
    // 10 s and 899 s are refused without a job. 900 s sends again, which makes two requests and
    // two outcomes.
    fake.script("POST", "/device/opened", {.status = 204});
    reporter->report_opened(at(0ms));
    EXPECT_EQ(next_done().answered, 1);
    reporter->report_opened(at(10s));
    reporter->report_opened(at(899s));
    reporter->report_opened(at(900s));
    EXPECT_EQ(next_done().answered, 1);
    ASSERT_EQ(paths(), (std::vector<std::string> {"POST /device/opened", "POST /device/opened"}));

    auto sent = fake.requests().front();
    EXPECT_EQ(sent.header("authorization"), "Bearer cred-1");
    EXPECT_EQ(sent.header("content-type"), "application/json");
    // Compact, keys in this order.
    const std::string head = R"({"opened_at":")";
    const std::string tail = R"(","platform":"linux","installation_id":"0123456789abcdef0123456789abcdef"})";
    ASSERT_TRUE(sent.body.starts_with(head) && sent.body.ends_with(tail)) << sent.body;
    auto opened_at = sent.body.substr(head.size(), sent.body.size() - head.size() - tail.size());
    EXPECT_TRUE(is_opened_at(opened_at)) << opened_at;
}

TEST_F(ReporterTest, SignedOutSendsNothingAndANewSignInSendsAtOnce)
{
    fake.script("POST", "/device/opened", {.status = 200});
    // An empty credential counts as signed out. Nothing is sent and the throttle stays unset.
    credential->reset();
    reporter->report_opened(at(0ms));
    EXPECT_FALSE(reporter->throttle().last);

    *credential = core::SecretString("cred-1");
    reporter->report_opened(at(1s));
    EXPECT_EQ(next_done().answered, 1);
    // Signing out and in again advances the counter: a new period.
    counter->fetch_add(2);
    *credential = core::SecretString("cred-2");
    reporter->report_opened(at(2s));
    EXPECT_EQ(next_done().answered, 1);
    ASSERT_EQ(fake.requests().size(), 2u);
    EXPECT_EQ(fake.requests()[1].header("authorization"), "Bearer cred-2");
}

TEST_F(ReporterTest, NoInstallationIdNoReport)
{
    std::filesystem::remove(state / "installation-id");
    reporter->report_opened(at(0ms));
    // Both reports end before any job starts: no outcome, no request, and no id is created.
    reporter->report_zone(core::SecretString("cred-1"));
    // The throttle allowed (and recorded) the report before the id was missed.
    EXPECT_TRUE(reporter->throttle().last);
    EXPECT_FALSE(std::filesystem::exists(state / "installation-id"));
    EXPECT_FALSE(done_rx.try_recv());
    EXPECT_TRUE(fake.requests().empty());
}

TEST_F(ReporterTest, ACrashRecordIsTakenAtOnceAndPostedAfterTheOpenedReportEvenWhenThatFails)
{
    // The opened request fails with 500, yet the incident is still posted after it. answered
    // counts responses received, error statuses included, so the job reports two.
    const resident::report::IncidentBody incident {"linux", "crash", "main", "panic: boom\n  at a.cpp:1:2", "0.3.0"};
    ASSERT_TRUE(resident::report::write_crash_file(state, incident));
    fake.script("POST", "/device/opened", {.status = 500, .body = R"({"detail":"down"})"});
    fake.script("POST", "/device/incidents", {.status = 201});

    reporter->report_opened(at(0ms));
    // The file is gone before the job's outcome is read, so it is taken when the report is made,
    // not after sending.
    EXPECT_FALSE(std::filesystem::exists(state / "crash.json"));
    EXPECT_EQ(next_done().answered, 2);
    EXPECT_EQ(paths(), (std::vector<std::string> {"POST /device/opened", "POST /device/incidents"}));
    auto posted = fake.requests()[1];
    EXPECT_EQ(posted.body, resident::report::serialize_incident(incident));
    EXPECT_EQ(posted.header("authorization"), "Bearer cred-1");
    EXPECT_EQ(posted.header("content-type"), "application/json");

    // Sent once: the next allowed report carries none.
    reporter->report_opened(at(901s));
    EXPECT_EQ(next_done().answered, 1);
    EXPECT_EQ(fake.requests().size(), 3u);
}

TEST_F(ReporterTest, ADamagedCrashRecordIsDiscarded)
{
    // The damaged record is deleted and nothing is posted for it.
    write_file(state / "crash.json", "{}");
    reporter->report_opened(at(0ms));
    EXPECT_FALSE(std::filesystem::exists(state / "crash.json"));
    EXPECT_EQ(next_done().answered, 1);
    EXPECT_EQ(paths(), (std::vector<std::string> {"POST /device/opened"}));
}

TEST_F(ReporterTest, TheZoneIsSentUntilAcceptedAndAgainWhenItChanges)
{
    const core::SecretString cred("cred-1");
    // A 500 leaves the zone unrecorded. After a 2xx, the same zone is skipped with no job. A new
    // zone or a new counter value posts it again.
    fake.script("POST", "/device/zone", {.status = 500});
    reporter->report_zone(cred);
    EXPECT_EQ(next_done().answered, 1);
    ASSERT_EQ(fake.requests().size(), 1u);
    EXPECT_EQ(fake.requests()[0].body,
        R"({"zone":"Europe/Berlin","device_id":")" + std::string(INSTALLATION_ID) + R"(","device_kind":"desktop"})");
    EXPECT_EQ(fake.requests()[0].header("content-type"), "application/json");

    // The 500 left nothing behind: the next refresh posts again.
    fake.script("POST", "/device/zone", {.status = 204});
    reporter->report_zone(cred);
    EXPECT_EQ(next_done().answered, 1);
    EXPECT_EQ(fake.requests().size(), 2u);

    // Accepted: the same zone is not posted again (decided right here).
    reporter->report_zone(cred);
    reporter->report_zone(cred);
    EXPECT_FALSE(done_rx.try_recv());
    EXPECT_EQ(fake.requests().size(), 2u);

    link_zone("/usr/share/zoneinfo/posix/Asia/Tokyo");
    reporter->report_zone(cred);
    EXPECT_EQ(next_done().answered, 1);
    ASSERT_EQ(fake.requests().size(), 3u);
    EXPECT_NE(fake.requests()[2].body.find(R"("zone":"Asia/Tokyo")"), std::string::npos);

    // A new sign-in period reports the zone again.
    counter->fetch_add(1);
    reporter->report_zone(cred);
    EXPECT_EQ(next_done().answered, 1);
    EXPECT_EQ(fake.requests().size(), 4u);
}

TEST_F(ReporterTest, NoZoneNoReport)
{
    // No link and no etc/timezone in the sysroot mean no zone, so no job is started.
    std::filesystem::remove(root / "etc/localtime");
    reporter->report_zone(core::SecretString("cred-1"));
    EXPECT_FALSE(done_rx.try_recv());
    EXPECT_TRUE(fake.requests().empty());
}

TEST_F(ReporterTest, ACredentialThatCannotBeAHeaderNeverReachesTheNetwork)
{
    // Each credential holds a newline, CR LF, a NUL or DEL. Each job still finishes, with no
    // response, and no request reaches the fake.
    const std::string credentials[] = {
        "cred\nX-Injected: 1",
        "cred\r\n",
        std::string("cred\0tail", 9),
        "cred\x7f",
    };
    fake.script("POST", "/device/opened", {.status = 200});
    fake.script("POST", "/device/zone", {.status = 200});
    std::uint64_t key = 10;
    for (const auto& text : credentials) {
        SCOPED_TRACE(testing::PrintToString(text));
        // A new period for each, so the throttle always allows.
        counter->store(++key);
        *credential = core::SecretString(text);
        reporter->report_opened(at(0ms));
        EXPECT_EQ(next_done().answered, 0);
        reporter->report_zone(core::SecretString(text));
        EXPECT_EQ(next_done().answered, 0);
    }
    EXPECT_TRUE(fake.requests().empty());
}

TEST_F(ReporterTest, AReportPreparedBeforeASignOutIsNotSentAfterIt)
{
    ASSERT_TRUE(resident::report::write_crash_file(state, {"linux", "crash", "main", "panic: x", "0.3.0"}));
    // The opened request hangs until released, so the zone job waits behind it.
    fake.script("POST", "/device/opened", {.stall = true});
    // While the opened request stalls, the zone job queues behind it, and the counter then
    // advances.
    reporter->report_opened(at(0ms));
    ASSERT_TRUE(fake.wait_for_requests(1, 30s));
    reporter->report_zone(core::SecretString("cred-1"));
    counter->fetch_add(1);
    fake.release_stalls();
    // After release, the opened job reports one response but skips the pending incident. The zone
    // job sends nothing, because the counter changed after both were prepared.
    EXPECT_EQ(next_done().answered, 1);
    EXPECT_EQ(next_done().answered, 0);
    // Neither the incident nor the zone went out under the new counter.
    EXPECT_EQ(paths(), (std::vector<std::string> {"POST /device/opened"}));
}

TEST_F(ReporterTest, CancelStopsAWaitingJob)
{
    fake.script("POST", "/device/opened", {.stall = true});
    fake.script("POST", "/device/zone", {.status = 200});
    reporter->report_opened(at(0ms));
    ASSERT_TRUE(fake.wait_for_requests(1, 30s));
    reporter->report_zone(core::SecretString("cred-1"));
    // cancel_reports ends both the stalled opened job and the queued zone job. The zone request in
    // the path list comes from the new job started afterwards.
    reporter->cancel_reports();
    // Both jobs end without a report; a new zone job shows the worker is free.
    reporter->report_zone(core::SecretString("cred-1"));
    EXPECT_EQ(next_done().kind, ReportDone::Kind::Zone);
    EXPECT_EQ(paths(), (std::vector<std::string> {"POST /device/opened", "POST /device/zone"}));
}
