// The wait after the player picks another message font on the configuration
// screen: the whole glyph atlas (font size 20, cells of 36, as the demo has
// it) rendered again cold, and taken from the disk cache, alternating
// between the gothic and the mincho face so that every iteration is a real
// change of face. "frames" is the time in frames of 16 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "text/text_renderer.h"

namespace velm {
namespace {

constexpr int kFontSize = 20;
constexpr int kCell = kFontSize + 16;
const char kGothic[] = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック
const char kMincho[] = "\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9";                  // ＭＳ 明朝

FontChoice face(int i, bool bold) {
  FontChoice f;
  f.name = i % 2 == 0 ? kGothic : kMincho;
  f.size = kFontSize;
  f.bold = bold;
  return f;
}

using Clock = std::chrono::steady_clock;

// The mean time of one rebuild in frames of 16 ms.
void reportFrames(benchmark::State& state, Clock::time_point start) {
  if (state.iterations() == 0) return;
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  state.counters["frames"] = ms / static_cast<double>(state.iterations()) / 16.0;
}

// No cache: every glyph of the new face rendered with two threads.
void BM_FontChangeCold(benchmark::State& state) {
  AtlasBuildOptions options;
  options.threads = 2;
  GlyphAtlas atlas;
  int i = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    if (renderGlyphCache(atlas, kCell, face(i++, state.range(0) != 0), options)) {
      state.SkipWithError("no font");
      break;
    }
    benchmark::DoNotOptimize(atlas.data.data());
  }
  reportFrames(state, start);
}
BENCHMARK(BM_FontChangeCold)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both faces were built once before: each change loads the cached atlas.
void BM_FontChangeCached(benchmark::State& state) {
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("velm-glyph-rebuild-" + std::to_string(getpid())))
          .string();
  AtlasBuildOptions options;
  options.cache_dir = dir;
  GlyphAtlas atlas;
  for (int k = 0; k < 2; ++k) {
    if (renderGlyphCache(atlas, kCell, face(k, false), options)) {
      state.SkipWithError("no font");
      return;
    }
  }
  int i = 0;
  AtlasBuildReport report;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    renderGlyphCache(atlas, kCell, face(i++, false), options, &report);
    if (!report.from_cache) {
      state.SkipWithError("the atlas did not come from the cache");
      break;
    }
    benchmark::DoNotOptimize(atlas.data.data());
  }
  reportFrames(state, start);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_FontChangeCached)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velm
