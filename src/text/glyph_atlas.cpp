// The glyph atlas: cell numbering, building one cell (placement and the four
// halo filter passes) and rendering the whole repertoire, on one or more
// threads.
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "text/text_renderer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velm {

int glyphCellIndex(unsigned code) {
  if (code >= 32 && code <= 223) return static_cast<int>(code) - 32;
  const unsigned lead = code >> 8;
  const unsigned trail = code & 0xFF;
  if (code > 0xFFFF || trail < 0x40 || trail > 0xFC) return -1;
  if (lead >= 0x81 && lead <= 0x9F)
    return 192 + static_cast<int>((lead - 0x81) * 189 + trail - 0x40);
  if (lead >= 0xE0 && lead <= 0xEF) {
    return 192 + static_cast<int>((lead - 0xE0 + 31) * 189 + trail - 0x40);
  }
  return -1;
}

bool isRenderedCode(unsigned code) {
  if (code <= 0xFF) return (code >= 32 && code <= 126) || (code >= 161 && code <= 223);
  const unsigned lead = code >> 8;
  const unsigned trail = code & 0xFF;
  if (code > 0xFFFF || trail < 0x40 || trail > 0xFC || trail == 0x7F) return false;
  return (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF);
}

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}

void* allocateAtlasMemory(std::size_t bytes) {
  if (bytes >= kHugePage) {
    const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    if (void* p = std::aligned_alloc(kHugePage, rounded)) {
      ::madvise(p, rounded, MADV_HUGEPAGE);  // a hint: refusal changes nothing
      return p;
    }
    throw std::bad_alloc();
  }
  return ::operator new(bytes);
}

void releaseAtlasMemory(void* p, std::size_t bytes) {
  if (bytes >= kHugePage) {
    std::free(p);
  } else {
    ::operator delete(p);
  }
}

void makeAtlas(GlyphAtlas& atlas, int cell) {
  cell = clampGlyphCell(cell);
  atlas.cell = cell;
  try {
    atlas.data.assign(static_cast<std::size_t>(2) * cell * cell * kGlyphCells, 0);
  } catch (const std::bad_alloc&) {
    // No memory for the atlas: it stays empty and text draws nothing.
    atlas.data = AtlasBytes();
  }
}

// ------------------------------------------------------------- halo filter

void haloFilterPassReference(const std::uint8_t* src, std::uint8_t* dst, int n, int weight) {
  for (int i = 1; i < n - 1; ++i) {
    for (int j = 1; j < n - 1; ++j) {
      const std::uint8_t* a = src + (i - 1) * n + j;
      const std::uint8_t* b = src + i * n + j;
      const std::uint8_t* c = src + (i + 1) * n + j;
      const int s =
          a[-1] / 2 + a[0] + a[1] / 2 + b[-1] + 2 * b[0] + b[1] + c[-1] / 2 + c[0] + c[1] / 2;
      const long ws = static_cast<long>(weight) * s;
      dst[i * n + j] = ws >= 0x80000 ? 255 : static_cast<std::uint8_t>(ws >> 11);
    }
  }
}

