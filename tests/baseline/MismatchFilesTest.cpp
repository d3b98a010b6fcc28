// What a reviewer gets on a mismatch: the diff picture marks changed pixels, fades the
// rest and shows the masks; the three pictures are written whole, beside the report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/desktop/baseline/DiffPicture.h"
#include "platform/desktop/baseline/MismatchFiles.h"
#include "platform/image/Image.h"
#include "tests/support/FileText.h"

namespace {

namespace fs = std::filesystem;
using baseline::CompareOptions;
using Picture = image::Image;

// 60 x 40, left half dark red, right half white, with a black dot of 4 x 4 at (x, y).
Picture Scene(int x, int y) {
    Picture picture(60, 40);
    cairo_t* cr = cairo_create(picture.Surface());
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.5, 0, 0);
    cairo_rectangle(cr, 0, 0, 30, 40);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, x, y, 4, 4);
    cairo_fill(cr);
    cairo_destroy(cr);
    return picture;
}

uint32_t At(const Picture& picture, int x, int y) {
    cairo_surface_flush(picture.Surface());
    const unsigned char* row = cairo_image_surface_get_data(picture.Surface()) +
                               y * cairo_image_surface_get_stride(picture.Surface());
    return reinterpret_cast<const uint32_t*>(row)[x];
}

int Red(uint32_t p) {
    return (p >> 16) & 0xFF;
}
int Green(uint32_t p) {
    return (p >> 8) & 0xFF;
}
int Blue(uint32_t p) {
    return p & 0xFF;
}

class MismatchFilesTest : public ::testing::Test {
protected:
    MismatchFilesTest() { fs::create_directories(m_folder); }
    ~MismatchFilesTest() override { fs::remove_all(m_folder); }

    const Picture m_expected = Scene(40, 10);
    const Picture m_actual = Scene(44, 10);  // the dot moved right by its width
    const fs::path m_folder =
        fs::temp_directory_path() / ("tolvex-baseline-" + std::to_string(::getpid()));
};

TEST_F(MismatchFilesTest, DiffMarksChangesFadesTheRestAndShowsMasks) {
    CompareOptions options;
    options.masks = {{0, 30, 20, 10}};
    const Picture diff = baseline::DrawDiff(m_actual.Surface(), m_expected.Surface(), options);
    ASSERT_EQ(diff.Width(), 60);
    ASSERT_EQ(diff.Height(), 40);
    // Where the dot was and where it is now.
    EXPECT_EQ(At(diff, 41, 11), baseline::kDiffChanged);
    EXPECT_EQ(At(diff, 46, 12), baseline::kDiffChanged);
    // Unchanged: light grey, the red half a little darker than the white one.
    for (const auto& [x, y] : {std::pair{10, 10}, {55, 35}}) {
        const uint32_t p = At(diff, x, y);
        EXPECT_EQ(Red(p), Green(p)) << x << "," << y;
        EXPECT_EQ(Green(p), Blue(p)) << x << "," << y;
        EXPECT_GE(Red(p), 191) << x << "," << y;
    }
    EXPECT_LT(Red(At(diff, 10, 10)), Red(At(diff, 55, 35)));
    // Masked: blue tint, with hatching lines.
    int hatched = 0;
    for (int y = 30; y < 40; ++y)
        for (int x = 0; x < 20; ++x) {
            const uint32_t p = At(diff, x, y);
            hatched += p == baseline::kDiffHatch;
            EXPECT_GT(Blue(p), Red(p) + 40) << x << "," << y;
        }
    EXPECT_GT(hatched, 20);
    EXPECT_LT(hatched, 100);
    EXPECT_EQ(Blue(At(diff, 21, 35)), Red(At(diff, 21, 35)));  // just outside the mask

    // Pictures of other sizes: nothing compared, all changed.
    const Picture other = Scene(0, 0);
    const Picture wider(61, 40);
    const Picture all = baseline::DrawDiff(wider.Surface(), other.Surface(), {});
    EXPECT_EQ(At(all, 0, 0), baseline::kDiffChanged);
    EXPECT_EQ(At(all, 59, 39), baseline::kDiffChanged);
}

TEST_F(MismatchFilesTest, WritesTheThreePicturesWhole) {
    const baseline::MismatchFiles files{m_folder / "home.actual.png",
                                        m_folder / "home.expected.png", m_folder / "home.diff.png"};
    // A link at a target is replaced, never written through.
    const fs::path elsewhere = m_folder / "elsewhere.txt";
    std::ofstream(elsewhere) << "keep";
    fs::create_symlink(elsewhere, files.diff);

    std::string error;
    ASSERT_TRUE(baseline::WriteMismatch(m_actual, m_expected, {}, files, error)) << error;
    Picture read[3];
    const fs::path* paths[3] = {&files.actual, &files.expected, &files.diff};
    for (int i = 0; i < 3; ++i) {
        read[i] = Picture::ReadPng(*paths[i], error);
        ASSERT_TRUE(read[i]) << error;
        EXPECT_EQ(fs::status(*paths[i]).permissions() & fs::perms::others_read,
                  fs::perms::others_read);
    }
    EXPECT_TRUE(baseline::Compare(read[0].Surface(), m_actual.Surface()).passed);
    EXPECT_TRUE(baseline::Compare(read[1].Surface(), m_expected.Surface()).passed);
    EXPECT_EQ(At(read[2], 41, 11), baseline::kDiffChanged);
    EXPECT_FALSE(fs::is_symlink(files.diff));
    EXPECT_EQ(ReadFileText(elsewhere), "keep");
    // Nothing but the pictures and the planted file: no temporary left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 4);
}

TEST_F(MismatchFilesTest, FailuresNameTheFile) {
    std::string error;
    const baseline::MismatchFiles files{m_folder / "none" / "a.png", m_folder / "none" / "e.png",
                                        m_folder / "none" / "d.png"};
    EXPECT_FALSE(baseline::WriteMismatch(m_actual, m_expected, {}, files, error));
    EXPECT_NE(error.find("none/a.png: "), std::string::npos) << error;

    EXPECT_FALSE(Picture::ReadPng(m_folder / "missing.png", error));
    EXPECT_NE(error.find("missing.png: "), std::string::npos) << error;
    std::ofstream(m_folder / "broken.png") << "not a picture";
    EXPECT_FALSE(Picture::ReadPng(m_folder / "broken.png", error));
    EXPECT_NE(error.find("broken.png: "), std::string::npos) << error;
}

TEST_F(MismatchFilesTest, PicturesWithoutAlphaReadAsOpaque) {
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
    cairo_t* cr = cairo_create(rgb);
    cairo_set_source_rgb(cr, 0, 0.5, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    const fs::path file = m_folder / "rgb.png";
    cairo_surface_write_to_png(rgb, file.c_str());
    cairo_surface_destroy(rgb);
    std::string error;
    const Picture read = Picture::ReadPng(file, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(cairo_image_surface_get_format(read.Surface()), CAIRO_FORMAT_ARGB32);
    EXPECT_EQ(At(read, 3, 3) >> 24, 0xFFu);
    EXPECT_EQ(Blue(At(read, 3, 3)), 255);
}

}  // namespace
