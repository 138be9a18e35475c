// Start-up cost of the glyph atlas at the default size (font size 24, cells of
// 40) with an IPA font: a cold build on one and two threads, the share of
// rasterising and of the halo filter, the load from the disk cache, and the
// cost of typing a full message page.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "debug/small_text.h"
#include "platform/fonts/fonts.h"
#include "text/text_renderer.h"

namespace velm {
namespace {

constexpr int kFontSize = 24;
constexpr int kCell = kFontSize + 16;
const char kGothic[] = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック

FontChoice defaultFont() {
  FontChoice f;
  f.name = kGothic;
  f.size = kFontSize;
  return f;
}

std::vector<unsigned> allCodes() {
  std::vector<unsigned> codes;
  for (unsigned c = 0; c <= 0xFFFF; ++c) {
    if (isRenderedCode(c)) codes.push_back(c);
  }
  return codes;
}

// renderGlyphCache without a cache: font lookup, a zeroed atlas and every
// glyph rendered.
void BM_AtlasBuildCold(benchmark::State& state) {
  AtlasBuildOptions options;
  options.threads = static_cast<int>(state.range(0));
  GlyphAtlas atlas;
  for (auto _ : state) {
    if (renderGlyphCache(atlas, kCell, defaultFont(), options)) state.SkipWithError("no font");
    benchmark::DoNotOptimize(atlas.data.data());
  }
}
BENCHMARK(BM_AtlasBuildCold)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The rasteriser alone (FreeType), one thread.
void BM_RasteriseAllGlyphs(benchmark::State& state) {
  const std::optional<FontFile> font = resolveFont(kGothic, false);
  std::optional<GlyphRasteriser> r;
  if (font) r = openRasteriser(*font, fontPixelSize(kFontSize, 96));
  if (!r) {
    state.SkipWithError("no font");
    return;
  }
  const std::vector<unsigned> codes = allCodes();
  GlyphBitmap g;
  for (auto _ : state) {
    for (unsigned c : codes) benchmark::DoNotOptimize(rasteriseGlyph(*r, c, g));
  }
}
BENCHMARK(BM_RasteriseAllGlyphs)->Unit(benchmark::kMillisecond);

// Placement and the four halo passes for every glyph, from bitmaps rendered
// beforehand, one thread.
void BM_BuildAllCells(benchmark::State& state) {
  const std::optional<FontFile> font = resolveFont(kGothic, false);
  std::optional<GlyphRasteriser> r;
  if (font) r = openRasteriser(*font, fontPixelSize(kFontSize, 96));
  if (!r) {
    state.SkipWithError("no font");
    return;
  }
  std::vector<std::pair<int, GlyphBitmap>> glyphs;
  for (unsigned c : allCodes()) {
    GlyphBitmap g;
    if (!rasteriseGlyph(*r, c, g) && g.pitch * g.height > 0) {
      glyphs.emplace_back(glyphCellIndex(c), std::move(g));
    }
  }
  GlyphAtlas atlas;
  makeAtlas(atlas, kCell);
  std::vector<std::uint8_t> scratch(kCell * kCell);
  const std::size_t cell_bytes = 2 * kCell * kCell;
  for (auto _ : state) {
    for (const auto& [index, g] : glyphs) {
      buildGlyphCell(g, kCell, atlas.data.data() + cell_bytes * index, scratch.data());
    }
    benchmark::DoNotOptimize(atlas.data.data());
  }
  state.counters["glyphs"] = static_cast<double>(glyphs.size());
}
BENCHMARK(BM_BuildAllCells)->Unit(benchmark::kMillisecond);

// The same with the per-pixel reference filter, to show what vectorising buys.
void BM_HaloFilterReferenceAllCells(benchmark::State& state) {
  std::vector<std::uint8_t> a(kCell * kCell, 0), b(kCell * kCell, 0);
  for (int i = 8; i < 32; ++i) a[i * kCell + 10] = 255;
  for (auto _ : state) {
    for (int k = 0; k < 9000; ++k) {
      haloFilterPassReference(a.data(), b.data(), kCell, 512);
      haloFilterPassReference(b.data(), a.data(), kCell, 384);
      haloFilterPassReference(a.data(), b.data(), kCell, 384);
      haloFilterPassReference(b.data(), a.data(), kCell, 384);
    }
    benchmark::DoNotOptimize(a.data());
  }
}
BENCHMARK(BM_HaloFilterReferenceAllCells)->Unit(benchmark::kMillisecond);

// renderGlyphCache when the cache holds the atlas.
void BM_AtlasCacheLoad(benchmark::State& state) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("velm-atlas-bench-" + std::to_string(::getpid()));
  AtlasBuildOptions options;
  options.cache_dir = dir.string();
  GlyphAtlas atlas;
  AtlasBuildReport report;
  if (renderGlyphCache(atlas, kCell, defaultFont(), options, &report) || !report.cache_written) {
    state.SkipWithError("cache not written");
    std::filesystem::remove_all(dir);
    return;
  }
  for (auto _ : state) {
    GlyphAtlas loaded;
    renderGlyphCache(loaded, kCell, defaultFont(), options, &report);
    if (!report.from_cache) state.SkipWithError("not from cache");
    benchmark::DoNotOptimize(loaded.data.data());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AtlasCacheLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// A full page (4 rows of 26 full-width characters on an 800 x 600 window)
// typed in one frame: the worst frame of typing.
void BM_TypeFullPageInOneFrame(benchmark::State& state) {
  GlyphAtlas atlas;
  AtlasBuildOptions options;
  if (renderGlyphCache(atlas, kCell, defaultFont(), options)) {
    state.SkipWithError("no font");
    return;
  }
  TextLayout layout;
  layout.char_width = 26;
  layout.line_height = 34;
  layout.line_columns = 26;
  std::string line;
  for (int i = 0; i < 4 * 26; ++i) line += "\x82\xa0";  // あ
  PageText page;
  page.text_image.width = 700;
  page.text_image.height = 150;
  page.text_image.pixels.assign(700 * 150 * 4, 0);
  TypingContext ctx;
  ctx.window_open = 1;
  ctx.chars_per_frame = 0;
  for (auto _ : state) {
    clearTextImage(page);
    page.lines.clear();
    page.column = page.row = 0;
    ctx.current_text = line;
    textFrame(page, atlas, layout, ctx);
    benchmark::DoNotOptimize(page.text_image.pixels.data());
  }
}
BENCHMARK(BM_TypeFullPageInOneFrame)->Unit(benchmark::kMicrosecond);

// The small-text glyphs of the service screens: what start-up pays (the
// face opened, glyphs rendered when first drawn) and, for comparison, every
// drawable code rendered at once.
void BM_SmallGlyphsAtStartUp(benchmark::State& state) {
  for (auto _ : state) {
    SmallGlyphCache cache;
    if (buildSmallGlyphs(cache, kGothic, 12)) state.SkipWithError("no gothic face");
    benchmark::DoNotOptimize(cache.grey.data());
  }
}
BENCHMARK(BM_SmallGlyphsAtStartUp)->Unit(benchmark::kMillisecond);

void BM_SmallGlyphsEveryCode(benchmark::State& state) {
  for (auto _ : state) {
    SmallGlyphCache cache;
    if (buildSmallGlyphs(cache, kGothic, 12)) state.SkipWithError("no gothic face");
    for (unsigned code = 0; code < 0xF000; ++code) {
      if (isSmallDrawable(code)) benchmark::DoNotOptimize(smallGlyph(cache, code));
    }
  }
}
BENCHMARK(BM_SmallGlyphsEveryCode)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velm
