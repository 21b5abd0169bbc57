/*
 * Writes pictures with WritePng, decodes them again with libpng and compares size, alpha and every
 * byte. Pattern makes the pixels, ReadPng reads them back, and each test works in a scratch folder
 * that its fixture makes first. WritePng answers with an empty string on success and a reason on
 * failure, and the tests also list the folder afterwards to see that no other file stays behind.
 */
#include "platform/png_writer.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scratch_files.h"

namespace spaceduel {
namespace {

// read turns true only when libpng has decoded the whole picture; the size may be filled in even
// if it stays false.
struct ReadBack {
    bool read = false;
    int width = 0;
    int height = 0;
    bool alpha = false;
    std::vector<uint8_t> pixels;  // as stored: RGB or RGBA
};

// The file decoded by libpng itself, in the format it was stored in.
ReadBack ReadPng(const std::string& path) {
    ReadBack back;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return back;
    back.width = static_cast<int>(image.width);
    back.height = static_cast<int>(image.height);
    back.alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // The format has to be settled before PNG_IMAGE_SIZE, which counts the channels from it: 5 x 3
    // pixels take 60 bytes as RGBA and 45 as RGB.
    image.format = back.alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    back.pixels.resize(PNG_IMAGE_SIZE(image));
    back.read = png_image_finish_read(&image, nullptr, back.pixels.data(), 0, nullptr) != 0;
    return back;
}

// Every byte different from its neighbours, so a swapped channel, a lost row
// or a shifted column shows.
std::vector<uint8_t> Pattern(int width, int height, int channels) {
    // The sum wraps at 256: pixel (10, 0) gives 70, 171 and, from 272, 16.
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) pixels.push_back(static_cast<uint8_t>(x * 7 + y * 13 + c * 101));
    return pixels;
}

class PngWriterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.Made()); }
    ScratchFolder folder_;
};

TEST_F(PngWriterTest, WritesThePictureAsItIsGiven) {
    struct Case {
        int width, height;
        PngPixels format;
    };
    // Both rounds use the same path, so the second also writes over the first one's picture.
    for (const Case& c : {Case{640, 480, PngPixels::Rgb}, Case{5, 3, PngPixels::Rgba}}) {
        const bool alpha = c.format == PngPixels::Rgba;
        const std::string path = folder_ / "shot.png";
        const std::vector<uint8_t> pixels = Pattern(c.width, c.height, alpha ? 4 : 3);
        ASSERT_EQ(WritePng(path, c.width, c.height, c.format, pixels), "");
        const ReadBack back = ReadPng(path);
        ASSERT_TRUE(back.read);
        EXPECT_EQ(back.width, c.width);
        EXPECT_EQ(back.height, c.height);
        EXPECT_EQ(back.alpha, alpha);
        EXPECT_EQ(back.pixels, pixels);
        EXPECT_EQ(NamesIn(folder_.Path()), std::set<std::string>{"shot.png"});
    }
}

TEST_F(PngWriterTest, ReplacesAnOldFileWhole) {
    const std::string path = folder_ / "shot.png";
    WriteFile(path, "old");
    const std::vector<uint8_t> pixels = Pattern(2, 2, 3);
    ASSERT_EQ(WritePng(path, 2, 2, PngPixels::Rgb, pixels), "");
    EXPECT_EQ(ReadPng(path).pixels, pixels);
    EXPECT_EQ(NamesIn(folder_.Path()), std::set<std::string>{"shot.png"});
}

// Whatever goes wrong: one reason naming the file, and nothing new on the
// disk, neither a half picture nor a temporary file.
TEST_F(PngWriterTest, FailuresLeaveNoFile) {
    const std::vector<uint8_t> screen = Pattern(640, 480, 3);
    const std::string missingFolder = folder_ / "no-such-folder/shot.png";
    std::string error = WritePng(missingFolder, 640, 480, PngPixels::Rgb, screen);
    EXPECT_EQ(error, "cannot write '" + missingFolder + "': No such file or directory");

    const std::string folderInTheWay = folder_ / "shot.png";
    ASSERT_TRUE(std::filesystem::create_directory(folderInTheWay));
    error = WritePng(folderInTheWay, 640, 480, PngPixels::Rgb, screen);
    EXPECT_EQ(error.rfind("cannot write '" + folderInTheWay + "': ", 0), 0u) << error;
    EXPECT_TRUE(std::filesystem::is_directory(folderInTheWay));

    const std::string wrongSize = folder_ / "wrong.png";
    // An RGB buffer of 921,600 bytes is offered as RGBA, which would need 1,228,800.
    error = WritePng(wrongSize, 640, 480, PngPixels::Rgba, screen);
    EXPECT_EQ(error.rfind("cannot write '" + wrongSize + "': ", 0), 0u) << error;
    // Here the empty buffer fits the size of 0 x 0, so the size itself must be refused.
    EXPECT_NE(WritePng(wrongSize, 0, 0, PngPixels::Rgb, {}), "");

    EXPECT_EQ(NamesIn(folder_.Path()), std::set<std::string>{"shot.png"});
}

TEST_F(PngWriterTest, FullDiskKeepsTheOldPicture) {
    const std::string path = folder_ / "shot.png";
    const std::vector<uint8_t> old = Pattern(2, 2, 3);
    ASSERT_EQ(WritePng(path, 2, 2, PngPixels::Rgb, old), "");
    // Comparing raw bytes catches a change that would still decode to the same pixels.
    const std::string oldBytes = ReadFile(path);
    std::string error;
    {
        // The limit of 64 bytes holds for the whole process, so the block lifts it before anything
        // else is written.
        FullDisk disk(64);
        ASSERT_TRUE(disk.Active());
        error = WritePng(path, 640, 480, PngPixels::Rgb, Pattern(640, 480, 3));
    }
    EXPECT_EQ(error, "cannot write '" + path + "': File too large");
    EXPECT_EQ(ReadFile(path), oldBytes);
    EXPECT_EQ(NamesIn(folder_.Path()), std::set<std::string>{"shot.png"});
}

}  // namespace
}  // namespace spaceduel
