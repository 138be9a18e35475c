// Picture bombs: entries of a few dozen bytes whose header claims a huge
// picture that the run-length and LZ stages would really produce. The player
// must refuse them by their size, name each one in its reports and keep its
// picture store empty, and the packer must refuse the same sizes.
#include <gtest/gtest.h>

#include <algorithm>

#include "archive/picture_codec.h"
#include "graphics/graphics.h"
#include "script_run/script_test_util.h"

namespace velm {
namespace {

// A picture entry of width x height that decodes for real: run-length units
// of 8192 four-byte pixels, themselves LZ-coded, so the entry stays tiny.
Bytes bomb(int width, int height) {
  const std::uint64_t pixel_bytes = std::uint64_t(width) * height * 4;
  Bytes runs;
  for (std::uint64_t done = 0; done < pixel_bytes; done += 8192 * 4) {
    runs.insert(runs.end(), {0xFF, 0xFF, 1, 2, 3, 4});
  }
  const Bytes lz = lzEncode(runs, LzEffort::kFast);
  // The 16-byte header and the LZ data in one buffer sized up front.
  Bytes entry(16 + lz.size(), 0);
  entry[2] = kPictureRunLengthFlag;
  entry[3] = 4;
  for (int k = 0; k < 4; ++k) {
    entry[4 + k] = static_cast<std::uint8_t>(lz.size() >> (8 * k));
    entry[8 + k] = static_cast<std::uint8_t>(runs.size() >> (8 * k));
  }
  entry[12] = static_cast<std::uint8_t>(width);
  entry[13] = static_cast<std::uint8_t>(width >> 8);
  entry[14] = static_cast<std::uint8_t>(height);
  entry[15] = static_cast<std::uint8_t>(height >> 8);
  std::copy(lz.begin(), lz.end(), entry.begin() + 16);
  return entry;
}

TEST(HostilePicture, LimitsAreTheStoreBudgetAndTheSideMaximum) {
  struct Case {
    int width, height;
    bool refused;
  };
  const Case cases[] = {
      {8192, 8191, true},   // 256 MiB: the probe's bomb
      {16385, 1, true},     // a side beyond 16384
      {16384, 16, false},   // 1 MiB at the side maximum
      {3840, 4000, false},  // 61,440,000 bytes: exactly the budget
      {3841, 4000, true},
  };
  for (const Case& c : cases) {
    const Bytes entry = bomb(c.width, c.height);
    std::string error;
    const std::optional<Picture> decoded = decodePicture(entry, error);
    EXPECT_EQ(!decoded, c.refused) << c.width << "x" << c.height << ": " << error;
    if (c.refused) {
      EXPECT_NE(error.find("16384 pixels a side and 61440000 bytes"), std::string::npos) << error;
    }
  }
  // The packer states the same limit.
  Picture wide;
  wide.width = 16385;
  wide.height = 1;
  wide.pixels.assign(16385 * 4, 0);
  std::string error;
  EXPECT_FALSE(encodePicture(wide, error));
  EXPECT_NE(error.find("16384 pixels a side"), std::string::npos) << error;
}

TEST(HostilePicture, AnArchiveOfBombsIsReportedAndNeverDecoded) {
  ScriptRun t("bombs");
  const Bytes entry = bomb(8192, 8191);
  ASSERT_LT(entry.size(), 200u);
  std::string script;
  for (int i = 0; i < 59; ++i) {
    const std::string name = "P" + std::to_string(i);
    t.game.pictures[name] = entry;
    script += "@GRA " + name + ",0\n";
  }
  ASSERT_TRUE(t.start(script + "@STOP\n"));
  t.run.runFrames(10);
  EXPECT_EQ(t.e().graphics.store.count, 0);
  EXPECT_EQ(t.e().graphics.store.totalKiB, 0);
  for (const char* name : {"picture P0:", "picture P30:", "picture P58:"}) {
    EXPECT_TRUE(t.reported(name)) << name;
  }
  EXPECT_TRUE(t.reported("8192x8191 (268402688 bytes decoded) refused"));
}

}  // namespace
}  // namespace velm
