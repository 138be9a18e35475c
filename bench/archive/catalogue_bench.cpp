// Catalogue lookups by name in a large game: the game folder named by
// VELM_LARGE_GAME (bench/large_game/measure.sh makes one; without it the
// benchmark is skipped). Reported: lookups per second of pictures that are
// there (every name of every picture volume in turn) and of names that are
// nowhere, which look through every volume.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "archive/catalogue.h"

namespace velm {
namespace {

struct LargeGame {
  ArchiveCatalogue catalogue;
  std::vector<std::string> names;
  bool open = false;
  LargeGame() {
    const char* dir = std::getenv("VELM_LARGE_GAME");
    if (dir == nullptr) return;
    catalogue.game_dir = dir;
    std::vector<std::string> reports;
    open = !openArchives(catalogue, reports);
    for (const auto& v : catalogue.pictures)
      names.insert(names.end(), v.names.begin(), v.names.end());
  }
};

void BM_PictureLookupFound(benchmark::State& state) {
  const LargeGame g;  // opened before the timed loop
  if (!g.open || g.names.empty()) {
    state.SkipWithError("VELM_LARGE_GAME names no game folder");
    return;
  }
  const std::vector<std::string> none;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pictureExists(g.catalogue, g.names[i], none, none));
    i = (i + 7919) % g.names.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["pictures"] = static_cast<double>(g.names.size());
}
BENCHMARK(BM_PictureLookupFound);

void BM_PictureLookupMissing(benchmark::State& state) {
  const LargeGame g;  // opened before the timed loop
  if (!g.open) {
    state.SkipWithError("VELM_LARGE_GAME names no game folder");
    return;
  }
  const std::vector<std::string> none;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pictureExists(g.catalogue, "NO_SUCH_PICTURE", none, none));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PictureLookupMissing);

}  // namespace
}  // namespace velm
