// The composition of a worst-case story frame, at 1280 × 720 and 800 × 600:
// a background with four parts, five sprites of seven pictures each with soft
// alpha, an overlay, the message window with text, face, name plate and
// sixteen buttons, 32 objects, and a running fade (kind 3). Reported per
// frame: the median and the worst time (the benchmark's own statistics), and
// beside it a memcpy of as many bytes as the frame reads and writes, so the
// ratio shows how close the composition is to the memory-bandwidth limit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "engine/compose_frame.h"
#include "engine/engine.h"
#include "graphics/graphics.h"
#include "platform/headless/headless_platform.h"

namespace velm {
namespace {

// Smooth colours; alpha opaque in the middle, a soft edge, clear outside.
Image softPicture(int w, int h, unsigned seed) {
  Image image = *makeImage(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * w + x) * 4;
      p[0] = static_cast<std::uint8_t>(x + y + seed);
      p[1] = static_cast<std::uint8_t>(x * 3 + seed);
      p[2] = static_cast<std::uint8_t>(y * 2);
      const int edge = std::min({x, y, w - 1 - x, h - 1 - y});
      p[3] = static_cast<std::uint8_t>(std::clamp(edge * 16, 0, 255));
    }
  }
  return image;
}

// The bytes one draw of a w × h picture touches: the source read, the
// destination read and written.
std::int64_t drawBytes(int w, int h) { return std::int64_t{w} * h * 4 * 3; }

struct Frame {
  HeadlessPlatform platform;
  Engine e{platform};
  std::int64_t bytes = 0;  // read and written by one composition

  int drawable(Graphics& g, int w, int h, unsigned seed) {
    const int image = addImage(g.canvas.images, softPicture(w, h, seed));
    return makeDrawable(g.canvas, image);
  }
  void slot(Graphics& g, CacheSlot& s, int w, int h, unsigned seed, int x, int y) {
    s.name = "P" + std::to_string(seed);
    s.drawable = drawable(g, w, h, seed);
    s.width = w;
    s.height = h;
    s.age = 100000;  // kept alive for the whole run
    s.x = x;
    s.y = y;
  }

