/*
 * Implements the blend arithmetic that blend.h spells out, as row kernels: blendRow* draws with an
 * effective alpha built from the source alpha, the opacity and an optional rule table, and
 * compositeRow* is the older >> 8 picture composite. The plain kernels are the reference. The SSE2
 * kernels take four pixels at a time and the AVX2 ones eight, and the vector entry points pick
 * AVX2 at run time. Each wider kernel passes its leftover pixels to the next narrower one (AVX2,
 * then SSE2, then plain), so any row length works. Without SSE2 at build time every entry runs the
 * plain kernels.
 */
#include "graphics/blend.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace velm {

// Fixed point with 256 as full. With range 1 and border 128 the result is a step: grey 127 gives
// 16256 + 256 - 16512 = 0, grey 128 gives 128 and grey 129 clamps to 255. With range 64 and border
// 128 it is a ramp: grey 96 gives 378 + 256 - 632 = 2 and grey 160 gives 254.
int ruleOpacity(int grey, int border, int range) {
  grey = std::clamp(grey, 0, 255);
  border = std::clamp(border, 0, 255);
  range = std::clamp(range, 0, 255);
  const int value = grey * 256 / (range + 1) + 256 - ((border * (65536 / (range + 1) + 256)) >> 8);
  return std::clamp(value, 0, 255);
}

namespace {

// i counts from the span's first pixel, so a kernel that starts part-way into a row must advance
// span.rule by as many pixels.
inline int effectiveAlpha(const std::uint8_t* src_pixel, int i, const BlendSpan& span) {
  int e = span.transparent ? src_pixel[3] : 255;
  if (span.opacity != 255) e = div255(e * span.opacity);
  if (span.rule != nullptr) e = div255(e * span.rule_opacity[span.rule[i]]);
  return e;
}

// Both shortcuts give the bytes of the general formula, since div255(x * 255) = x; they only skip
// its arithmetic.
inline void blendPixel(std::uint8_t* d, const std::uint8_t* s, int e) {
  if (e == 0) return;
  if (e == 255) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
    d[3] = 255;
    return;
  }
  const int keep = 255 - e;
  d[0] = static_cast<std::uint8_t>(div255(s[0] * e + d[0] * keep));
  d[1] = static_cast<std::uint8_t>(div255(s[1] * e + d[1] * keep));
  d[2] = static_cast<std::uint8_t>(div255(s[2] * e + d[2] * keep));
  d[3] = static_cast<std::uint8_t>(div255(255 * e + d[3] * keep));
}

// With >> 8, full alpha does not copy the source exactly: a = 255 and src 200 over dst 0 give
// 51000 >> 8 = 199. d[3] is never written.
inline void compositePixel(std::uint8_t* d, const std::uint8_t* s) {
  const int a = s[3];
  const int keep = 255 - a;
  d[0] = static_cast<std::uint8_t>((keep * d[0] + a * s[0]) >> 8);
  d[1] = static_cast<std::uint8_t>((keep * d[1] + a * s[1]) >> 8);
  d[2] = static_cast<std::uint8_t>((keep * d[2] + a * s[2]) >> 8);
}

}  // namespace

void blendRowPlain(std::uint8_t* dst, const std::uint8_t* src, int n, const BlendSpan& span) {
  for (int i = 0; i < n; ++i)
    blendPixel(dst + 4 * i, src + 4 * i, effectiveAlpha(src + 4 * i, i, span));
}

void compositeRowPlain(std::uint8_t* dst, const std::uint8_t* src, int n) {
  for (int i = 0; i < n; ++i) compositePixel(dst + 4 * i, src + 4 * i);
}

#if defined(__SSE2__)

namespace {

// div255 on 16-bit lanes holding 0 ... 65025.
inline __m128i div255x16(__m128i v) {
  // With v at most 65025, t stays at most 65153 and t + (t >> 8) at most 65407, so the unsigned
  // 16-bit lanes never wrap and the logical shifts match div255.
  const __m128i t = _mm_add_epi16(v, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// div255 on 32-bit lanes holding 0 ... 65025.
inline __m128i div255x32(__m128i v) {
  const __m128i t = _mm_add_epi32(v, _mm_set1_epi32(128));
  return _mm_srli_epi32(_mm_add_epi32(t, _mm_srli_epi32(t, 8)), 8);
}

// Each 32-bit lane's low byte copied into all four of its bytes.
inline __m128i spreadBytes(__m128i e) {
  // Lanes hold 0 ... 255, so the ORs never carry across bytes.
  const __m128i two = _mm_or_si128(e, _mm_slli_epi32(e, 8));
  return _mm_or_si128(two, _mm_slli_epi32(two, 16));
}

// Four pixels blended with the effective alphas in e (32-bit lanes 0 ... 255).
inline void blend4(std::uint8_t* dst, __m128i s, __m128i e) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_cmpeq_epi32(e, _mm_set1_epi32(255));
  s = _mm_or_si128(s, _mm_set1_epi32(static_cast<int>(0xFF000000u)));  // the alpha lane blends 255
  // The shortcuts need all four pixels at 255 or all four at 0. A mixed group takes the general
  // formula, which gives the same bytes for its 0 and 255 pixels.
  if (_mm_movemask_epi8(full) == 0xFFFF) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), s);
    return;
  }
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(e, zero)) == 0xFFFF) return;
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
  const __m128i e8 = spreadBytes(e);
  const __m128i max = _mm_set1_epi16(255);
  // Unpacking against zero widens each byte to a 16-bit lane, with pixels 0 and 1 in the low half
  // and 2 and 3 in the high half; each sum stays at most 255 * 255 = 65025.
  const __m128i e_lo = _mm_unpacklo_epi8(e8, zero);
  const __m128i e_hi = _mm_unpackhi_epi8(e8, zero);
  const __m128i lo = div255x16(
      _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), e_lo),
                    _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(max, e_lo))));
  const __m128i hi = div255x16(
      _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), e_hi),
                    _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(max, e_hi))));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(lo, hi));
}

}  // namespace

