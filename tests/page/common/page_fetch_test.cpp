#include "api/fetch.hpp"
#include "api/request.hpp"
#include "page/common/page_fetch.hpp"
#include "support/fake_api.hpp"
#include "support/held_ticker.hpp"
#include "support/patience.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "core/record/codec.hpp"

using namespace quendry;
using namespace std::chrono_literals;
using page::common::FetchStatus;

namespace {

struct Overview {
    std::string range;
    static constexpr std::string_view record_name = "Overview";
    static constexpr auto record_fields() { return std::tuple {core::record::required("range", &Overview::range)}; }
};

struct Render {
    FetchStatus status;
    std::optional<std::string> range;
};

class PageFetchTest : public ::testing::Test {
protected:
    using Fetch = page::common::PageFetch<Overview, api::PageClientError, std::string>;

    Fetch::TaskFactory request_task()
    {
        return [base = fake.base_url(), client = client](const std::string& range, std::uint64_t) {
            return Fetch::Task([base, client, range](const core::CancelToken& cancel) {
                auto request = api::with_query(
                    api::bearer_auth(api::make_request(api::Method::Get, base, "/device/money/overview"), "cred"),
                    {{"range", range}});
                return api::fetch<Overview>(client, request, api::PLAIN_RULES, cancel);
            });
        };
    }

    // Like request_task, but the task reads its answer to the end whatever
    // the cancel says (an answer that raced its cancel) and keeps the range
    // it read in `read`, so a test knows the answer did arrive.
    Fetch::TaskFactory reading_task(std::shared_ptr<std::optional<std::string>> read)
    {
        return [base = fake.base_url(), client = client, read](const std::string& range, std::uint64_t) {
            return Fetch::Task([base, client, range, read](const core::CancelToken&) {
                auto request = api::with_query(
                    api::bearer_auth(api::make_request(api::Method::Get, base, "/device/money/overview"), "cred"),
                    {{"range", range}});
                auto outcome = api::fetch<Overview>(client, request, api::PLAIN_RULES, core::CancelToken());
                if (outcome) *read = outcome->range;
                return outcome;
            });
        };
    }

    // Ticks until `done` or a generous limit.
    void tick_until(Fetch& fetch, const std::function<bool()>& done)
    {
        auto end = std::chrono::steady_clock::now() + test::patience(10s);
        while (!done() && std::chrono::steady_clock::now() < end) {
            fetch.tick();
            std::this_thread::sleep_for(2ms);
        }
    }

    // The worker runs one job at a time: once a job queued now has run, every
    // earlier job has ended and sent whatever it was going to send.
    bool worker_drained()
    {
        auto ran = std::make_shared<std::promise<void>>();
        auto done = ran->get_future();
        worker.send({core::CancelToken(), [ran](const core::CancelToken&) { ran->set_value(); }});
        return done.wait_for(test::patience(10s)) == std::future_status::ready;
    }

    test::FakeApi fake;
    api::HttpClient client = api::build_http_client(10s);
    bool signed_in = true;
    std::vector<Render> renders;
    core::ProvisioningWorker worker = core::spawn_worker();
    Fetch fetch {worker, [this] { return signed_in; },
        [this](FetchStatus status, std::optional<Overview> data) {
            renders.push_back({status, data ? std::optional(data->range) : std::nullopt});
        }};
};

} // namespace

TEST_F(PageFetchTest, TheFirstTickRendersOnceAndQuietTicksRenderNothing)
{
    fetch.tick();
    fetch.tick();
    ASSERT_EQ(renders.size(), 1u);
    EXPECT_EQ(renders[0].status, FetchStatus::NotLoaded);
    EXPECT_FALSE(renders[0].range);
}

TEST_F(PageFetchTest, ARefreshThatFailsKeepsWhatWasShown)
{
    fake.script("GET", "/device/money/overview", {.body = R"({"range":"quarter"})"});
    fetch.slot().set_key("quarter");
    fetch.refresh(request_task());
    tick_until(fetch, [&] { return fetch.slot().status() == FetchStatus::Loaded; });
    ASSERT_EQ(fetch.slot().data()->range, "quarter");
    EXPECT_EQ(fake.last_request()->query, "range=quarter");

    fake.script("GET", "/device/money/overview", {.status = 503, .body = R"({"detail":"down"})"});
    fetch.refresh(request_task());
    tick_until(fetch, [&] { return fetch.slot().status() == FetchStatus::Failed; });
    EXPECT_EQ(renders.back().status, FetchStatus::Failed);
    EXPECT_EQ(renders.back().range, "quarter");
}