  Frame(int w, int h) {
    platform.openWindow(GraphicsMode{w, h});
    EngineState& s = e.state;
    s.screen_width = w;
    s.screen_height = h;
    s.scene_state = 1;
    Graphics& g = e.graphics;
    bytes += std::int64_t{w} * h * 4;  // the clear

    // Background and four parts.
    {
      Image bg = softPicture(w, h, 1);
      for (std::size_t i = 3; i < bg.pixels.size(); i += 4) bg.pixels[i] = 255;
      g.background.drawable = addImage(g.canvas.drawables, std::move(bg));
      bytes += drawBytes(w, h);
      g.background.partCount = 4;
      for (int k = 0; k < 4; ++k) {
        slot(g, g.bg_parts.slots[static_cast<std::size_t>(k)], w / 4, h / 3, 10 + k, k * w / 4,
             h / 5);
        g.background.parts[static_cast<std::size_t>(k)] = k;
        bytes += drawBytes(w / 4, h / 3);
      }
    }
    // Five sprites of seven pictures: bases in the five base slots, the six
    // parts of each spread over the ten part slots.
    const int sw = w * 5 / 16;
    const int sh = h * 19 / 20;
    for (int k = 0; k < 10; ++k) {
      slot(g, g.sprite_parts.slots[static_cast<std::size_t>(k)], sw / 2, sh / 4, 30 + k,
           (k % 2) * sw / 4, (k % 5) * sh / 6);
    }
    e.interp.sprite_count = 5;
    for (int i = 0; i < 5; ++i) {
      slot(g, g.sprite_bases.slots[static_cast<std::size_t>(i)], sw, sh, 20 + i, 0, 0);
      SpriteSlot& sprite = g.sprites[static_cast<std::size_t>(i)];
      sprite.pictureCount = 7;
      sprite.x = w / 2 + (i - 2) * w / 5 - sw / 2;
      sprite.y = h - sh;
      sprite.pictures[0] = i;
      for (int k = 1; k < 7; ++k)
        sprite.pictures[static_cast<std::size_t>(k)] = (i * 6 + k - 1) % 10;
      bytes += drawBytes(sw, sh) + 6 * drawBytes(sw / 2, sh / 4);
    }
    // Overlay with soft alpha over the whole picture.
    g.overlay.drawable = drawable(g, w, h, 40);
    bytes += drawBytes(w, h);

    // Message window: picture, text, name plate and name, sixteen buttons.
    MessageWindow& mw = e.text.window;
    WindowLayout& l = mw.layout;
    l.windowWidth = static_cast<std::int16_t>(w * 15 / 16);
    l.windowHeight = static_cast<std::int16_t>(h / 4);
    l.windowX = static_cast<std::int16_t>(w / 32);
    l.windowY = static_cast<std::int16_t>(h - l.windowHeight - 8);
    l.textX = 40;
    l.textY = 30;
    mw.set_a = l;
    mw.window_picture = softPicture(l.windowWidth, l.windowHeight, 50);
    e.text.page.text_image.width = l.windowWidth - 80;
    e.text.page.text_image.height = l.windowHeight - 40;
    e.text.page.text_image.pixels.assign(
        static_cast<std::size_t>(l.windowWidth - 80) * (l.windowHeight - 40) * 4, 0);
    for (std::size_t i = 0; i < e.text.page.text_image.pixels.size(); i += 4) {
      e.text.page.text_image.pixels[i + 3] = static_cast<std::uint8_t>((i / 4) % 3 == 0 ? 255 : 0);
    }
    mw.name_plate = softPicture(240, 48, 51);
    mw.name_text = softPicture(220, 40, 52);
    e.config.name_plate.namePlateY = -40;
    for (int n = 1; n <= 16; ++n) {
      QuickButton& b = mw.buttons[static_cast<std::size_t>(n)];
      b.normal = softPicture(48, 32, 60 + n);
      b.state = 0;
      e.config.buttons.buttonX[static_cast<std::size_t>(n)] = static_cast<std::int16_t>(60 * n);
      e.config.buttons.buttonY[static_cast<std::size_t>(n)] =
          static_cast<std::int16_t>(l.windowHeight - 40);
    }
    e.vars.s[14] = 1;
    e.vars.g[67] = 200;
    e.interp.name_state = 1;
    bytes += drawBytes(l.windowWidth, l.windowHeight) +
             drawBytes(l.windowWidth - 80, l.windowHeight - 40) + drawBytes(240, 48) +
             drawBytes(220, 40) + 16 * drawBytes(48, 32);

    // Face of seven pictures: the base in a sixth request would take a
    // sprite's slot, so it shares the first sprite's base and parts.
    g.face.pictureCount = 7;
    g.face.pictures = g.sprites[0].pictures;
    g.face.y = l.windowY + l.windowHeight - sh;
    bytes += drawBytes(sw, sh) + 6 * drawBytes(sw / 2, sh / 4);

    // 32 objects, half under the sprites, half above the window.
    e.vars.s[199] = 1;
    for (int n = 0; n < 32; ++n) {
      g.object_drawables[static_cast<std::size_t>(n)] = drawable(g, 96, 96, 70 + n);
      e.vars.s[static_cast<std::size_t>(200 + 6 * n)] = (n % 2 + 1) * 256 + n;
      e.vars.s[static_cast<std::size_t>(201 + 6 * n)] = (n * 97) % (w - 96);
      e.vars.s[static_cast<std::size_t>(202 + 6 * n)] = (n * 53) % (h - 96);
      e.vars.s[static_cast<std::size_t>(203 + 6 * n)] = 128 + n * 4;
      bytes += drawBytes(96, 96);
    }

    // The captured picture of a running fade.
    g.transition.capture = makeScreenDrawable(g.canvas, w, h);
    bytes += drawBytes(w, h);
  }

