// Writes starting corpora for the artwork fuzz targets: PNG files of every
// colour type, filter and interlace the decoder reads, and small rigged
// models. Usage: artwork-fuzz-seeds DIR (fills DIR/png-decoder and
// DIR/glb-loader; the checked-in seeds are fuzz/seeds).
#include "model_fixture.hpp"
#include "support/png_writer.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> pixels(uint32_t w, uint32_t h, int channels)
{
    std::vector<uint8_t> p(size_t(w) * h * channels);
    for (size_t i = 0; i < p.size(); ++i) {
        p[i] = uint8_t(i * 7 + i / 5);
    }
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::filesystem::create_directories(root / "png-decoder");
    std::filesystem::create_directories(root / "glb-loader");

    int n = 0;
    for (int channels : {3, 4}) {
        for (bool interlaced : {false, true}) {
            for (int filter = -1; filter <= 4; ++filter) {
                quendry::test::PngOptions options;
                options.channels = channels;
                options.interlaced = interlaced;
                if (filter >= 0) {
                    options.filter = uint8_t(filter);
                }
                options.idat_chunks = size_t(1 + n % 3);
                auto [w, h] = std::pair {uint32_t(3 + n % 6), uint32_t(2 + n % 5)};
                write(root / "png-decoder" / ("seed-" + std::to_string(n++) + ".png"),
                    quendry::test::encode_png(w, h, pixels(w, h, channels), options));
            }
        }
    }

    quendry::test::ModelFixture model = quendry::test::make_model_fixture();
    write(root / "glb-loader" / "fixture.glb", model.build());
    model.doc()["animations"][0]["samplers"][0]["interpolation"] = "STEP";
    model.doc()["nodes"][2]["children"] = {0};
    write(root / "glb-loader" / "step.glb", model.build());
    return 0;
}
