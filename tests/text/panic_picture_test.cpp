// The panic picture: the BMP reader on good, odd and damaged files, and the
// quick action that shows it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "engine/actions.h"
#include "platform/files.h"
#include "text/message_window.h"
#include "window_test_util.h"

namespace velm::test {
namespace {

// Writes the low 16 bits of v as two bytes, lowest first, so 24 becomes 0x18 then 0x00; the caller
// keeps at + 1 inside b.
void put16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
// Same little-endian order over four bytes: 40 becomes 0x28, 0, 0, 0.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// A BMP of w x h whose pixel (x, y) has blue x * 40, green y * 40, red 200.
// Rows bottom-up unless top_down; 8 bits use a palette entry per pixel.
Bytes makeBmp(int w, int h, int bits, bool top_down) {
  // Only 8-bit pictures carry a palette, 256 four-byte entries placed straight after the 54 header
  // bytes.
  const std::size_t palette = bits == 8 ? 256 * 4 : 0;
  // Each row is padded to a multiple of 4 bytes: w = 3 at 24 bits gives (72 + 31) / 32 * 4 = 12
  // bytes, and at 8 bits (24 + 31) / 32 * 4 = 4.
  const std::size_t row = ((static_cast<std::size_t>(w) * bits + 31) / 32) * 4;
  // Pixels start after the 14-byte file header and the 40-byte info header, plus the palette: 1078
  // for 8 bits, 54 otherwise.
  const std::size_t offset = 54 + palette;
  Bytes b(offset + row * h, 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, static_cast<std::uint32_t>(b.size()));
  put32(b, 10, static_cast<std::uint32_t>(offset));
  put32(b, 14, 40);
  put32(b, 18, static_cast<std::uint32_t>(w));
  // A negative height marks rows stored top-down; the unsigned cast keeps the two's complement
  // bits of -h.
  put32(b, 22, static_cast<std::uint32_t>(top_down ? -h : h));
  put16(b, 26, 1);
  put16(b, 28, static_cast<unsigned>(bits));
  for (int y = 0; y < h; ++y) {
    // Bottom-up files store y = 0 last: with h = 2, y = 0 goes to file row 1.
    const int file_row = top_down ? y : h - 1 - y;
    for (int x = 0; x < w; ++x) {
      const std::uint8_t blue = static_cast<std::uint8_t>(x * 40);
      const std::uint8_t green = static_cast<std::uint8_t>(y * 40);
      std::uint8_t* p = b.data() + offset + row * file_row;
      if (bits == 8) {
        // Every pixel gets its own palette entry, so w * h must stay within 256; 3 x 2 uses
        // entries 0 to 5 and 5 x 4 uses 0 to 19.
        const int index = y * w + x;
        p[x] = static_cast<std::uint8_t>(index);
        std::uint8_t* entry = b.data() + 54 + 4 * index;
        entry[0] = blue;
        entry[1] = green;
        entry[2] = 200;
      } else {
        // Each pixel takes 3 or 4 bytes, stored blue, green, red.
        p += static_cast<std::size_t>(x) * (bits / 8);
        p[0] = blue;
        p[1] = green;
        p[2] = 200;
        if (bits == 32) p[3] = 7;  // ignored: the picture is opaque
      }
    }
  }
  return b;
}

// All six combinations of depth and row order must decode to the same colours, each with alpha
// 255.
TEST(Bmp, ReadsEightTwentyFourAndThirtyTwoBitPicturesEitherWayUp) {
  for (int bits : {8, 24, 32}) {
    for (bool top_down : {false, true}) {
      Bytes file = makeBmp(3, 2, bits, top_down);
      auto image = decodeBmp(file.data(), file.size());
      ASSERT_TRUE(image.has_value()) << bits << " " << top_down;
      ASSERT_EQ(image->width, 3);
      ASSERT_EQ(image->height, 2);
      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
          EXPECT_EQ(pixelAt(*image, x, y), makePixel(200, y * 40, x * 40, 255))
              << bits << " " << top_down << " " << x << "," << y;
        }
      }
    }
  }
}

