#include "libpng_oracle.hpp"

#include <png.h>

#include <cstring>

namespace quendry::test {

namespace {

struct MemoryReader {
    std::span<const uint8_t> bytes;
    size_t pos = 0;
};

void read_from_memory(png_structp png, png_bytep out, size_t count)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (reader->bytes.size() - reader->pos < count) {
        png_error(png, "read past the end");
    }
    std::memcpy(out, reader->bytes.data() + reader->pos, count);
    reader->pos += count;
}

class ReadStruct {
public:
    ReadStruct()
    {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (png_) {
            info_ = png_create_info_struct(png_);
        }
    }
    ~ReadStruct() { png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }
    ReadStruct(const ReadStruct&) = delete;
    ReadStruct& operator=(const ReadStruct&) = delete;

    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// Kept free of objects with destructors: libpng reports errors by longjmp.
bool decode_into(ReadStruct& rs, MemoryReader& reader, OracleImage& image, std::vector<png_bytep>& rows)
{
    png_structp png = rs.png();
    png_infop info = rs.info();
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_read_fn(png, &reader, read_from_memory);
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_read_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    if (png_get_bit_depth(png, info) != 8) {
        return false;
    }
    int colour = png_get_color_type(png, info);
    if (colour == PNG_COLOR_TYPE_RGB) {
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    } else if (colour != PNG_COLOR_TYPE_RGBA) {
        return false;
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image.pixels.resize(size_t(image.width) * image.height * 4);
    rows.resize(image.height);
    for (size_t y = 0; y < image.height; ++y) {
        rows[y] = image.pixels.data() + y * image.width * 4;
    }
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    return true;
}

} // namespace

std::optional<OracleImage> libpng_decode(std::span<const uint8_t> bytes)
{
    ReadStruct rs;
    if (!rs.png() || !rs.info()) {
        return std::nullopt;
    }
    MemoryReader reader {bytes, 0};
    OracleImage image;
    std::vector<png_bytep> rows;
    if (!decode_into(rs, reader, image, rows)) {
        return std::nullopt;
    }
    return image;
}

} // namespace quendry::test