void blendRowSse2(std::uint8_t* dst, const std::uint8_t* src, int n, const BlendSpan& span) {
  const __m128i opacity = _mm_set1_epi32(span.opacity);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
    // The shift leaves the alpha byte as the lane value, the vector form of src_pixel[3].
    __m128i e = span.transparent ? _mm_srli_epi32(s, 24) : _mm_set1_epi32(255);
    // Products of two bytes fit the low 16 bits of each 32-bit lane.
    if (span.opacity != 255) e = div255x32(_mm_mullo_epi16(e, opacity));
    if (span.rule != nullptr) {
      const std::uint8_t* lut = span.rule_opacity;
      const std::uint8_t* m = span.rule + i;
      // The four table entries are read one by one. The 16-bit multiply works because the upper
      // half of each 32-bit lane is 0 in both operands.
      const __m128i r = _mm_setr_epi32(lut[m[0]], lut[m[1]], lut[m[2]], lut[m[3]]);
      e = div255x32(_mm_mullo_epi16(e, r));
    }
    blend4(dst + 4 * i, s, e);
  }
  // Example: n = 10 blends pixels 0 ... 7 here, then 8 and 9 in the plain kernel with rule[8] and
  // rule[9], which is why rest.rule moves on by i.
  if (i < n) {
    BlendSpan rest = span;
    if (rest.rule != nullptr) rest.rule += i;
    blendRowPlain(dst + 4 * i, src + 4 * i, n - i, rest);
  }
}

void compositeRowSse2(std::uint8_t* dst, const std::uint8_t* src, int n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i max = _mm_set1_epi16(255);
  const __m128i alpha_mask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 4 * i));
    const __m128i a8 = spreadBytes(_mm_srli_epi32(s, 24));
    const __m128i a_lo = _mm_unpacklo_epi8(a8, zero);
    const __m128i a_hi = _mm_unpackhi_epi8(a8, zero);
    // (255 - a) * d + a * s is at most 65025, so the 16-bit sums do not wrap before the shift.
    const __m128i lo = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(max, a_lo), _mm_unpacklo_epi8(d, zero)),
                      _mm_mullo_epi16(a_lo, _mm_unpacklo_epi8(s, zero))),
        8);
    const __m128i hi = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(max, a_hi), _mm_unpackhi_epi8(d, zero)),
                      _mm_mullo_epi16(a_hi, _mm_unpackhi_epi8(s, zero))),
        8);
    const __m128i mixed = _mm_packus_epi16(lo, hi);
    // The mask puts back the destination's alpha byte, as compositePixel leaves d[3] alone.
    const __m128i out =
        _mm_or_si128(_mm_andnot_si128(alpha_mask, mixed), _mm_and_si128(alpha_mask, d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), out);
  }
  if (i < n) compositeRowPlain(dst + 4 * i, src + 4 * i, n - i);
}

