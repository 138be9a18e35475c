// Opening a gallery view of 20 sets of 50 entries (three pictures each,
// half of them seen): reading the definition, the entry states, the set's
// pictures with their plates, and the first frame drawn. One frame is 16 ms.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "archive/picture_codec.h"
#include "engine/compose_frame.h"
#include "fixture_game.h"
#include "screens/gallery.h"

namespace velm {
namespace {

// Every one of the w × h pixels gets the same four bytes copied from `pixel`, so their byte order
// in the buffer follows the host's layout of the 32-bit value; the filled picture is then returned
// encoded.
Bytes solidPicture(int w, int h, std::uint32_t pixel) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.resize(static_cast<std::size_t>(w) * h * 4);
  for (int i = 0; i < w * h; ++i) std::memcpy(p.pixels.data() + 4 * i, &pixel, 4);
  std::string error;
  return *encodePicture(p, error);
}

// VIEW_1 places the 20 set plates P0 to P19 along one row, 24 apart (P0 spans x 10 to 30, P19
// spans 466 to 486), then the 50 entries on a grid of ten columns.
std::string bigDefinition() {
  std::string s = "#RULE_VIEWER\n:VIEW_0\n{\nM1:600,0,640,20\n}\n:VIEW_1\n{\nTYPE:0\n";
  s += "GRA:BASE,LIT\nPLATE:PL\nPLATE2:PL2\nSET:20\nTHM_SIZE:60,40\n";
  s += "NEXT:560,440,600,480\nPREV:500,440,540,480\nEXIT:600,440,640,480\n";
  s += "PER_NUM:DIGITS\nPER_POS:10,10\n";
  for (int k = 0; k < 20; ++k)
    s += "P" + std::to_string(k) + ":" + std::to_string(10 + 24 * k) + ",450," +
         std::to_string(30 + 24 * k) + ",470\n";
  // Entry e sits at column (e-1)%10 and row (e-1)/10: entry 1 at 10,40 and entry 50 at 10+62·9,
  // 40+80·4 = 568,360.
  for (int e = 1; e <= 50; ++e)
    s += std::to_string(e) + ":" + std::to_string(10 + 62 * ((e - 1) % 10)) + "," +
         std::to_string(40 + 80 * ((e - 1) / 10)) + "\n";
  s += "}\n";
  // One block for each set, each entry naming three pictures Pm_e_0 to Pm_e_2, which gives 20 × 50
  // × 3 = 3000 names in all.
  for (int m = 0; m < 20; ++m) {
    s += "{\n";
    for (int e = 1; e <= 50; ++e) {
      s += std::to_string(e) + ":";
      for (int p = 0; p < 3; ++p) {
        if (p > 0) s += ",";
        s += "P" + std::to_string(m) + "_" + std::to_string(e) + "_" + std::to_string(p);
      }
      s += "\n";
    }
    s += "}\n";
  }
  return s;
}

void BM_OpenGalleryView(benchmark::State& state) {
  std::string dir = makeTestDir("bench-gallery");
  FixtureGame game;
  game.scripts["_start"] = "@STOP\n";
  game.scripts["_VIEW"] = bigDefinition();
  game.pictures["BASE"] = solidPicture(640, 480, 0xFF203040);
  game.pictures["LIT"] = solidPicture(640, 480, 0xFF4080C0);
  game.pictures["PL"] = solidPicture(60, 40, 0xFF800000);
  game.pictures["PL2"] = solidPicture(60, 40, 0xFF808000);
  game.pictures["DIGITS"] = solidPicture(8, 100, 0xFFFFFFFF);
  std::string error;
  // A true result is taken as failure, with the reason left in error.
  if (buildFixtureGame(game, dir, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  EngineRun run;
  if (!run.start(dir)) {
    state.SkipWithError("start-up failed");
    return;
  }
  Engine& e = run.e();
  // Only the first picture of each odd entry (1, 3, … 49) is marked, which is 25 entries per set
  // and 500 in all.
  for (int m = 0; m < 20; ++m)
    for (int n = 1; n <= 50; n += 2)
      markPictureSeen(e, "P" + std::to_string(m) + "_" + std::to_string(n) + "_0");
  // The view is closed at the end of each pass, so every iteration reads the definition and
  // pictures again.
  for (auto _ : state) {
    openView(e, 1);
    composeFrame(e);
    closeView(e);
  }
  // Checked after timing, so the count check adds nothing to the measured time.
  if (e.gallery.total != 3000) state.SkipWithError("the view did not read its 3000 pictures");
}
BENCHMARK(BM_OpenGalleryView)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velm