  void keepFading() {
    TransitionState& t = e.graphics.transition;
    t.kind = 3;
    t.counter = 200;
    e.state.effect_wait = 2;
  }
};

void BM_ComposeStoryFrame(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  Frame frame(w, h);
  for (auto _ : state) {
    frame.keepFading();
    composeFrame(frame.e);
    benchmark::DoNotOptimize(frame.platform.backBuffer().pixels.data());
  }
  state.counters["frame_MB"] = static_cast<double>(frame.bytes) / 1e6;
  state.SetBytesProcessed(state.iterations() * frame.bytes);
}
BENCHMARK(BM_ComposeStoryFrame)
    ->Args({1280, 720})
    ->Args({800, 600})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(false)
    ->ComputeStatistics("max", [](const std::vector<double>& v) {
      return *std::max_element(v.begin(), v.end());
    });

// A frame of typing on a still page (no transition): one more glyph in the
// text image each frame (its rows marked changed, as the typing does), the
// rest of the scene as above. Argument 2 turns
// the frame caches on (1) or off (0); each frame is presented (the platform
// empties its changed band) as the frame loop does.
void BM_ComposeTypingFrame(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  Frame frame(w, h);
  frame.e.graphics.frame_cache.enabled = state.range(2) != 0;
  FrameBuffer& text = frame.e.text.page.text_image;
  int glyph = 0;
  for (auto _ : state) {
    // A 20 × 20 glyph cell written at the next place of the text grid.
    const int cells = std::max(1, text.width / 20);
    const int gx = (glyph % cells) * 20;
    const int gy = (glyph / cells * 24) % std::max(1, text.height - 20);
    for (int y = gy; y < gy + 20 && y < text.height; ++y) {
      for (int x = gx; x < gx + 20 && x < text.width; ++x) {
        text.pixels[(static_cast<std::size_t>(y) * text.width + x) * 4 + 3] ^= 0x80;
      }
    }
    text.rowsChanged(gy, gy + 20);
    ++glyph;
    composeFrame(frame.e);
    benchmark::DoNotOptimize(frame.platform.backBuffer().pixels.data());
    frame.platform.backBuffer().shown();
  }
}
BENCHMARK(BM_ComposeTypingFrame)
    ->Args({1280, 720, 1})
    ->Args({1280, 720, 0})
    ->Args({640, 480, 1})
    ->Args({640, 480, 0})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A frame where everything changes on a plain story page: a shake moves
// the whole scene every frame, so the cached layers never hold still.
// Argument 2 turns the frame caches on (1) or off (0); with them on the
// frame should cost no more than the full composition.
void BM_ComposeShakingFrame(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  Frame frame(w, h);
  frame.e.graphics.frame_cache.enabled = state.range(2) != 0;
  Interpreter& in = frame.e.interp;
  int n = 0;
  for (auto _ : state) {
    // An odd and an even timer in turn: the offset swaps sign each frame.
    in.shake_kind = 1;
    in.shake_amplitude = 8;
    in.shake_period = 100;
    in.shake_timer = 100 + n++ % 2;
    composeFrame(frame.e);
    benchmark::DoNotOptimize(frame.platform.backBuffer().pixels.data());
    frame.platform.backBuffer().shown();
  }
}
BENCHMARK(BM_ComposeShakingFrame)
    ->Args({1280, 720, 1})
    ->Args({1280, 720, 0})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// A memcpy of half the bytes the frame reads and writes (memcpy reads and
// writes each byte once), the yardstick of the ratio.
void BM_MemcpyFrameBytes(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  const std::int64_t bytes = Frame(w, h).bytes;
  std::vector<std::uint8_t> a(static_cast<std::size_t>(bytes / 2), 1);
  std::vector<std::uint8_t> b(a.size(), 0);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_MemcpyFrameBytes)
    ->Args({1280, 720})
    ->Args({800, 600})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ComputeStatistics("max", [](const std::vector<double>& v) {
      return *std::max_element(v.begin(), v.end());
    });

}  // namespace
}  // namespace velm
