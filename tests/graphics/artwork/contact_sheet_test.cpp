// Draws all fifteen animals at time 0 on one stage (one framing window for
// all, so their relative sizes show) into
// QUENDRY_SCREENSHOT_DIR/contact-sheet.png, in name order, five to a row.
#include "graphics/artwork/animals.hpp"
#include "graphics/artwork/scene.hpp"

#include "png_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace quendry::graphics::artwork;

TEST(ContactSheet, AllFifteenOnOneStage)
{
    std::vector<Scene> scenes;
    FrameRect stage {0.0f, 0.0f, 0.0f, 0.0f};
    float bottom = 0.0f;
    for (const AnimalModel& row : animal_models()) {
        auto scene = prepare_scene(row.name);
        ASSERT_TRUE(scene) << row.name;
        const FrameRect& f = scene->frame;
        if (scenes.empty()) {
            stage = f;
            bottom = f.y + f.h;
        }
        stage.x = std::min(stage.x, f.x);
        stage.y = std::min(stage.y, f.y);
        bottom = std::max(bottom, f.y + f.h);
        scenes.push_back(std::move(*scene));
    }
    stage.w = -2.0f * stage.x;
    stage.h = bottom - stage.y;

    constexpr size_t COLUMNS = 5, TILE_W = 320;
    const size_t tile_h = size_t(float(TILE_W) * stage.h / stage.w);
    const size_t rows = (scenes.size() + COLUMNS - 1) / COLUMNS;
    const size_t width = COLUMNS * TILE_W, height = rows * tile_h;
    std::vector<uint8_t> sheet(width * height * 4);
    Framebuffer fb = framebuffer_new(TILE_W, tile_h);
    for (size_t i = 0; i < scenes.size(); ++i) {
        Scene on_stage = scenes[i];
        on_stage.frame = stage;
        render_frame(on_stage, fb, 0.0f, 0.0f);
        size_t drawn = 0;
        const size_t ox = (i % COLUMNS) * TILE_W, oy = (i / COLUMNS) * tile_h;
        for (size_t y = 0; y < tile_h; ++y) {
            for (size_t x = 0; x < TILE_W; ++x) {
                const uint8_t* src = fb.color.data() + (y * TILE_W + x) * 4;
                uint8_t* dst = sheet.data() + ((oy + y) * width + ox + x) * 4;
                // Alternate tile shades on a light ground, so edges show.
                const uint8_t ground = ((i % COLUMNS) + (i / COLUMNS)) % 2 ? 226 : 238;
                for (int c = 0; c < 3; ++c)
                    dst[c] = src[3] ? src[c] : ground;
                dst[3] = 255;
                drawn += src[3] != 0;
            }
        }
        EXPECT_GT(drawn, 200u) << scenes.size() << " " << i;
    }

    const char* dir = std::getenv("QUENDRY_SCREENSHOT_DIR");
    const std::filesystem::path folder = dir ? dir : "screenshots";
    std::filesystem::create_directories(folder);
    const auto png = quendry::tools::modelgen::write_png_rgba(uint32_t(width), uint32_t(height), sheet);
    std::ofstream out(folder / "contact-sheet.png", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    EXPECT_TRUE(out.good());
}