TEST_F(PageFetchTest, ASupersededRequestNeverReachesTheView)
{
    auto slow = std::make_shared<std::optional<std::string>>();
    fake.script("GET", "/device/money/overview", {.body = R"({"range":"slow"})", .delay = 300ms});
    fetch.refresh(reading_task(slow));
    ASSERT_TRUE(fake.wait_for_requests(1, test::patience(5s)));
    fake.script("GET", "/device/money/overview", {.body = R"({"range":"fast"})"});
    fetch.refresh(request_task());
    tick_until(fetch, [&] { return fetch.slot().status() == FetchStatus::Loaded; });

    // The slow answer was served and read in full before the view is checked.
    ASSERT_TRUE(fake.wait_for_answers(2, test::patience(10s)));
    ASSERT_TRUE(worker_drained());
    ASSERT_EQ(*slow, "slow");
    fetch.tick();
    for (const auto& r : renders)
        EXPECT_NE(r.range, "slow");
    EXPECT_EQ(fetch.slot().data()->range, "fast");
}

TEST_F(PageFetchTest, SignOutResetsTheSlotAndDropsTheAnswerInFlight)
{
    fake.script("GET", "/device/money/overview", {.body = R"({"range":"quarter"})"});
    fetch.refresh(request_task());
    tick_until(fetch, [&] { return fetch.slot().has_data(); });

    fake.script("GET", "/device/money/overview", {.body = R"({"range":"late"})", .delay = 200ms});
    fetch.refresh(request_task());
    ASSERT_TRUE(fake.wait_for_requests(2, test::patience(10s)));
    signed_in = false;
    fetch.tick();
    EXPECT_EQ(renders.back().status, FetchStatus::NotLoaded);
    EXPECT_FALSE(renders.back().range);

    // The sign-out cancels the job in flight; once the worker has finished
    // it, whatever it sent has arrived and must be dropped.
    ASSERT_TRUE(worker_drained());
    fetch.tick();
    EXPECT_FALSE(fetch.slot().has_data());
    // Signing in again fetches nothing by itself.
    signed_in = true;
    auto count = renders.size();
    fetch.tick();
    EXPECT_EQ(renders.size(), count);
}

TEST_F(PageFetchTest, TheObserverSeesOnlyCurrentMessages)
{
    std::vector<std::uint64_t> seen;
    fetch.set_observer([&](const Fetch::Message& m) { seen.push_back(m.request); });
    fake.script("GET", "/device/money/overview", {.status = 404, .body = R"({"detail":"no such account"})"});
    fetch.refresh(request_task());
    tick_until(fetch, [&] { return fetch.slot().status() == FetchStatus::Failed; });
    EXPECT_EQ(seen, (std::vector<std::uint64_t> {1}));
}

namespace {

using page::common::CredentialCell;
using page::common::SignInChange;

// Answers without a server: the task returns what the test set, at once.
class PageFetchShapeTest : public ::testing::Test {
protected:
    using Fetch = page::common::PageFetch<Overview, api::PageClientError>;

    Fetch::TaskFactory answer(std::string range)
    {
        return [range](const std::monostate&, std::uint64_t) {
            return Fetch::Task([range](const core::CancelToken&) -> Fetch::Outcome { return Overview {range}; });
        };
    }
    bool wait_applied(Fetch& f)
    {
        auto end = std::chrono::steady_clock::now() + test::patience(10s);
        while (f.slot().loading() && std::chrono::steady_clock::now() < end) {
            f.tick();
            std::this_thread::yield();
        }
        return !f.slot().loading();
    }

    CredentialCell cell = page::common::new_credential_cell();
    Fetch fetch {core::spawn_worker(), cell};
};

} // namespace

TEST_F(PageFetchShapeTest, TheCredentialCellDrivesSignInChanges)
{
    struct Step {
        std::optional<const char*> credential;
        SignInChange change;
        bool data_kept;
    };
    // Each step starts from a loaded slot under the previous credential.
    const Step steps[] = {
        {"first", SignInChange::SignedIn, false},
        {"first", SignInChange::None, true},
        {"second", SignInChange::Switched, false},
        {std::nullopt, SignInChange::SignedOut, false},
        {std::nullopt, SignInChange::None, false},
    };
    for (const auto& step : steps) {
        if (cell->has_value()) {
            ASSERT_TRUE(fetch.request_refresh(answer("kept")));
            ASSERT_TRUE(wait_applied(fetch));
        }
        if (step.credential) {
            *cell = core::SecretString(*step.credential);
        } else {
            cell->reset();
        }
        EXPECT_EQ(fetch.follow_sign_in(), step.change) << step.credential.value_or("none");
        EXPECT_EQ(fetch.slot().has_data(), step.data_kept) << step.credential.value_or("none");
    }
}

