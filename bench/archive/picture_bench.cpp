// Compressed-picture speed and size against zlib, on pictures made here:
// a photo-like 1280x720 background (smooth gradients plus noise), a 600x900
// sprite with soft alpha edges, and flat UI art.
//
// Counters: out_MBps is the throughput in MB of output pixels per second
// (bytes_per_second); size_ratio_z9 is our encoded size over zlib level 9's.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <random>

#include "archive/picture_codec.h"

namespace velm {
namespace {

// Deterministic with seed 1. Each colour channel is a smooth function of position plus one noise
// value in -3..3 shared by R, G and B, clamped to 0..255; alpha is always 255.
Picture photo() {
  Picture p{1280, 720, Bytes(1280 * 720 * 4)};
  std::mt19937 rng(1);
  for (int y = 0; y < 720; ++y) {
    for (int x = 0; x < 1280; ++x) {
      std::uint8_t* px = p.pixels.data() + (y * 1280 + x) * 4;
      const double fx = x / 1280.0, fy = y / 720.0;
      // rng() % 7 is 0..6, so minus 3 gives -3..3.
      const int noise = static_cast<int>(rng() % 7) - 3;
      px[0] = static_cast<std::uint8_t>(
          std::clamp(int(200 * fy + 30 * std::sin(fx * 6)) + noise, 0, 255));
      px[1] = static_cast<std::uint8_t>(
          std::clamp(int(120 + 80 * std::sin(fx * 3 + fy * 2)) + noise, 0, 255));
      px[2] = static_cast<std::uint8_t>(std::clamp(int(255 * fx * (1 - fy)) + noise, 0, 255));
      px[3] = 255;
    }
  }
  return p;
}

// Starts fully transparent. Only pixels inside the ellipse centred at (300, 470) with radii 220
// and 420 get colour.
Picture sprite() {
  Picture p{600, 900, Bytes(600 * 900 * 4, 0)};
  std::mt19937 rng(2);
  for (int y = 0; y < 900; ++y) {
    for (int x = 0; x < 600; ++x) {
      std::uint8_t* px = p.pixels.data() + (y * 600 + x) * 4;
      // An upright ellipse body with a soft edge of about 6 pixels.
      const double dx = (x - 300) / 220.0, dy = (y - 470) / 420.0;
      const double r = std::sqrt(dx * dx + dy * dy);
      // Alpha rises from 0 at r = 1 to full at r = 1 - 1/70. That is about 420/70 = 6 pixels at
      // the top and bottom but about 3 at the sides. Example: r = 0.99 gives 0.7, alpha 178.
      const double a = std::clamp((1.0 - r) * 70.0, 0.0, 1.0);
      if (a <= 0) continue;
      // shade is 0..2 in cells of 40 by 60 pixels, so red runs 100..182 including its 0..2 noise.
      const int shade = (x / 40 + y / 60) % 3;  // flat cel-shaded areas
      px[0] = static_cast<std::uint8_t>(180 - shade * 40 + (rng() % 3));
      px[1] = static_cast<std::uint8_t>(150 - shade * 30);
      px[2] = static_cast<std::uint8_t>(220 - shade * 20);
      px[3] = static_cast<std::uint8_t>(a * 255);
    }
  }
  return p;
}

// Tiles of 320 by 180. Panels cover x % 320 above 20 and y % 180 above 30. The border is the first
// three columns (21..23) and rows (31..33) of each panel. Outside panels, alpha is 0.
Picture flatUi() {
  Picture p{1280, 720, Bytes(1280 * 720 * 4)};
  for (int y = 0; y < 720; ++y) {
    for (int x = 0; x < 1280; ++x) {
      std::uint8_t* px = p.pixels.data() + (y * 1280 + x) * 4;
      const bool panel = (x % 320) > 20 && (y % 180) > 30;
      const bool border = panel && ((x % 320) < 24 || (y % 180) < 34);
      px[0] = border ? 255 : panel ? 60 : 20;
      px[1] = border ? 220 : panel ? 40 : 20;
      px[2] = border ? 120 : panel ? 90 : 30;
      px[3] = panel ? 230 : 0;
    }
  }
  return p;
}

Picture corpus(int which) {
  switch (which) {
    case 0:
      return photo();
    case 1:
      return sprite();
    default:
      return flatUi();
  }
}
// Indexed by range(0), in the same order as corpus.
const char* kNames[] = {"photo_1280x720", "sprite_600x900", "flat_ui_1280x720"};

Bytes zlibCompress(const Bytes& in, int level) {
  // compressBound gives a buffer that fits the worst case; size is then cut to what compress2
  // wrote.
  uLongf size = compressBound(in.size());
  Bytes out(size);
  compress2(out.data(), &size, in.data(), in.size(), level);
  out.resize(size);
  return out;
}

void BM_Decode(benchmark::State& state) {
  const Picture pic = corpus(static_cast<int>(state.range(0)));
  std::string error;
  const Bytes entry = *encodePicture(pic, error);
  // The round trip is checked once, outside the timed loop, and a mismatch skips the benchmark.
  auto check = decodePicture(entry, error);
  if (!check || check->pixels != pic.pixels) {
    state.SkipWithError("round trip failed");
    return;
  }
  for (auto _ : state) {
    auto out = decodePicture(entry, error);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pic.pixels.size()));
  state.SetLabel(kNames[state.range(0)]);
  // The third byte of the encoded entry is reported as it is.
  state.counters["flags"] = entry[2];
  state.counters["encoded"] = static_cast<double>(entry.size());
  // The zlib sizes are computed after the timed loop, so they are not timed.
  state.counters["zlib6"] = static_cast<double>(zlibCompress(pic.pixels, 6).size());
  const double z9 = static_cast<double>(zlibCompress(pic.pixels, 9).size());
  state.counters["zlib9"] = z9;
  state.counters["size_ratio_z9"] = static_cast<double>(entry.size()) / z9;
}

void BM_ZlibInflate(benchmark::State& state) {
  const Picture pic = corpus(static_cast<int>(state.range(0)));
  const Bytes z = zlibCompress(pic.pixels, 6);
  Bytes out(pic.pixels.size());
  for (auto _ : state) {
    // Reset every iteration because uncompress overwrites size with the bytes it produced.
    uLongf size = out.size();
    uncompress(out.data(), &size, z.data(), z.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pic.pixels.size()));
  state.SetLabel(kNames[state.range(0)]);
}

void BM_Encode(benchmark::State& state) {
  const Picture pic = corpus(static_cast<int>(state.range(0)));
  std::string error;
  for (auto _ : state) {
    auto out = encodePicture(pic, error);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pic.pixels.size()));
  state.SetLabel(kNames[state.range(0)]);
}

// DenseRange(0, 2) runs each of the three pictures.
BENCHMARK(BM_Decode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflate)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velm
