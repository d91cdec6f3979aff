#include "api/transport.hpp"
#include "core/channel_pump.hpp"
#include "core/job/submit.hpp"
#include "core/thread_name.hpp"
#include "core/worker.hpp"
#include "support/fake_api.hpp"
#include "support/patience.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <latch>
#include <thread>

using namespace quendry;
using core::spawn_worker;
using core::job::JobHandle;
using core::job::submit_cancellable;
using core::job::submit_plain;
using namespace std::chrono_literals;

namespace {

using Channel = std::pair<core::channel::Sender<int>, core::channel::Receiver<int>>;

// Waits (bounded) until the receiver holds `count` messages in total.
std::vector<int> collect(core::channel::Receiver<int>& rx, std::size_t count, std::chrono::milliseconds limit = 5s)
{
    std::vector<int> got;
    auto end = std::chrono::steady_clock::now() + test::patience(limit);
    while (got.size() < count && std::chrono::steady_clock::now() < end) {
        rx.drain([&](int v) { got.push_back(v); });
        std::this_thread::sleep_for(1ms);
    }
    return got;
}

// A gate that holds a worker busy until opened.
struct Gate {
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
};

} // namespace

TEST(Worker, RunsJobsOnANamedThread)
{
    auto worker = spawn_worker();
    auto [tx, rx] = core::channel::make_channel<std::string>();
    submit_plain<std::string>(worker, tx, [](const core::CancelToken&) {
        char kernel[16] = {};
        pthread_getname_np(pthread_self(), kernel, sizeof kernel);
        return core::current_thread_name() + "|" + kernel;
    });
    std::optional<std::string> name;
    for (int i = 0; i < 5000 && !name; ++i) {
        name = rx.try_recv();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, "quendry-provisioning|quendry-provisi");
}

TEST(Worker, RunsJobsOneAtATimeInSubmissionOrderEvenWhenTheFirstIsSlow)
{
    auto worker = spawn_worker();
    auto [tx, rx] = core::channel::make_channel<int>();
    std::atomic<int> running {0};
    std::atomic<bool> overlapped {false};
    auto job = [&](int id, std::chrono::milliseconds work) {
        return [&, id, work](const core::CancelToken&) {
            if (running.fetch_add(1) != 0) overlapped = true;
            std::this_thread::sleep_for(work);
            running.fetch_sub(1);
            return id;
        };
    };
    submit_plain<int>(worker, tx, job(1, 150ms));
    auto handle = submit_cancellable<int>(worker, tx, job(2, 0ms));
    submit_plain<int>(worker, tx, job(3, 20ms));
    EXPECT_EQ(collect(rx, 3), (std::vector<int> {1, 2, 3}));
    EXPECT_FALSE(overlapped);
}