namespace {

// Eight pixels at a time where the processor has AVX2; the same arithmetic
// as the SSE2 kernels, lane for lane (unpacking and packing stay within each
// 128-bit half, so the pixel order is kept).
#define VELM_AVX2 __attribute__((target("avx2")))

VELM_AVX2 inline __m256i div255x16Avx(__m256i v) {
  const __m256i t = _mm256_add_epi16(v, _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

VELM_AVX2 inline __m256i div255x32Avx(__m256i v) {
  const __m256i t = _mm256_add_epi32(v, _mm256_set1_epi32(128));
  return _mm256_srli_epi32(_mm256_add_epi32(t, _mm256_srli_epi32(t, 8)), 8);
}

VELM_AVX2 inline __m256i spreadBytesAvx(__m256i e) {
  const __m256i two = _mm256_or_si256(e, _mm256_slli_epi32(e, 8));
  return _mm256_or_si256(two, _mm256_slli_epi32(two, 16));
}

VELM_AVX2 void blendRowAvx2(std::uint8_t* dst, const std::uint8_t* src, int n,
                            const BlendSpan& span) {
  const __m256i opacity = _mm256_set1_epi32(span.opacity);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i max = _mm256_set1_epi16(255);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i));
    __m256i e = span.transparent ? _mm256_srli_epi32(s, 24) : _mm256_set1_epi32(255);
    if (span.opacity != 255) e = div255x32Avx(_mm256_mullo_epi16(e, opacity));
    if (span.rule != nullptr) {
      const std::uint8_t* lut = span.rule_opacity;
      const std::uint8_t* m = span.rule + i;
      const __m256i r = _mm256_setr_epi32(lut[m[0]], lut[m[1]], lut[m[2]], lut[m[3]], lut[m[4]],
                                          lut[m[5]], lut[m[6]], lut[m[7]]);
      e = div255x32Avx(_mm256_mullo_epi16(e, r));
    }
    // Alpha is forced to 255 only after e has been taken from it, as blend4 does on its own copy.
    s = _mm256_or_si256(s, alpha);
    std::uint8_t* d_ptr = dst + 4 * i;
    // movemask gives 32 bits as an int, so -1 means all eight lanes compared equal.
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(e, _mm256_set1_epi32(255))) == -1) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d_ptr), s);
      continue;
    }
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(e, zero)) == -1) continue;
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d_ptr));
    const __m256i e8 = spreadBytesAvx(e);
    const __m256i e_lo = _mm256_unpacklo_epi8(e8, zero);
    const __m256i e_hi = _mm256_unpackhi_epi8(e8, zero);
    const __m256i lo = div255x16Avx(_mm256_add_epi16(
        _mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), e_lo),
        _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(max, e_lo))));
    const __m256i hi = div255x16Avx(_mm256_add_epi16(
        _mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), e_hi),
        _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(max, e_hi))));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d_ptr), _mm256_packus_epi16(lo, hi));
  }
  // Up to seven pixels remain; the SSE2 kernel takes four of them and passes the rest to the plain
  // one.
  if (i < n) {
    BlendSpan rest = span;
    if (rest.rule != nullptr) rest.rule += i;
    blendRowSse2(dst + 4 * i, src + 4 * i, n - i, rest);
  }
}

VELM_AVX2 void compositeRowAvx2(std::uint8_t* dst, const std::uint8_t* src, int n) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i max = _mm256_set1_epi16(255);
  const __m256i alpha_mask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + 4 * i));
    const __m256i a8 = spreadBytesAvx(_mm256_srli_epi32(s, 24));
    const __m256i a_lo = _mm256_unpacklo_epi8(a8, zero);
    const __m256i a_hi = _mm256_unpackhi_epi8(a8, zero);
    const __m256i lo = _mm256_srli_epi16(
        _mm256_add_epi16(
            _mm256_mullo_epi16(_mm256_sub_epi16(max, a_lo), _mm256_unpacklo_epi8(d, zero)),
            _mm256_mullo_epi16(a_lo, _mm256_unpacklo_epi8(s, zero))),
        8);
    const __m256i hi = _mm256_srli_epi16(
        _mm256_add_epi16(
            _mm256_mullo_epi16(_mm256_sub_epi16(max, a_hi), _mm256_unpackhi_epi8(d, zero)),
            _mm256_mullo_epi16(a_hi, _mm256_unpackhi_epi8(s, zero))),
        8);
    const __m256i mixed = _mm256_packus_epi16(lo, hi);
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(dst + 4 * i),
        _mm256_or_si256(_mm256_andnot_si256(alpha_mask, mixed), _mm256_and_si256(alpha_mask, d)));
  }
  if (i < n) compositeRowSse2(dst + 4 * i, src + 4 * i, n - i);
}

// This is asked on every row call, so one build serves processors with and without AVX2.
bool hasAvx2() { return __builtin_cpu_supports("avx2"); }

}  // namespace

void blendRowVector(std::uint8_t* dst, const std::uint8_t* src, int n, const BlendSpan& span) {
  if (hasAvx2()) {
    blendRowAvx2(dst, src, n, span);
  } else {
    blendRowSse2(dst, src, n, span);
  }
}

void compositeRowVector(std::uint8_t* dst, const std::uint8_t* src, int n) {
  if (hasAvx2()) {
    compositeRowAvx2(dst, src, n);
  } else {
    compositeRowSse2(dst, src, n);
  }
}

#else  // no SSE2: the plain kernels serve for all

// The four-pixel names still exist so that callers that name them build; they run the plain
// kernels.
void blendRowSse2(std::uint8_t* dst, const std::uint8_t* src, int n, const BlendSpan& span) {
  blendRowPlain(dst, src, n, span);
}

void compositeRowSse2(std::uint8_t* dst, const std::uint8_t* src, int n) {
  compositeRowPlain(dst, src, n);
}

void blendRowVector(std::uint8_t* dst, const std::uint8_t* src, int n, const BlendSpan& span) {
  blendRowPlain(dst, src, n, span);
}

void compositeRowVector(std::uint8_t* dst, const std::uint8_t* src, int n) {
  compositeRowPlain(dst, src, n);
}

#endif

}  // namespace velm
