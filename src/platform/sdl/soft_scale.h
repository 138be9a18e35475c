// Scaling the picture on the processor, for windows drawn without a GPU:
// the same sharp look the accelerated path gives. A whole factor copies each
// picture pixel to a square of pixels; other enlargements are "sharp
// bilinear" (the picture enlarged by the next whole factor up, then scaled
// down linearly, so only the one pixel at each picture-pixel edge is
// blended); reductions are linear. Every case is a two-tap filter along
// each axis, worked out once per size in a ScaleAxis.
#pragma once

#include <cstdint>
#include <vector>

namespace velm {

// Per destination pixel along one axis: the first source pixel and the weight
// (0 ... 256) of the source pixel after it.
struct ScaleAxis {
  int source = 0;
  int target = 0;
  std::vector<int> first;
  std::vector<std::uint16_t> weight;
};

// The taps that scale `source` pixels to `target` pixels.
ScaleAxis makeScaleAxis(int source, int target);

// The first and the last-plus-one target pixel whose taps read any source
// pixel in [from, to); from == to (an empty range) when none does.
void targetRange(const ScaleAxis& axis, int from, int to, int& first, int& last);

// Scales the picture (32-bit pixels, `src_stride` bytes a row) into target
// rows [row_from, row_to) of a 32-bit image whose row r starts at
// rows[r - row_from]; `scratch` is reused between calls. Each row is written
// in full (x.target pixels).
struct ScaleScratch {
  std::vector<std::uint32_t> upper, lower;
  int upper_row = -1, lower_row = -1;
};
void scaleRows(const std::uint8_t* src, int src_stride, const ScaleAxis& x, const ScaleAxis& y,
               int row_from, int row_to, std::uint32_t* const* rows, ScaleScratch& scratch);

}  // namespace velm