TEST(Bmp, RefusesWhatItCannotRead) {
  struct Case {
    const char* what;
    std::size_t at;  // byte to change, or the size to cut to with cut
    std::uint32_t value;
    bool cut;
  };
  // For 3 x 2 at 24 bits the whole file is 54 + 2 * 12 = 78 bytes, so a cut to 60 leaves part of
  // the pixels and a cut to 20 ends inside the info header.
  const Case cases[] = {
      {"magic", 0, 'X', false},          {"four bits", 28, 4, false},
      {"run-length", 30, 1, false},      {"zero width", 18, 0, false},
      {"huge width", 18, 100000, false}, {"pixels past the end", 10, 0xFFFFFF00u, false},
      {"short pixel data", 60, 0, true}, {"short header", 20, 0, true},
  };
  for (const Case& c : cases) {
    Bytes file = makeBmp(3, 2, 24, false);
    if (c.cut) {
      file.resize(c.at);
    } else if (c.at == 0 || c.at == 28 || c.at == 30) {
      if (c.at == 28 || c.at == 30) {
        put16(file, c.at, c.value);
      } else {
        file[0] = static_cast<std::uint8_t>(c.value);
      }
    } else {
      put32(file, c.at, c.value);
    }
    EXPECT_FALSE(decodeBmp(file.data(), file.size()).has_value()) << c.what;
  }
  // A null pointer with zero length must also be refused.
  EXPECT_FALSE(decodeBmp(nullptr, 0).has_value());
}

// The fixed seed keeps the 4000 rounds repeatable; each round overwrites 1 to 6 random bytes and
// in a quarter of rounds also cuts the file to a random shorter length, possibly zero.
TEST(Bmp, MutatedFilesNeverReadOutsideTheData) {
  std::mt19937 random(7);
  const Bytes good = makeBmp(5, 4, 8, false);
  for (int round = 0; round < 4000; ++round) {
    Bytes file = good;
    const int changes = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < changes; ++i) {
      file[random() % file.size()] = static_cast<std::uint8_t>(random());
    }
    if (random() % 4 == 0) file.resize(random() % file.size());
    auto image = decodeBmp(file.data(), file.size());
    if (image) {
      // Damaged input may still decode, but only to an image that passes wellFormed.
      EXPECT_TRUE(wellFormed(*image));
    }
  }
}

TEST(PanicPicture, ShownFromTheGameFolderAndCancelledWhenMissingOrDamaged) {
  struct Case {
    const char* file_name;  // nullptr: no file
    bool damaged;
    int overlay;
  };
  const Case cases[] = {
      {"PANIC.BMP", false, 7},
      {"panic.bmp", false, 7},  // letter case of the file system ignored
      {nullptr, false, 0},
      {"PANIC.BMP", true, 0},
  };
  int i = 0;
  for (const Case& c : cases) {
    WindowRig rig;
    Engine& e = rig.e();
    // Each case gets its own folder, emptied first so files from an earlier run cannot change the
    // result.
    std::string dir = ::testing::TempDir() + "velm_panic_" + std::to_string(i++);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    e.game_dir = dir;
    if (c.file_name) {
      Bytes file = makeBmp(4, 4, 24, false);
      // Cutting to 40 bytes ends the file inside the info header.
      if (c.damaged) file.resize(40);
      // The test requires a false result from the write here.
      ASSERT_FALSE(writeFileAtomic(joinPath(dir, c.file_name), file));
    }
    // Typing is left in progress with nothing queued, so the check after quickAction shows it
    // finished the typing first.
    e.interp.typing_state = 1;
    e.interp.current_text.clear();
    e.text.page.lines = {"\x82\xA0\x82\xA2"};
    quickAction(e, 16);
    EXPECT_EQ(e.state.overlay_mode, c.overlay) << i;
    EXPECT_EQ(e.interp.typing_state, 0);  // the typing was finished first
    // In the 4 x 4 picture, pixel (1, 1) has blue 40, green 40 and red 200, the colour expected at
    // (1, 1) of the screen.
    Image screen = *makeImage(8, 8);
    drawPanicPicture(e, viewOf(screen));
    if (c.overlay == 7) {
      EXPECT_EQ(pixelAt(screen, 1, 1), makePixel(200, 40, 40, 255));
      // After the picture is released, drawing again must leave the screen blank, as in the cases
      // that showed nothing.
      releaseEmergencyPicture(e);
      screen = *makeImage(8, 8);
      drawPanicPicture(e, viewOf(screen));
    }
    EXPECT_EQ(pixelAt(screen, 1, 1), 0u);
  }
}

}  // namespace
}  // namespace velm::test
