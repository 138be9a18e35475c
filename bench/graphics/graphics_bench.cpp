// Full-screen drawing at 1280 × 720: the picture composite, the plain,
// transparent, faded and rule-image draws of the drawing layer, each with the
// plain and the vectorised kernels (argument 0 and 1), and a memcpy of the
// same frame as the memory-bandwidth yardstick.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "graphics/canvas.h"
#include "graphics/pixels.h"

namespace velm {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr std::int64_t kFrameBytes = std::int64_t{kWidth} * kHeight * 4;

// A sprite-like picture: smooth colours, alpha mostly 0 or 255 with soft
// edges between, as character pictures have it.
Image softPicture(unsigned seed) {
  Image image = *makeImage(kWidth, kHeight);
  std::mt19937 rng(seed);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * kWidth + x) * 4;
      p[0] = static_cast<std::uint8_t>(x + y);
      p[1] = static_cast<std::uint8_t>(x * 3);
      p[2] = static_cast<std::uint8_t>(y * 2 + (rng() & 7));
      const int d = (x % 320) - 160;  // bands: opaque centre, soft edge, clear outside
      const int a = 255 - std::abs(d) * 4 + 300;
      p[3] = static_cast<std::uint8_t>(std::clamp(a, 0, 255) * (std::abs(d) < 150 ? 1 : 0));
    }
  }
  return image;
}

Image greyRamp() {
  Image image = *makeImage(kWidth, kHeight, PixelFormat::kGrey8);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      image.pixels[static_cast<std::size_t>(y) * kWidth + x] =
          static_cast<std::uint8_t>((x * 255) / kWidth);
    }
  }
  return image;
}

struct Scene {
  Canvas canvas;
  FrameBuffer back;
  int picture = -1;
  int rule = -1;
  explicit Scene(bool plain) {
    canvas.plain_kernels = plain;
    back.width = kWidth;
    back.height = kHeight;
    back.pixels.assign(static_cast<std::size_t>(kFrameBytes), 0);
    clearTarget(viewOf(back));
    picture = makeDrawable(canvas, addImage(canvas.images, softPicture(1)));
    rule = makeBlendDrawable(canvas, addImage(canvas.images, greyRamp()));
  }
};

void BM_Memcpy(benchmark::State& state) {
  std::vector<std::uint8_t> a(static_cast<std::size_t>(kFrameBytes), 1);
  std::vector<std::uint8_t> b(static_cast<std::size_t>(kFrameBytes), 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);

void BM_AlphaComposite(benchmark::State& state) {
  const Image source = softPicture(2);
  Image target = softPicture(3);
  for (auto _ : state) {
    alphaComposite(viewOf(target), 0, 0, viewOf(source), state.range(0) == 0);
    benchmark::DoNotOptimize(target.pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_AlphaComposite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// kind 0: opaque draw (a background); 1: with transparency (a full-screen
// sprite or overlay); 2: faded at opacity 128 (a fade transition); 3: through
// the rule image (a mask transition); 4: stretched from 640 × 360.
void BM_FullScreenDraw(benchmark::State& state) {
  Scene scene(state.range(1) == 0);
  const PixelView target = viewOf(scene.back);
  const int kind = static_cast<int>(state.range(0));
  int small = -1;
  if (kind == 4) {
    small = makeScreenDrawable(scene.canvas, kWidth / 2, kHeight / 2);
    copyToDrawable(scene.canvas, viewOf(scene.back), 0, 0, kWidth / 2, kHeight / 2, small);
  }
  for (auto _ : state) {
    switch (kind) {
      case 0:
        drawImage(scene.canvas, target, 0, 0, scene.picture, false);
        break;
      case 1:
        drawImage(scene.canvas, target, 0, 0, scene.picture, true);
        break;
      case 2:
        setBlendOpacity(scene.canvas, 128);
        drawImage(scene.canvas, target, 0, 0, scene.picture, false);
        setBlendOpacity(scene.canvas, 255);
        break;
      case 3:
        drawImageThroughRule(scene.canvas, target, 0, 0, scene.picture, scene.rule, 128, 64, false);
        break;
      case 4:
        drawImageStretched(scene.canvas, target, 0, 0, kWidth, kHeight, small, false);
        break;
    }
    benchmark::DoNotOptimize(scene.back.pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_FullScreenDraw)
    ->ArgNames({"kind", "vector"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void BM_Capture(benchmark::State& state) {
  Scene scene(false);
  const int capture = makeScreenDrawable(scene.canvas, kWidth, kHeight);
  for (auto _ : state) {
    copyToDrawable(scene.canvas, viewOf(scene.back), 0, 0, kWidth, kHeight, capture);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_Capture)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velm
