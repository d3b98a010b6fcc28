// The one picture type: written as PNG whole or not at all, read back pixel for pixel, and
// copied into a reused image as a recording copies the frames it keeps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/image/Image.h"
#include "tests/engine/TempFolder.h"

namespace {

// An image of that size with a colour that changes from pixel to pixel, half transparent
// in its right half.
image::Image Pattern(int width, int height, int seed) {
    image::Image picture(width, height);
    cairo_t* cr = cairo_create(picture.Surface());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            cairo_set_source_rgba(cr, (x * 37 + seed) % 256 / 255.0, (y * 11) % 256 / 255.0,
                                  (x + y + seed) % 256 / 255.0, x < width / 2 ? 1 : 0.5);
            cairo_rectangle(cr, x, y, 1, 1);
            cairo_fill(cr);
        }
    cairo_destroy(cr);
    return picture;
}

TEST(ImageTest, WritesPngOrSaysWhyNotAndReadsItBackAlike) {
    const image::Image picture = Pattern(7, 5, 3);
    std::string error;
    EXPECT_FALSE(picture.WritePng("/nonexistent-folder/x.png", error));
    EXPECT_THAT(error, ::testing::StartsWith("/nonexistent-folder/x.png: "));
    EXPECT_FALSE(image::Image().WritePng("empty.png", error));
    EXPECT_EQ(error, "empty.png: no picture to write");

    TempFolder folder;
    const auto file = folder.Path() / "pattern.png";
    ASSERT_TRUE(picture.WritePng(file, error)) << error;
    const image::Image back = image::Image::ReadPng(file, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back.Width(), 7);
    EXPECT_EQ(back.Height(), 5);
    // The opaque half comes back byte for byte; the other half as PNG's unpremultiplied
    // colours allow.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            if (x < 3)
                EXPECT_EQ(back.Pixel(x, y), picture.Pixel(x, y)) << x << "," << y;
            else
                EXPECT_EQ(back.Pixel(x, y) >> 24, picture.Pixel(x, y) >> 24) << x << "," << y;
}

TEST(ImageTest, CopiesIntoAReusedImageOfAnySize) {
    const image::Image first = Pattern(6, 4, 1), second = Pattern(6, 4, 2),
                       other = Pattern(9, 3, 1);
    image::Image copy;
    copy.CopyFrom(first);
    EXPECT_TRUE(image::SamePixels(copy, first));
    cairo_surface_t* reused = copy.Surface();
    copy.CopyFrom(second);
    EXPECT_EQ(copy.Surface(), reused) << "the same size keeps its pixels";
    EXPECT_TRUE(image::SamePixels(copy, second));
    EXPECT_FALSE(image::SamePixels(copy, first));
    copy.CopyFrom(other);
    EXPECT_EQ(copy.Width(), 9);
    EXPECT_TRUE(image::SamePixels(copy, other));
    copy.CopyFrom(image::Image());
    EXPECT_FALSE(copy);
}

TEST(ImageTest, AnImageOverAWindowsPixelsDrawsIntoThem) {
    // 32 bits a pixel, rows padded as a window's may be.
    std::vector<uint32_t> pixels(4 * 3, 0);
    image::Image window(reinterpret_cast<unsigned char*>(pixels.data()), 3, 3, 16);
    cairo_t* cr = cairo_create(window.Surface());
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(window.Surface());
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[3], 0u) << "the padding is left alone";
}

}  // namespace