TEST_F(PageFetchShapeTest, RefreshWaitsForASignInAndForTheFetchInFlight)
{
    EXPECT_FALSE(fetch.request_refresh(answer("x"))); // signed out
    EXPECT_FALSE(fetch.load_if_empty(answer("x")));
    *cell = core::SecretString("cred");
    EXPECT_TRUE(fetch.load_if_empty(answer("x")));
    EXPECT_FALSE(fetch.request_refresh(answer("y"))); // one is in flight
    ASSERT_TRUE(wait_applied(fetch));
    EXPECT_FALSE(fetch.load_if_empty(answer("z"))); // something is shown already
    EXPECT_TRUE(fetch.request_refresh(answer("y")));
    ASSERT_TRUE(wait_applied(fetch));
    EXPECT_EQ(fetch.slot().data()->range, "y");
}

TEST_F(PageFetchShapeTest, ThePumpIsOnTheMainLoopOnlyWhileAFetchIsOutOrTheSignInChanged)
{
    test::HeldTicker timers;
    std::vector<FetchStatus> shown;
    fetch.set_renderer([&](FetchStatus status, std::optional<Overview>) { shown.push_back(status); });
    fetch.start(timers.ticker());
    ASSERT_TRUE(fetch.pump_attached());
    timers.fire();
    EXPECT_EQ(shown, std::vector {FetchStatus::NotLoaded});
    EXPECT_FALSE(fetch.pump_attached()) << "nothing asked, nothing to wait for";

    // A sign-in is looked at in the next round, then the pump leaves again.
    *cell = core::SecretString("cred");
    EXPECT_TRUE(fetch.pump_attached());
    timers.fire();
    EXPECT_FALSE(fetch.pump_attached());

    // A fetch attaches it until its answer is applied.
    ASSERT_TRUE(fetch.request_refresh(answer("x")));
    EXPECT_TRUE(fetch.pump_attached());
    ASSERT_TRUE(timers.fire_until([&] { return !fetch.pump_attached(); }));
    ASSERT_TRUE(fetch.slot().has_data());
    EXPECT_EQ(fetch.slot().data()->range, "x");
    EXPECT_EQ(shown.back(), FetchStatus::Loaded);

    // A sign-out while nothing is attached still resets the page.
    cell->reset();
    EXPECT_TRUE(fetch.pump_attached());
    timers.fire();
    EXPECT_FALSE(fetch.slot().has_data());
    EXPECT_EQ(shown.back(), FetchStatus::NotLoaded);
    EXPECT_FALSE(fetch.pump_attached());

    // After stop nothing brings it back.
    fetch.stop();
    *cell = core::SecretString("again");
    EXPECT_FALSE(fetch.pump_attached());
}

namespace {

// An answer in two parts, either of which may fail.
struct PartsMessage {
    std::uint64_t request = 0;
    std::optional<std::string> head;
    std::optional<std::string> tail;
};
struct Joined {
    std::string head;
    std::string tail;
};

} // namespace

TEST(PageFetchMerge, PartsThatArrivedReplaceTheirsAndOnlyACompleteAnswerCountsAsLoaded)
{
    using Fetch = page::common::PageFetch<Joined, api::PageClientError, std::monostate, PartsMessage>;
    auto cell = page::common::new_credential_cell();
    *cell = core::SecretString("cred");
    std::vector<FetchStatus> renders;
    Fetch fetch {
        core::spawn_worker(), cell, [&](FetchStatus status, std::optional<Joined>) { renders.push_back(status); }};
    fetch.set_merge([](std::optional<Joined>& data, PartsMessage&& m) {
        if (!data) data = Joined {};
        if (m.head) data->head = *m.head;
        if (m.tail) data->tail = *m.tail;
        return m.head && m.tail;
    });
    auto send = [&](std::optional<std::string> head, std::optional<std::string> tail) {
        fetch.refresh([&](const std::monostate&, std::uint64_t number) {
            return Fetch::Task([=](const core::CancelToken&) { return PartsMessage {number, head, tail}; });
        });
        auto end = std::chrono::steady_clock::now() + 10s;
        while (fetch.slot().loading() && std::chrono::steady_clock::now() < end) {
            fetch.tick();
            std::this_thread::yield();
        }
        ASSERT_FALSE(fetch.slot().loading());
    };

    send("a", std::nullopt);
    EXPECT_EQ(fetch.slot().status(), FetchStatus::Failed);
    EXPECT_FALSE(fetch.slot().has_data()); // shown, but never complete
    EXPECT_EQ(fetch.slot().data()->head, "a");

    send("b", "c");
    EXPECT_EQ(fetch.slot().status(), FetchStatus::Loaded);
    EXPECT_TRUE(fetch.slot().has_data());

    send(std::nullopt, "d");
    EXPECT_EQ(fetch.slot().status(), FetchStatus::Failed);
    EXPECT_TRUE(fetch.slot().has_data());
    EXPECT_EQ(fetch.slot().data()->head, "b"); // kept
    EXPECT_EQ(fetch.slot().data()->tail, "d"); // replaced
    EXPECT_EQ(renders.back(), FetchStatus::Failed);
}