TEST(Worker, TwoWorkersRunAtTheSameTime)
{
    auto first = spawn_worker();
    auto second = spawn_worker();
    auto [tx, rx] = core::channel::make_channel<int>();
    // Each job waits for the other: on one shared thread this would time out.
    auto meet = std::make_shared<std::latch>(2);
    auto job = [meet](int id) {
        return [meet, id](const core::CancelToken&) {
            meet->count_down();
            auto end = std::chrono::steady_clock::now() + 5s;
            while (!meet->try_wait() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(1ms);
            return meet->try_wait() ? id : -id;
        };
    };
    submit_plain<int>(first, tx, job(1));
    submit_plain<int>(second, tx, job(2));
    auto got = collect(rx, 2);
    std::ranges::sort(got);
    EXPECT_EQ(got, (std::vector<int> {1, 2}));
}

// Every way a controller lets go of a queued job: the job, when its turn
// comes, sends nothing; the job after it still runs.
TEST(Worker, AJobLetGoWhileQueuedSendsNothing)
{
    struct Case {
        const char* name;
        std::function<void(JobHandle&)> let_go;
    };
    const Case cases[] = {
        {"cancel", [](JobHandle& h) { core::job::cancel(h); }},
        {"cancel twice",
            [](JobHandle& h) {
                core::job::cancel(h);
                core::job::cancel(h);
            }},
        {"replace", [](JobHandle& h) { h = JobHandle(); }},
        {"drop", [](JobHandle& h) { JobHandle gone = std::move(h); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto worker = spawn_worker();
        auto [tx, rx] = core::channel::make_channel<int>();
        Gate gate;
        submit_plain<int>(worker, tx, [opened = gate.opened](const core::CancelToken&) {
            opened.wait();
            return 1;
        });
        std::atomic<bool> ran {false};
        auto handle = submit_cancellable<int>(worker, tx, [&](const core::CancelToken&) {
            ran = true;
            return 2;
        });
        EXPECT_TRUE(handle.holds_signal());
        c.let_go(handle);
        EXPECT_FALSE(handle.holds_signal());
        submit_plain<int>(worker, tx, [](const core::CancelToken&) { return 3; });
        gate.open.set_value();
        EXPECT_EQ(collect(rx, 2), (std::vector<int> {1, 3}));
        EXPECT_FALSE(ran);
    }
}

TEST(Worker, AJobCancelledWhileRunningSendsNothingAndTheNextOneRuns)
{
    auto worker = spawn_worker();
    auto [tx, rx] = core::channel::make_channel<int>();
    std::promise<void> started;
    auto handle = submit_cancellable<int>(worker, tx, [&](const core::CancelToken& cancel) {
        started.set_value();
        while (!cancel.cancelled())
            std::this_thread::sleep_for(1ms);
        return 1; // the result of work that was no longer wanted
    });
    started.get_future().wait();
    handle = submit_cancellable<int>(worker, tx, [](const core::CancelToken&) { return 2; });
    // Jobs run in order: the cancelled one ended before the next began, so
    // anything it sent would have come first.
    EXPECT_EQ(collect(rx, 1), (std::vector<int> {2}));
    EXPECT_FALSE(rx.try_recv());
}

TEST(Worker, AJobWhoseControllerIsGoneCompletesAndTheWorkerGoesOn)
{
    auto worker = spawn_worker();
    auto [gone_tx, gone_rx] = core::channel::make_channel<int>();
    gone_rx = core::channel::Receiver<int>();
    std::promise<bool> sent;
    submit_plain<int>(worker, gone_tx, [](const core::CancelToken&) { return 1; });
    auto [tx, rx] = core::channel::make_channel<int>();
    submit_plain<int>(worker, tx, [&](const core::CancelToken&) {
        sent.set_value(gone_tx.send(9));
        return 2;
    });
    EXPECT_EQ(collect(rx, 1), (std::vector<int> {2}));
    EXPECT_FALSE(sent.get_future().get());
}

TEST(Worker, ThePumpDrainsResultsOnTheMainLoopInArrivalOrder)
{
    auto worker = spawn_worker();
    auto [tx, rx] = core::channel::make_channel<int>();
    std::vector<int> applied;
    int ticks_after = 0;
    auto pump = core::channel::start_pump<int>(
        std::move(rx), 5, [&](int v) { applied.push_back(v); }, [&] { ++ticks_after; });
    for (int i = 1; i <= 3; ++i)
        submit_plain<int>(worker, tx, [i](const core::CancelToken&) { return i; });
    auto end = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (applied.size() < 3 && g_get_monotonic_time() < end)
        g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(applied, (std::vector<int> {1, 2, 3}));
    EXPECT_GT(ticks_after, 0);
}

// The real figure is in bench/; this only shows the cancel reaches a request
// that is waiting on a silent server.
TEST(Worker, CancellingAnInFlightRequestEndsItPromptly)
{
    test::FakeApi api;
    api.script("GET", "/device/money/overview", {.stall = true});
    auto client = api::build_http_client(30s);
    auto worker = spawn_worker();
    auto [tx, rx] = core::channel::make_channel<int>();
    std::promise<std::chrono::steady_clock::time_point> ended;
    auto handle = submit_cancellable<int>(worker, tx, [&](const core::CancelToken& cancel) {
        auto request = api::make_request(api::Method::Get, api.base_url(), "/device/money/overview");
        auto sent = api::send(client, request, cancel);
        ended.set_value(std::chrono::steady_clock::now());
        return sent ? 1 : 0;
    });
    ASSERT_TRUE(api.wait_for_requests(1, 5s));
    auto cancelled_at = std::chrono::steady_clock::now();
    core::job::cancel(handle);
    auto future = ended.get_future();
    ASSERT_EQ(future.wait_for(test::patience(10s)), std::future_status::ready);
    // Well short of the client's 30 s time-out, the only other way out.
    EXPECT_LT(future.get() - cancelled_at, 10s);
    // Jobs run in order: once the next one has reported, the cancelled one
    // has ended, and anything it sent would have come first.
    submit_plain<int>(worker, tx, [](const core::CancelToken&) { return 2; });
    EXPECT_EQ(collect(rx, 1), (std::vector<int> {2}));
    api.release_stalls();
}

TEST(Worker, KeepsTakingJobsAfterItWasIdle)
{
    auto worker = spawn_worker();
    auto [tx, rx] = core::channel::make_channel<int>();
    for (int i = 1; i <= 3; ++i) {
        submit_plain<int>(worker, tx, [i](const core::CancelToken&) { return i; });
        EXPECT_EQ(collect(rx, 1), (std::vector<int> {i}));
    }
}

namespace {

int worker_threads()
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == "quendry-provisi") ++count;
    }
    return count;
}

bool wait_for_threads(const std::function<bool(int)>& ok)
{
    for (int i = 0; i < 5000; ++i) {
        if (ok(worker_threads())) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

} // namespace

TEST(Worker, DroppingTheLastCopyEndsTheThreadAfterTheJobInHand)
{
    ASSERT_TRUE(wait_for_threads([](int n) { return n == 0; })) << "threads of earlier tests still run";
    auto [tx, rx] = core::channel::make_channel<int>();
    Gate gate;
    {
        auto worker = spawn_worker();
        auto copy = worker;
        submit_plain<int>(worker, tx, [opened = gate.opened](const core::CancelToken&) {
            opened.wait();
            return 1;
        });
        ASSERT_TRUE(wait_for_threads([](int n) { return n == 1; }));
    }
    EXPECT_EQ(worker_threads(), 1);
    gate.open.set_value();
    EXPECT_EQ(collect(rx, 1), (std::vector<int> {1}));
    EXPECT_TRUE(wait_for_threads([](int n) { return n == 0; }));
}