namespace {

void filterPixels(const std::uint8_t* src, std::uint8_t* dst, int n, int weight, int i, int j0,
                  int j1) {
  const std::uint8_t* a = src + (i - 1) * n;
  const std::uint8_t* b = src + i * n;
  const std::uint8_t* c = src + (i + 1) * n;
  for (int j = j0; j < j1; ++j) {
    const int s = a[j - 1] / 2 + a[j] + a[j + 1] / 2 + b[j - 1] + 2 * b[j] + b[j + 1] +
                  c[j - 1] / 2 + c[j] + c[j + 1] / 2;
    const long ws = static_cast<long>(weight) * s;
    dst[i * n + j] = ws >= 0x80000 ? 255 : static_cast<std::uint8_t>(ws >> 11);
  }
}

#if defined(__SSE2__)
// Sixteen pixels of one row from column j. The sum S is at most 2038, and for
// a weight w = 128 k, (w S) >> 11 = (k S) >> 4 with k S below 65536, so the
// whole computation fits 16-bit lanes; w S >= 0x80000 is exactly (k S) >> 4
// >= 256, which the saturating pack turns into 255.
inline __m128i filter16(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                        __m128i k) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i half_mask = _mm_set1_epi8(0x7F);
  auto load = [](const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  // Corners are halved before adding (each halving an integer division):
  // shift the bytes right by one and clear the bit shifted in.
  auto halve = [&](__m128i v) { return _mm_and_si128(_mm_srli_epi16(v, 1), half_mask); };
  const __m128i a0 = halve(load(a - 1)), a1 = load(a), a2 = halve(load(a + 1));
  const __m128i b0 = load(b - 1), b1 = load(b), b2 = load(b + 1);
  const __m128i c0 = halve(load(c - 1)), c1 = load(c), c2 = halve(load(c + 1));
  auto sum = [&](auto unpack) {
    __m128i s = _mm_add_epi16(unpack(a0, zero), unpack(a1, zero));
    s = _mm_add_epi16(s, unpack(a2, zero));
    s = _mm_add_epi16(s, unpack(b0, zero));
    const __m128i centre = unpack(b1, zero);
    s = _mm_add_epi16(s, _mm_add_epi16(centre, centre));
    s = _mm_add_epi16(s, unpack(b2, zero));
    s = _mm_add_epi16(s, unpack(c0, zero));
    s = _mm_add_epi16(s, unpack(c1, zero));
    s = _mm_add_epi16(s, unpack(c2, zero));
    return _mm_srli_epi16(_mm_mullo_epi16(s, k), 4);
  };
  const __m128i lo = sum([](__m128i x, __m128i z) { return _mm_unpacklo_epi8(x, z); });
  const __m128i hi = sum([](__m128i x, __m128i z) { return _mm_unpackhi_epi8(x, z); });
  return _mm_packus_epi16(lo, hi);
}
#endif

}  // namespace

void haloFilterPass(const std::uint8_t* src, std::uint8_t* dst, int n, int weight, int first_row,
                    int last_row) {
  if (first_row < 1) first_row = 1;
  if (last_row > n - 2) last_row = n - 2;
#if defined(__SSE2__)
  if (weight > 0 && weight % 128 == 0 && weight / 128 <= 31 && n - 2 >= 16) {
    const __m128i k = _mm_set1_epi16(static_cast<short>(weight / 128));
    for (int i = first_row; i <= last_row; ++i) {
      const std::uint8_t* a = src + (i - 1) * n;
      const std::uint8_t* b = src + i * n;
      const std::uint8_t* c = src + (i + 1) * n;
      std::uint8_t* d = dst + i * n;
      // Chunks of sixteen from column 1; the last chunk ends at column n - 2
      // and may overlap the one before (it writes the same values again).
      for (int j = 1;; j += 16) {
        if (j > n - 17) j = n - 17;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j), filter16(a + j, b + j, c + j, k));
        if (j == n - 17) break;
      }
    }
    return;
  }
#endif
  for (int i = first_row; i <= last_row; ++i) filterPixels(src, dst, n, weight, i, 1, n - 1);
}

// ------------------------------------------------------------- one cell

void buildGlyphCell(const GlyphBitmap& glyph, int f, std::uint8_t* cell_bytes,
                    std::uint8_t* scratch) {
  const std::size_t plane = static_cast<std::size_t>(f) * f;
  std::uint8_t* glyph_plane = cell_bytes;
  std::uint8_t* halo_plane = cell_bytes + plane;
  std::memset(cell_bytes, 0, 2 * plane);
  std::memset(scratch, 0, plane);

  int top = f;
  int bottom = -1;
  const int row0 = glyph.ascent - glyph.origin_y + 2;
  const std::size_t needed = static_cast<std::size_t>(glyph.pitch) * glyph.height;
  if (glyph.width <= 0 || glyph.height <= 0 || glyph.pitch < glyph.width ||
      glyph.grey.size() < needed) {
    return;
  }
  for (int i = 0; i < glyph.height; ++i) {
    const int row = row0 + i;
    if (row < 0 || row >= f) continue;
    const std::uint8_t* src = glyph.grey.data() + static_cast<std::size_t>(i) * glyph.pitch;
    std::uint8_t* dst = glyph_plane + static_cast<std::size_t>(row) * f;
    bool any = false;
    for (int j = 0; j < glyph.width; ++j) {
      const int col = glyph.origin_x + j;
      if (col < 0 || col >= f) continue;
      const int v = src[j];
      if (v == 0) continue;
      dst[col] = v >= 64 ? 255 : static_cast<std::uint8_t>(4 * v);
      any = true;
    }
    if (any) {
      if (row < top) top = row;
      bottom = row;
    }
  }
  if (bottom < 0) return;  // nothing visible: the halo is empty as well

  // Each pass spreads the picture by one row at most, so pass p only needs
  // the rows within p of the glyph; the rest of its target is still zero.
  haloFilterPass(glyph_plane, scratch, f, 512, top - 1, bottom + 1);
  haloFilterPass(scratch, halo_plane, f, 384, top - 2, bottom + 2);
  haloFilterPass(halo_plane, scratch, f, 384, top - 3, bottom + 3);
  haloFilterPass(scratch, halo_plane, f, 384, top - 4, bottom + 4);
}

