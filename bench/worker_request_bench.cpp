// What a page waits for: a job's round trip (submit, one request to the
// loopback fake device API, result taken from the channel) and how long a
// request waiting on a silent server takes to end after its cancel. Both
// print percentiles of the single runs.
#include "api/request.hpp"
#include "api/transport.hpp"
#include "core/job/submit.hpp"
#include "core/worker.hpp"
#include "support/fake_api.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace quendry;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

void report_percentiles(benchmark::State& state, const char* what, std::vector<double>& micros)
{
    if (micros.empty()) return;
    std::ranges::sort(micros);
    auto at
        = [&](double q) { return micros[std::min(micros.size() - 1, static_cast<std::size_t>(q * micros.size()))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p90_us"] = at(0.90);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.back();
    std::printf("%s over %zu runs: p50 %.0f us, p90 %.0f us, p99 %.0f us, max %.0f us\n", what, micros.size(), at(0.50),
        at(0.90), at(0.99), micros.back());
}

void BM_JobRoundTrip(benchmark::State& state)
{
    test::FakeApi fake;
    fake.script("GET", "/device/money/overview", {.body = R"({"range":"quarter"})"});
    auto client = api::build_http_client(10s);
    auto worker = core::spawn_worker();
    auto [tx, rx] = core::channel::make_channel<int>();
    std::vector<double> micros;
    for (auto _ : state) {
        auto start = Clock::now();
        auto handle = core::job::submit_cancellable<int>(
            worker, tx, [&, base = fake.base_url()](const core::CancelToken& cancel) {
                auto request
                    = api::bearer_auth(api::make_request(api::Method::Get, base, "/device/money/overview"), "c");
                auto sent = api::send(client, request, cancel);
                return sent ? static_cast<int>(sent->status) : 0;
            });
        std::optional<int> result;
        while (!(result = rx.try_recv()))
            std::this_thread::yield();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        benchmark::DoNotOptimize(result);
    }
    report_percentiles(state, "job round trip", micros);
}

void BM_CancelLatency(benchmark::State& state)
{
    test::FakeApi fake;
    fake.script("GET", "/device/money/overview", {.stall = true});
    auto client = api::build_http_client(30s);
    auto worker = core::spawn_worker();
    auto [tx, rx] = core::channel::make_channel<int>();
    std::vector<double> micros;
    std::size_t arrived = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::atomic<Clock::rep> ended {0};
        auto handle = core::job::submit_cancellable<int>(
            worker, tx, [&, base = fake.base_url()](const core::CancelToken& cancel) {
                auto request = api::make_request(api::Method::Get, base, "/device/money/overview");
                auto sent = api::send(client, request, cancel);
                ended = Clock::now().time_since_epoch().count();
                return sent ? 1 : 0;
            });
        fake.wait_for_requests(++arrived, 5s);
        state.ResumeTiming();
        auto cancelled_at = Clock::now();
        core::job::cancel(handle);
        while (ended.load() == 0)
            std::this_thread::yield();
        auto end = Clock::time_point(Clock::duration(ended.load()));
        micros.push_back(std::chrono::duration<double, std::micro>(end - cancelled_at).count());
        state.PauseTiming();
        fake.release_stalls();
        state.ResumeTiming();
    }
    report_percentiles(state, "cancel latency", micros);
}

BENCHMARK(BM_JobRoundTrip)->UseRealTime()->Iterations(500);
BENCHMARK(BM_CancelLatency)->UseRealTime()->Iterations(200);

} // namespace

BENCHMARK_MAIN();
