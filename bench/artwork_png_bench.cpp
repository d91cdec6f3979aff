// Decoding a 256 x 256 RGBA PNG with the program's own decoder next to
// libpng on the same bytes (every row filter in use, as an encoder mixes
// them). The ratio shows what owning the decoder costs.
#include "graphics/artwork/png.hpp"

#include "libpng_oracle.hpp"
#include "support/png_writer.hpp"

#include "ratio.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

const std::vector<uint8_t>& image_file()
{
    static const std::vector<uint8_t> file = [] {
        constexpr uint32_t side = 256;
        std::vector<uint8_t> pixels(size_t(side) * side * 4);
        uint32_t state = 7;
        for (uint32_t y = 0; y < side; ++y) {
            for (uint32_t x = 0; x < side; ++x) {
                state = state * 1664525u + 1013904223u;
                uint8_t* p = pixels.data() + (size_t(y) * side + x) * 4;
                p[0] = uint8_t(x + (state >> 30));
                p[1] = uint8_t(y * 2 + (state >> 29));
                p[2] = uint8_t((x ^ y) + (state >> 31));
                p[3] = uint8_t(255 - (x + y) / 4);
            }
        }
        return quendry::test::encode_png(side, side, pixels);
    }();
    return file;
}

void BM_QuendryDecode(benchmark::State& state)
{
    const auto& file = image_file();
    for (auto _ : state) {
        auto image = quendry::graphics::artwork::decode_png(file, 256, true);
        if (!image) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(image->pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 256 * 256 * 4);
}

void BM_LibpngDecode(benchmark::State& state)
{
    const auto& file = image_file();
    for (auto _ : state) {
        auto image = quendry::test::libpng_decode(file);
        if (!image) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(image->pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 256 * 256 * 4);
}

BENCHMARK(BM_QuendryDecode)->MinTime(1.0);
BENCHMARK(BM_LibpngDecode)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    return quendry::bench::run_with_ratio(argc, argv,
        {"BM_QuendryDecode", "BM_LibpngDecode",
            [] { return std::string("decode_png / libpng time ratio (256x256 RGBA)"); }, true});
}
