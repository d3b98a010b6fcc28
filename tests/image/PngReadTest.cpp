// Reading a PNG (a baseline, say) refuses what cannot be one before decoding it: a FIFO in
// its place at once, a file that is no PNG, a header that claims more than 16 384 pixels on a
// side (a picture bomb, small on disk), and picture data that does not decode, each said so.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/image/Image.h"
#include "tests/engine/TempFolder.h"

namespace {

namespace fs = std::filesystem;

void AppendBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xff);
}

void AppendChunk(std::string& out, const char* type, const std::string& data) {
    AppendBigEndian(out, static_cast<uint32_t>(data.size()));
    const std::string typed = type + data;
    out += typed;
    AppendBigEndian(out,
                    static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                static_cast<uInt>(typed.size()))));
}

// A PNG of width x height one-bit grey pixels, all black, with the picture data given or,
// when none is, the real one deflated (a few KB for millions of pixels).
std::string Png(uint32_t width, uint32_t height, const std::string* data = nullptr) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    AppendBigEndian(header, width);
    AppendBigEndian(header, height);
    header += std::string("\x01\x00\x00\x00\x00", 5);  // depth 1, grey, deflate, no interlace
    AppendChunk(png, "IHDR", header);
    std::string compressed;
    if (data) {
        compressed = *data;
    } else {
        z_stream z{};
        deflateInit(&z, 9);
        const std::string row(1 + (width + 7) / 8, '\0');  // filter byte, then the bits
        char out[65536];
        for (uint32_t y = 0; y <= height; ++y) {
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
            z.avail_in = y < height ? static_cast<uInt>(row.size()) : 0;
            const int flush = y < height ? Z_NO_FLUSH : Z_FINISH;
            do {
                z.next_out = reinterpret_cast<Bytef*>(out);
                z.avail_out = sizeof out;
                deflate(&z, flush);
                compressed.append(out, sizeof out - z.avail_out);
            } while (z.avail_out == 0);
        }
        deflateEnd(&z);
    }
    AppendChunk(png, "IDAT", compressed);
    AppendChunk(png, "IEND", "");
    return png;
}

TEST(PngReadTest, RefusesWhatCannotBeABaselineSayingWhy) {
    TempFolder folder;
    const fs::path fifo = folder.Path() / "fifo.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string garbage = "these bytes are no deflate stream";
    const struct {
        std::string name;
        std::string bytes;  // of the file; empty for the FIFO
        std::string reason;
    } cases[] = {
        {"fifo.png", "", "not a regular file (a FIFO)"},
        {"text.png", "not a picture", "not a PNG file"},
        {"cut.png", std::string("\x89PNG\r\n\x1a\n", 8), "corrupt PNG (no picture header)"},
        {"bomb.png", Png(20000, 20000), "20000 x 20000 pixels, more than 16384 on a side"},
        {"wide.png", Png(16385, 1), "16385 x 1 pixels, more than 16384 on a side"},
        {"corrupt.png", Png(8, 8, &garbage), "corrupt PNG (its picture data does not decode)"},
    };
    for (const auto& c : cases) {
        const fs::path file = folder.Path() / c.name;
        if (!c.bytes.empty()) std::ofstream(file, std::ios::binary) << c.bytes;
        std::string error;
        EXPECT_FALSE(image::Image::ReadPng(file, error)) << c.name;
        EXPECT_EQ(error, file.string() + ": " + c.reason);
    }
    // The bomb is small on disk; what it claims would be 1.6 GB of pixels.
    EXPECT_LT(fs::file_size(folder.Path() / "bomb.png"), 200u * 1024);
}

TEST(PngReadTest, ReadsAPictureAtTheLimitsEdge) {
    TempFolder folder;
    const fs::path file = folder.Path() / "tall.png";
    std::ofstream(file, std::ios::binary) << Png(3, 16384);
    std::string error;
    const image::Image picture = image::Image::ReadPng(file, error);
    ASSERT_TRUE(picture) << error;
    EXPECT_EQ(picture.Width(), 3);
    EXPECT_EQ(picture.Height(), 16384);
    EXPECT_EQ(cairo_image_surface_get_format(picture.Surface()), CAIRO_FORMAT_ARGB32);
    cairo_surface_flush(picture.Surface());
    const auto* pixels =
        reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(picture.Surface()));
    EXPECT_EQ(pixels[0], 0xff000000u);  // opaque black
}

}  // namespace
