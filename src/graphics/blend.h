// The blend arithmetic of the drawing layer, defined here once and used by
// every drawing operation (graphics/canvas.h).
//
//   div255(v) = (v + 128 + ((v + 128) >> 8)) >> 8
//     v / 255 rounded to the nearest whole number, exact for 0 <= v <= 65025.
//
//   Effective alpha e of one drawn pixel (0 ... 255):
//     a = the source pixel's alpha when the image is drawn with its
//         transparency, 255 when it is drawn without;
//     e = div255(a * opacity)         opacity: the blend mode's 0 ... 255
//     e = div255(e * rule)            only when drawing through a rule image,
//                                     rule = ruleOpacity(grey level, B, R)
//   (div255(a * 255) = a, so opacity 255 and rule 255 change nothing.)
//
//   Each colour byte:  out = div255(src * e + dst * (255 - e))
//   The alpha byte:    out = div255(255 * e + dst * (255 - e))
//
// So e = 255 writes the source colour exactly, e = 0 leaves the destination
// exactly as it was, and the destination's alpha is the usual source-over
// coverage (a back buffer cleared opaque stays opaque).
//
// The picture composite of the pixel routines (alphaComposite,
// graphics/pixels.h) is a different, older formula with its own bytes:
//   out = ((255 - a) * dst + a * src) >> 8 on blue, green and red, the
//   destination's alpha byte kept.
//
// Every row kernel has a plain version, the reference, and a vectorised
// version that must give the same bytes (the tests hold them to it).
#pragma once

#include <cstdint>

namespace velm {

constexpr int div255(int v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

// Opacity of a pixel drawn through a rule image whose grey level there is
// `grey`, with border value `border` (0 ... 255) and border range `range`
// (1 or 64 in the engine's use):
//   clamp(grey * 256 / (range + 1) + 256 - ((border * (65536 / (range + 1) + 256)) >> 8), 0, 255)
// Border and range are clamped to 0 ... 255 first (a range of -1 would
// divide by zero).
int ruleOpacity(int grey, int border, int range);

// How one row of pixels is drawn.
struct BlendSpan {
  int opacity = 255;        // the blend mode's opacity, 0 ... 255
  bool transparent = true;  // use the source's alpha
  // Drawing through a rule image: `rule` holds one grey level per source
  // pixel of the row and `rule_opacity` the 256 opacities of ruleOpacity for
  // this draw. Both null for an ordinary draw.
  const std::uint8_t* rule = nullptr;
  const std::uint8_t* rule_opacity = nullptr;
};

// Draws n source pixels over n destination pixels (both 32-bit rows).
void blendRowPlain(std::uint8_t* dst, const std::uint8_t* src, int n, const BlendSpan& span);
void blendRowVector(std::uint8_t* dst, const std::uint8_t* src, int n, const BlendSpan& span);

// The picture composite: ((255 - a) * dst + a * src) >> 8, destination alpha kept.
void compositeRowPlain(std::uint8_t* dst, const std::uint8_t* src, int n);
void compositeRowVector(std::uint8_t* dst, const std::uint8_t* src, int n);

// The vectorised kernels use eight pixels at a time where the processor has
// AVX2 and four (SSE2) otherwise; the four-pixel kernels, named here so the
// tests can hold them to the plain bytes on any processor.
void blendRowSse2(std::uint8_t* dst, const std::uint8_t* src, int n, const BlendSpan& span);
void compositeRowSse2(std::uint8_t* dst, const std::uint8_t* src, int n);

}  // namespace velm
