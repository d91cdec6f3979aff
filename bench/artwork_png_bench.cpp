// Steady decoding with the program's own PNG decoder next to libpng on the
// same bytes, one image shape per pair: 256 x 256 RGB and RGBA (every row
// filter in use, as an encoder mixes them), the same RGBA image Adam7
// interlaced, and the texture of a real animal model. The generated images
// are decoded as the Money page decodes institution marks (side limit 256,
// strict chunk order), the texture as the model loader does (neither). Each
// pair prints the
// time ratio (ours / libpng) and both report the minor page faults per
// decode, which show whether buffers are reused or freshly mapped each time.
#include "graphics/artwork/animals.hpp"
#include "graphics/artwork/gltf.hpp"
#include "graphics/artwork/png.hpp"

#include "libpng_oracle.hpp"
#include "support/png_writer.hpp"

#include "ratio.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <string>

namespace ga = quendry::graphics::artwork;

namespace {

std::vector<uint8_t> generated_image(int channels, bool interlaced)
{
    constexpr uint32_t side = 256;
    std::vector<uint8_t> pixels(size_t(side) * side * size_t(channels));
    uint32_t state = 7;
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            state = state * 1664525u + 1013904223u;
            uint8_t* p = pixels.data() + (size_t(y) * side + x) * size_t(channels);
            p[0] = uint8_t(x + (state >> 30));
            p[1] = uint8_t(y * 2 + (state >> 29));
            p[2] = uint8_t((x ^ y) + (state >> 31));
            if (channels == 4) {
                p[3] = uint8_t(255 - (x + y) / 4);
            }
        }
    }
    quendry::test::PngOptions options;
    options.channels = channels;
    options.interlaced = interlaced;
    return quendry::test::encode_png(side, side, pixels, options);
}

// The PNG bytes embedded in the panda's model, as the loader decodes them.
std::vector<uint8_t> model_texture()
{
    auto bytes = ga::embedded_model("panda");
    auto glb = bytes ? ga::parse_glb(*bytes) : std::unexpected(ga::GltfError {});
    if (!glb || glb->document.images.empty() || !glb->document.images[0].bufferView) {
        return {};
    }
    const ga::BufferView& view = glb->document.bufferViews[*glb->document.images[0].bufferView];
    auto data = glb->bin.subspan(view.byteOffset, view.byteLength);
    return {data.begin(), data.end()};
}

// Whether the shape is decoded as a mark from the network.
bool network_shape(int index)
{
    return index < 3;
}

const std::vector<uint8_t>& shape(int index)
{
    static const std::vector<uint8_t> shapes[] = {
        generated_image(3, false),
        generated_image(4, false),
        generated_image(4, true),
        model_texture(),
    };
    return shapes[index];
}

long minor_faults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

template <typename Decode> void run_decode(benchmark::State& state, int index, Decode decode)
{
    const auto& file = shape(index);
    const bool network = network_shape(index);
    uint64_t pixels = 0;
    // One decode first, so that only the steady state is counted.
    if (!decode(file, network, pixels)) {
        state.SkipWithError("decode failed");
        return;
    }
    const long faults_before = minor_faults();
    for (auto _ : state) {
        if (!decode(file, network, pixels)) {
            state.SkipWithError("decode failed");
            break;
        }
    }
    const long faults = minor_faults() - faults_before;
    state.counters["faults_per_decode"] = double(faults) / double(std::max<int64_t>(state.iterations(), 1));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels) * 4);
}

bool decode_ours(const std::vector<uint8_t>& file, bool network, uint64_t& pixels)
{
    auto image = network ? ga::decode_png(file, 256, true) : ga::decode_png(file, ga::PNG_NO_LIMIT, false);
    if (!image) {
        return false;
    }
    pixels = uint64_t(image->width) * image->height;
    benchmark::DoNotOptimize(image->pixels.data());
    return true;
}

bool decode_libpng(const std::vector<uint8_t>& file, bool, uint64_t& pixels)
{
    auto image = quendry::test::libpng_decode(file);
    if (!image) {
        return false;
    }
    pixels = uint64_t(image->width) * image->height;
    benchmark::DoNotOptimize(image->pixels.data());
    return true;
}

void BM_QuendryDecode(benchmark::State& state)
{
    run_decode(state, int(state.range(0)), decode_ours);
}

void BM_LibpngDecode(benchmark::State& state)
{
    run_decode(state, int(state.range(0)), decode_libpng);
}

const char* const SHAPE_NAMES[] = {"256x256 RGB", "256x256 RGBA", "256x256 RGBA Adam7", "panda texture"};

BENCHMARK(BM_QuendryDecode)->DenseRange(0, 3)->MinTime(1.0);
BENCHMARK(BM_LibpngDecode)->DenseRange(0, 3)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    std::vector<quendry::bench::Ratio> ratios;
    for (int i = 0; i < 4; ++i) {
        const std::string arg = "/" + std::to_string(i);
        const std::string name = SHAPE_NAMES[i];
        ratios.push_back({"BM_QuendryDecode" + arg, "BM_LibpngDecode" + arg,
            [name] { return "decode_png / libpng time ratio (" + name + ")"; }, true});
    }
    return quendry::bench::run_with_ratios(argc, argv, std::move(ratios));
}
