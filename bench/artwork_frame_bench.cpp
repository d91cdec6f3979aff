// One frame of the animal as the picture draws it: render_frame for the
// model with the most triangles and for the one with the fewest, each into a
// framebuffer of its picture's real render size (twice its logical size),
// with the clip running at 60 frames a second and the animal turning.
// Reports the 50th, 90th and 99th percentile frame times, and each as a ratio
// of the 2 ms a frame may take on the main thread (a 60 Hz display leaves
// 16.7 ms for everything): wall time, and the thread's own processor time,
// which a machine busy with other work disturbs less.
#include "graphics/artwork/animals.hpp"
#include "graphics/artwork/rig.hpp"
#include "graphics/artwork/scene.hpp"
#include "window/artwork/mod.hpp"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace ga = quendry::graphics::artwork;

namespace {

constexpr double FRAME_BUDGET_MS = 2.0;

// The animal with the most (largest) or fewest triangles.
std::string animal_by_triangles(bool largest)
{
    std::string best;
    size_t best_count = 0;
    for (const ga::AnimalModel& row : ga::animal_models()) {
        auto model = ga::load_model(row.bytes);
        if (!model) {
            continue;
        }
        const size_t count = model->indices.size();
        if (best.empty() || (largest ? count > best_count : count < best_count)) {
            best_count = count;
            best = std::string(row.name);
        }
    }
    return best;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty()) return 0.0;
    std::ranges::sort(values);
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

double thread_cpu_ms()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1'000'000.0;
}

struct Percentiles {
    std::string label;
    double p50 = 0.0, p90 = 0.0, p99 = 0.0;
    double cpu_p50 = 0.0, cpu_p90 = 0.0, cpu_p99 = 0.0;
};
std::map<std::string, Percentiles> results;

void run_frames(benchmark::State& state, bool largest)
{
    const std::string name = animal_by_triangles(largest);
    auto scene = ga::prepare_scene(name);
    if (!scene) {
        state.SkipWithError("no scene");
        return;
    }
    const auto size = quendry::window::artwork::picture_size(*scene);
    ga::Framebuffer fb = ga::framebuffer_new(size_t(size.width) * 2, size_t(size.height) * 2);
    // Kept between frames, as the picture keeps it.
    ga::FrameScratch scratch;
    std::vector<double> frame_ms, cpu_ms;
    float t = 0.0f;
    for (auto _ : state) {
        const double cpu_start = thread_cpu_ms();
        const auto start = std::chrono::steady_clock::now();
        ga::render_frame(*scene, fb, t, t * 0.5f, scratch);
        benchmark::DoNotOptimize(fb.color.data());
        const auto end = std::chrono::steady_clock::now();
        cpu_ms.push_back(thread_cpu_ms() - cpu_start);
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        frame_ms.push_back(seconds * 1000.0);
        t += 1.0f / 60.0f;
    }
    Percentiles p {name + " " + std::to_string(fb.width) + "x" + std::to_string(fb.height) + " px, "
            + std::to_string(scene->model.indices.size() / 3) + " triangles",
        percentile(frame_ms, 0.50), percentile(frame_ms, 0.90), percentile(frame_ms, 0.99), percentile(cpu_ms, 0.50),
        percentile(cpu_ms, 0.90), percentile(cpu_ms, 0.99)};
    state.SetLabel(p.label);
    state.counters["p50_ms"] = p.p50;
    state.counters["p90_ms"] = p.p90;
    state.counters["p99_ms"] = p.p99;
    state.counters["cpu_p99_ms"] = p.cpu_p99;
    results[largest ? "largest" : "smallest"] = p;
}

void BM_RenderFrameLargestAnimal(benchmark::State& state)
{
    run_frames(state, true);
}

void BM_RenderFrameSmallestAnimal(benchmark::State& state)
{
    run_frames(state, false);
}

// The parts of a frame that do not depend on the picture: posing and
// skinning the model once.
void BM_PoseLargestAnimal(benchmark::State& state)
{
    auto scene = ga::prepare_scene(animal_by_triangles(true));
    if (!scene) {
        state.SkipWithError("no scene");
        return;
    }
    float t = 0.0f;
    for (auto _ : state) {
        auto posed = ga::skin_vertices(
            scene->model, ga::skin_matrices(scene->model, ga::pose_world_matrices(scene->model, t)));
        benchmark::DoNotOptimize(posed.data());
        t += 1.0f / 60.0f;
    }
}

// Clearing the picture-sized framebuffer.
void BM_ClearFramebuffer(benchmark::State& state)
{
    ga::Framebuffer fb = ga::framebuffer_new(608, 518);
    for (auto _ : state) {
        ga::framebuffer_clear(fb);
        benchmark::DoNotOptimize(fb.color.data());
    }
}

} // namespace

BENCHMARK(BM_PoseLargestAnimal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClearFramebuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderFrameLargestAnimal)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RenderFrameSmallestAnimal)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [which, p] : results) {
        std::printf("frame / %.0f ms budget, %s model (%s): wall p50 %.2f, p90 %.2f, p99 %.2f; processor p50 %.2f, "
                    "p90 %.2f, p99 %.2f\n",
            FRAME_BUDGET_MS, which.c_str(), p.label.c_str(), p.p50 / FRAME_BUDGET_MS, p.p90 / FRAME_BUDGET_MS,
            p.p99 / FRAME_BUDGET_MS, p.cpu_p50 / FRAME_BUDGET_MS, p.cpu_p90 / FRAME_BUDGET_MS,
            p.cpu_p99 / FRAME_BUDGET_MS);
    }
    return 0;
}
