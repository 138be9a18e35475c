#include "platform/sdl/soft_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velm {

namespace {

// a + (b - a) * w / 256 per byte, rounded.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, unsigned w) {
  if (w == 0 || a == b) return a;
  const unsigned v = 256 - w;
  const std::uint32_t rb =
      (((a & 0x00FF00FFu) * v + (b & 0x00FF00FFu) * w + 0x00800080u) >> 8) & 0x00FF00FFu;
  const std::uint32_t ag =
      ((((a >> 8) & 0x00FF00FFu) * v + ((b >> 8) & 0x00FF00FFu) * w + 0x00800080u)) & 0xFF00FF00u;
  return rb | ag;
}

// One source row filtered along x into `out`.
void filterRow(const std::uint8_t* row, const ScaleAxis& x, std::vector<std::uint32_t>& out) {
  out.resize(static_cast<std::size_t>(x.target));
  const auto* px = reinterpret_cast<const std::uint32_t*>(row);
  for (int i = 0; i < x.target; ++i) {
    const int s = x.first[i];
    const unsigned w = x.weight[i];
    out[i] = w == 0 ? px[s] : blend(px[s], px[s + 1], w);
  }
}

}  // namespace

ScaleAxis makeScaleAxis(int source, int target) {
  ScaleAxis a;
  a.source = source;
  a.target = target;
  if (source <= 0 || target <= 0) {
    a.target = 0;
    return a;
  }
  a.first.resize(static_cast<std::size_t>(target));
  a.weight.resize(static_cast<std::size_t>(target));
  if (target % source == 0) {
    // A whole factor: every target pixel is one source pixel.
    const int k = target / source;
    for (int i = 0; i < target; ++i) {
      a.first[i] = i / k;
      a.weight[i] = 0;
    }
    return a;
  }
  // Enlarged: sampled linearly from the picture enlarged by k = the next
  // whole factor up (its pixel j is picture pixel j / k). Reduced: k = 1,
  // sampled linearly from the picture itself.
  const int k = target > source ? (target + source - 1) / source : 1;
  const int inner = source * k;
  const double step = static_cast<double>(inner) / target;
  for (int i = 0; i < target; ++i) {
    const double u = (i + 0.5) * step - 0.5;
    int j = static_cast<int>(std::floor(u));
    double f = u - j;
    if (j < 0) {
      j = 0;
      f = 0;
    }
    if (j >= inner - 1) {
      j = inner - 1;
      f = 0;
    }
    const int s0 = j / k;
    const int s1 = (j + 1) / k;
    int w = static_cast<int>(std::lround(f * 256));
    if (s1 == s0 || w <= 0) w = 0;
    if (w >= 256) {
      a.first[i] = s1;
      a.weight[i] = 0;
      continue;
    }
    a.first[i] = s0;
    a.weight[i] = static_cast<std::uint16_t>(w);
  }
  return a;
}

void targetRange(const ScaleAxis& axis, int from, int to, int& first, int& last) {
  first = last = 0;
  if (from >= to || axis.target <= 0) return;
  // Taps only move forward, so the target pixels reading [from, to) are one run.
  auto reads = [&](int i) {
    const int s = axis.first[i];
    const int e = axis.weight[i] != 0 ? s + 1 : s;
    return e >= from && s < to;
  };
  int i = static_cast<int>(std::lower_bound(axis.first.begin(), axis.first.end(), from - 1) -
                           axis.first.begin());
  while (i < axis.target && !reads(i)) {
    if (axis.first[i] >= to) return;
    ++i;
  }
  if (i >= axis.target) return;
  first = i;
  while (i < axis.target && reads(i)) ++i;
  last = i;
}

void scaleRows(const std::uint8_t* src, int src_stride, const ScaleAxis& x, const ScaleAxis& y,
               int row_from, int row_to, std::uint32_t* const* rows, ScaleScratch& scratch) {
  row_from = std::max(row_from, 0);
  row_to = std::min(row_to, y.target);
  const bool copy = x.source == x.target;
  auto source_row = [&](int r) { return src + static_cast<std::ptrdiff_t>(r) * src_stride; };
  // The filtered source row r, kept in one of the two scratch rows.
  auto filtered = [&](int r, bool want_lower) -> const std::uint32_t* {
    if (copy) return reinterpret_cast<const std::uint32_t*>(source_row(r));
    if (scratch.upper_row == r) return scratch.upper.data();
    if (scratch.lower_row == r) return scratch.lower.data();
    if (want_lower) {
      filterRow(source_row(r), x, scratch.lower);
      scratch.lower_row = r;
      return scratch.lower.data();
    }
    filterRow(source_row(r), x, scratch.upper);
    scratch.upper_row = r;
    return scratch.upper.data();
  };
  scratch.upper_row = scratch.lower_row = -1;  // the source may have changed
  const std::size_t bytes = static_cast<std::size_t>(x.target) * 4;
  for (int r = row_from; r < row_to; ++r) {
    std::uint32_t* out = rows[r - row_from];
    const int s = y.first[r];
    const unsigned w = y.weight[r];
    if (w == 0) {
      std::memcpy(out, filtered(s, false), bytes);
      continue;
    }
    // Keep row s in `upper` and s + 1 in `lower`, so that the next target
    // row, which reads the same pair or the pair after, finds them.
    if (scratch.lower_row == s && !copy) {
      std::swap(scratch.upper, scratch.lower);
      std::swap(scratch.upper_row, scratch.lower_row);
    }
    const std::uint32_t* a = filtered(s, false);
    const std::uint32_t* b = filtered(s + 1, true);
    for (int i = 0; i < x.target; ++i) out[i] = blend(a[i], b[i], w);
  }
}

}  // namespace velm
