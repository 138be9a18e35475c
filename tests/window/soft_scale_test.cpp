// Scaling on the processor for the window drawn without a GPU, checked
// against the two-pass definition of each case (enlarge by a whole factor
// with nearest neighbour, then sample linearly at pixel centres, clamped at
// the edges), and the choice of that path from the device nodes.
#include "platform/sdl/soft_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/sdl/sdl_platform.h"

namespace velm {
namespace {

// One channel of the picture (n pixels along the axis) sampled at target
// pixel i of t, as the definition says.
double sampleAxis(const std::vector<double>& line, int t, int i) {
  const int n = static_cast<int>(line.size());
  if (t % n == 0) return line[static_cast<std::size_t>(i / (t / n))];
  const int k = t > n ? (t + n - 1) / n : 1;
  const int inner = n * k;
  auto at = [&](int j) { return line[static_cast<std::size_t>(std::clamp(j, 0, inner - 1) / k)]; };
  const double u = (i + 0.5) * inner / t - 0.5;
  const int j = static_cast<int>(std::floor(u));
  const double f = u - j;
  return at(j) * (1 - f) + at(j + 1) * f;
}

std::vector<std::uint32_t> scaleAll(const std::vector<std::uint32_t>& src, int w, int h, int tw,
                                    int th, const ScaleAxis& x, const ScaleAxis& y) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(tw) * th);
  std::vector<std::uint32_t*> rows;
  for (int r = 0; r < th; ++r) rows.push_back(out.data() + static_cast<std::size_t>(r) * tw);
  ScaleScratch scratch;
  scaleRows(reinterpret_cast<const std::uint8_t*>(src.data()), w * 4, x, y, 0, th, rows.data(),
            scratch);
  (void)h;
  return out;
}

TEST(SoftScale, EveryFactorFollowsItsDefinitionAndPartialRedrawsMatchFullOnes) {
  constexpr int kW = 23, kH = 17;
  std::mt19937 rng(7);
  std::vector<std::uint32_t> src(kW * kH);
  for (auto& p : src) p = rng();
  // Own size, whole factors, sharp enlargements, reductions; different
  // factors across and down.
  const int sizes[][2] = {{23, 17}, {46, 51}, {69, 34}, {35, 25}, {50, 40},
                          {31, 19}, {12, 9},  {7, 17},  {23, 30}};
  for (const auto& size : sizes) {
    const int tw = size[0], th = size[1];
    SCOPED_TRACE(testing::Message() << tw << "x" << th);
    const ScaleAxis ax = makeScaleAxis(kW, tw);
    const ScaleAxis ay = makeScaleAxis(kH, th);
    const std::vector<std::uint32_t> out = scaleAll(src, kW, kH, tw, th, ax, ay);
    int worst = 0;
    for (int c = 0; c < 4; ++c) {
      // The channel along x for every picture row, then along y.
      std::vector<std::vector<double>> across(kH, std::vector<double>(tw));
      for (int r = 0; r < kH; ++r) {
        std::vector<double> line(kW);
        for (int i = 0; i < kW; ++i) line[i] = (src[r * kW + i] >> (8 * c)) & 0xFF;
        for (int i = 0; i < tw; ++i) across[r][i] = sampleAxis(line, tw, i);
      }
      for (int i = 0; i < tw; ++i) {
        std::vector<double> column(kH);
        for (int r = 0; r < kH; ++r) column[r] = across[r][i];
        for (int j = 0; j < th; ++j) {
          const int want = static_cast<int>(std::lround(sampleAxis(column, th, j)));
          const int got = (out[static_cast<std::size_t>(j) * tw + i] >> (8 * c)) & 0xFF;
          worst = std::max(worst, std::abs(want - got));
        }
      }
    }
    const bool whole = tw % kW == 0 && th % kH == 0;
    EXPECT_LE(worst, whole ? 0 : 2) << "largest difference from the definition";

    // Picture rows 5..8 change: drawing only the target rows that read them
    // gives the picture a full scale gives.
    std::vector<std::uint32_t> changed = src;
    for (int r = 5; r < 8; ++r)
      for (int i = 0; i < kW; ++i) changed[r * kW + i] = rng();
    std::vector<std::uint32_t> partial = out;
    int first = 0, last = 0;
    targetRange(ay, 5, 8, first, last);
    ASSERT_LT(first, last);
    std::vector<std::uint32_t*> rows;
    for (int r = first; r < last; ++r)
      rows.push_back(partial.data() + static_cast<std::size_t>(r) * tw);
    ScaleScratch scratch;
    scaleRows(reinterpret_cast<const std::uint8_t*>(changed.data()), kW * 4, ax, ay, first, last,
              rows.data(), scratch);
    EXPECT_EQ(partial, scaleAll(changed, kW, kH, tw, th, ax, ay));
  }
}

// A folder of stand-in device nodes inside the build folder.
class DeviceNodes : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_ = std::filesystem::path(VELM_BINARY_DIR) / "tests" / "soft_scale_dev";
    std::filesystem::remove_all(dev_);
    std::filesystem::create_directories(dev_);
    unsetenv("LIBGL_ALWAYS_SOFTWARE");
    unsetenv("GALLIUM_DRIVER");
  }
  void TearDown() override {
    std::filesystem::remove_all(dev_);
    unsetenv("LIBGL_ALWAYS_SOFTWARE");
    unsetenv("GALLIUM_DRIVER");
  }
  void node(const std::string& name) {
    std::filesystem::create_directories((dev_ / name).parent_path());
    std::ofstream(dev_ / name) << "";
  }
  std::filesystem::path dev_;
};

TEST_F(DeviceNodes, OpenGlCountsAsSoftwareWithoutAGpuNodeOrWhenTheEnvironmentSaysSo) {
  EXPECT_TRUE(openGlWouldBeSoftware(dev_.string())) << "no GPU nodes at all";
  node("dri/by-path");
  EXPECT_TRUE(openGlWouldBeSoftware(dev_.string())) << "a DRM folder without nodes";
  node("dri/renderD128");
  EXPECT_FALSE(openGlWouldBeSoftware(dev_.string())) << "a render node";
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  EXPECT_TRUE(openGlWouldBeSoftware(dev_.string())) << "LIBGL_ALWAYS_SOFTWARE=1";
  setenv("LIBGL_ALWAYS_SOFTWARE", "0", 1);
  EXPECT_FALSE(openGlWouldBeSoftware(dev_.string())) << "LIBGL_ALWAYS_SOFTWARE=0";
  setenv("GALLIUM_DRIVER", "llvmpipe", 1);
  EXPECT_TRUE(openGlWouldBeSoftware(dev_.string())) << "GALLIUM_DRIVER=llvmpipe";
  setenv("GALLIUM_DRIVER", "radeonsi", 1);
  EXPECT_FALSE(openGlWouldBeSoftware(dev_.string())) << "GALLIUM_DRIVER=radeonsi";
  std::filesystem::remove_all(dev_ / "dri");
  node("dri/card0");
  EXPECT_FALSE(openGlWouldBeSoftware(dev_.string())) << "a card node";
  std::filesystem::remove_all(dev_ / "dri");
  node("nvidia0");
  EXPECT_FALSE(openGlWouldBeSoftware(dev_.string())) << "the NVIDIA driver's node";
}

}  // namespace
}  // namespace velm