// ------------------------------------------------------------- whole atlas

namespace {

constexpr std::size_t kMaxGlyphBytes = 65536;

std::vector<unsigned> renderedCodes() {
  std::vector<unsigned> codes;
  codes.reserve(kGlyphCells);
  for (unsigned c = 32; c <= 223; ++c) {
    if (isRenderedCode(c)) codes.push_back(c);
  }
  for (unsigned lead : {0x81u, 0xE0u}) {
    const unsigned last = lead == 0x81 ? 0x9F : 0xEF;
    for (unsigned l = lead; l <= last; ++l) {
      for (unsigned t = 0x40; t <= 0xFC; ++t) {
        if (t != 0x7F) codes.push_back(l << 8 | t);
      }
    }
  }
  return codes;
}

// Renders the codes handed out block by block; returns the cells rendered.
int renderWorker(GlyphRasteriser& r, GlyphAtlas& atlas, const std::vector<unsigned>& codes,
                 std::atomic<std::size_t>& next) {
  constexpr std::size_t kBlock = 64;
  const int f = atlas.cell;
  const std::size_t cell_bytes = static_cast<std::size_t>(2) * f * f;
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(f) * f);
  GlyphBitmap glyph;
  int rendered = 0;
  for (;;) {
    const std::size_t begin = next.fetch_add(kBlock);
    if (begin >= codes.size()) break;
    const std::size_t end = std::min(begin + kBlock, codes.size());
    for (std::size_t k = begin; k < end; ++k) {
      if (rasteriseGlyph(r, codes[k], glyph)) continue;
      const std::size_t bytes = static_cast<std::size_t>(glyph.pitch) * glyph.height;
      if (bytes == 0 || bytes > kMaxGlyphBytes) continue;
      const int index = glyphCellIndex(codes[k]);
      buildGlyphCell(glyph, f, atlas.data.data() + cell_bytes * index, scratch.data());
      ++rendered;
    }
  }
  return rendered;
}

}  // namespace

int renderAtlasCells(GlyphAtlas& atlas, const FontFile& font, int pixel_size, int threads) {
  if (atlas.cell < 3 ||
      atlas.data.size() != static_cast<std::size_t>(2) * atlas.cell * atlas.cell * kGlyphCells) {
    return -1;
  }
  if (threads < 1) threads = 1;
  if (threads > 8) threads = 8;
  // Each thread renders with its own face; a face that fails to open for an
  // extra thread only means fewer threads.
  std::vector<GlyphRasteriser> rasterisers;
  for (int t = 0; t < threads; ++t) {
    std::optional<GlyphRasteriser> r = openRasteriser(font, pixel_size);
    if (!r) break;
    rasterisers.push_back(std::move(*r));
  }
  if (rasterisers.empty()) return -1;

  const std::vector<unsigned> codes = renderedCodes();
  std::atomic<std::size_t> next{0};
  std::vector<int> counts(rasterisers.size(), 0);
  std::vector<std::thread> workers;
  for (std::size_t t = 1; t < rasterisers.size(); ++t) {
    // A thread that cannot be started leaves its share to the others.
    try {
      workers.emplace_back(
          [&, t] { counts[t] = renderWorker(rasterisers[t], atlas, codes, next); });
    } catch (const std::system_error&) {
      break;
    }
  }
  counts[0] = renderWorker(rasterisers[0], atlas, codes, next);
  for (std::thread& w : workers) w.join();
  int total = 0;
  for (int c : counts) total += c;
  return total;
}

}  // namespace velm
