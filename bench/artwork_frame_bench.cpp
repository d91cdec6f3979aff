// One frame of the animal as the picture draws it: render_frame for the
// model with the most triangles, into a framebuffer of the picture's real
// render size (twice its logical size), with the clip running at 60 frames a
// second and the animal turning. Reports the 50th, 90th and 99th percentile
// frame times in milliseconds; a 60 Hz display leaves 16.7 ms per frame and
// the goal is well under 4 ms.
#include "graphics/artwork/animals.hpp"
#include "graphics/artwork/rig.hpp"
#include "graphics/artwork/scene.hpp"
#include "window/artwork/mod.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace ga = quendry::graphics::artwork;

namespace {

// The animal with the most triangles.
std::string largest_animal()
{
    std::string best;
    size_t most = 0;
    for (const ga::AnimalModel& row : ga::animal_models()) {
        auto model = ga::load_model(row.bytes);
        if (model && model->indices.size() > most) {
            most = model->indices.size();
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

void BM_RenderFrameLargestAnimal(benchmark::State& state)
{
    const std::string name = largest_animal();
    auto scene = ga::prepare_scene(name);
    if (!scene) {
        state.SkipWithError("no scene");
        return;
    }
    const auto size = quendry::window::artwork::picture_size(*scene);
    ga::Framebuffer fb = ga::framebuffer_new(size_t(size.width) * 2, size_t(size.height) * 2);
    std::vector<double> frame_ms;
    float t = 0.0f;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ga::render_frame(*scene, fb, t, t * 0.5f);
        benchmark::DoNotOptimize(fb.color.data());
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        frame_ms.push_back(seconds * 1000.0);
        t += 1.0f / 60.0f;
    }
    state.SetLabel(name + " " + std::to_string(fb.width) + "x" + std::to_string(fb.height) + " px, "
        + std::to_string(scene->model.indices.size() / 3) + " triangles");
    state.counters["p50_ms"] = percentile(frame_ms, 0.50);
    state.counters["p90_ms"] = percentile(frame_ms, 0.90);
    state.counters["p99_ms"] = percentile(frame_ms, 0.99);
}

// The parts of a frame that do not depend on the picture: posing and
// skinning the model once.
void BM_PoseLargestAnimal(benchmark::State& state)
{
    auto scene = ga::prepare_scene(largest_animal());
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

BENCHMARK_MAIN();
