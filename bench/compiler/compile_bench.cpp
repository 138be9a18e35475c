// Compile speed over a generated story corpus: 100 scripts of 1000 lines
// (100,000 lines) with 200 global definitions, in the mix of a real story:
// 70 % text, 20 % commands, 10 % labels, blocks, menus and assignments.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "script/compiler/compiled_image.h"
#include "script/compiler/compiler.h"

namespace velm {
namespace {

constexpr int kScripts = 100;
constexpr int kLinesPerScript = 1000;

// A Japanese-looking line of text in code page 932 (hiragana, a few kanji).
std::string storyText(std::mt19937& rng) {
  // 10..39 two-byte characters with lead byte 0x82 and trail bytes 0x9F..0xEE.
  std::string s;
  int chars = 10 + static_cast<int>(rng() % 30);
  for (int i = 0; i < chars; ++i) {
    s.push_back(static_cast<char>(0x82));
    s.push_back(static_cast<char>(0x9F + rng() % 80));
  }
  // One line in ten names one of the 200 definitions; one in eight ends with a backslash.
  if (rng() % 10 == 0) s += " #NAME" + std::to_string(rng() % 200);
  if (rng() % 8 == 0) s += "\\";
  return s;
}

std::vector<std::string> makeScript(std::mt19937& rng, int index) {
  static const char* const kCommands[] = {"@GRA BG%d,300", "@SPR CH%d,CH2,500", "@CV V%d",
                                          "@SE SE%d",      "@MUSIC %d",         "@CLRS 200",
                                          "@SLEEP %d",     "@FACE F%d,0",       "@WIN_OPEN"};
  std::vector<std::string> lines;
  lines.reserve(kLinesPerScript + 16);
  int label = 0;
  while (static_cast<int>(lines.size()) < kLinesPerScript) {
    // pick 0..69 is text (a quarter preceded by a speaker line), 70..89 a command, 90..99 one of
    // five structures.
    unsigned pick = rng() % 100;
    if (pick < 70) {
      if (rng() % 4 == 0) lines.push_back(">#NAME" + std::to_string(rng() % 200));
      lines.push_back(storyText(rng));
    } else if (pick < 90) {
      char buf[64];
      // Every format gets one int; formats without %d ignore it.
      std::snprintf(buf, sizeof buf, kCommands[rng() % 9], static_cast<int>(rng() % 100));
      lines.push_back(buf);
    } else {
      switch (rng() % 5) {
        case 0:
          // Label names carry the script index, so they are unique within each script.
          lines.push_back(":L" + std::to_string(index) + "_" + std::to_string(label++));
          break;
        case 1:
          lines.push_back("!V" + std::to_string(rng() % 100) + "=V" + std::to_string(rng() % 100) +
                          "+" + std::to_string(rng() % 1000));
          break;
        case 2:
          lines.push_back("@IF F" + std::to_string(rng() % 100) + "=1 & V2<>3");
          lines.push_back("{");
          lines.push_back(storyText(rng));
          lines.push_back("}");
          break;
        case 3:
          lines.push_back("@SELECT");
          lines.push_back("{");
          lines.push_back("<(F1=0)" + storyText(rng));
          lines.push_back("!F1=1");
          lines.push_back("<" + storyText(rng));
          lines.push_back("@GO L" + std::to_string(index) + "_0");
          lines.push_back("}");
          break;
        default:
          lines.push_back(";; a comment");
          break;
      }
    }
  }
  // The structures push several lines, so the list may pass 1000 and is cut to exactly 1000,
  // possibly inside a block. With the closing brace each script has 1001 lines, 100,100 lines in
  // all.
  lines.resize(kLinesPerScript);
  // Close every block the cut may have left open.
  lines.push_back("}");
  return lines;
}

struct Corpus {
  Definitions defs;
  std::vector<std::vector<std::string>> scripts;
  std::size_t lines = 0;
};

const Corpus& corpus() {
  // Built once on first use with seed 42, so every run compiles the same corpus. Each benchmark
  // calls it before its timed loop.
  static const Corpus c = [] {
    Corpus out;
    std::mt19937 rng(42);
    std::vector<std::string> def_lines = {"; definitions"};
    // 200 definitions #NAME0..#NAME199, each with a tab between name and value.
    for (int i = 0; i < 200; ++i) {
      def_lines.push_back("#NAME" + std::to_string(i) + "\t\x91\xBE\x98Y" + std::to_string(i));
    }
    out.defs = readDefinitions(def_lines);
    for (int i = 0; i < kScripts; ++i) {
      out.scripts.push_back(makeScript(rng, i));
      out.lines += out.scripts.back().size();
    }
    return out;
  }();
  return c;
}

void BM_CompileCorpus(benchmark::State& state) {
  const Corpus& c = corpus();
  std::size_t bytes = 0;
  int rejected = 0;
  for (auto _ : state) {
    // Reset on every iteration so the counters show the totals of one pass.
    bytes = 0;
    rejected = 0;
    for (const auto& script : c.scripts) {
      CompileResult r = compileSource(script, c.defs, {});
      bytes += r.script.code.size();
      rejected += r.rejected ? 1 : 0;
      benchmark::DoNotOptimize(r);
    }
  }
  // kIsRate divides the total by elapsed time, giving lines per second.
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(c.lines) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
  state.counters["code_bytes"] = static_cast<double>(bytes);
  state.counters["rejected"] = rejected;
}
BENCHMARK(BM_CompileCorpus)->Unit(benchmark::kMillisecond);

void BM_CompileCorpusWithoutDefinitions(benchmark::State& state) {
  const Corpus& c = corpus();
  Definitions none;
  for (auto _ : state) {
    for (const auto& script : c.scripts) benchmark::DoNotOptimize(compileSource(script, none, {}));
  }
}
BENCHMARK(BM_CompileCorpusWithoutDefinitions)->Unit(benchmark::kMillisecond);

void BM_SplitAndCompileAndWrite(benchmark::State& state) {
  const Corpus& c = corpus();
  std::vector<std::string> files;
  // The sources are joined with CRLF outside the timed loop, so the loop measures splitting,
  // compiling and building the image.
  for (const auto& script : c.scripts) {
    std::string f;
    for (const auto& l : script) f += l + "\r\n";
    files.push_back(std::move(f));
  }
  for (auto _ : state) {
    for (const auto& f : files) {
      CompileResult r = compileSource(splitSourceLines(f), c.defs, {});
      benchmark::DoNotOptimize(buildCompiledImage(r.script));
    }
  }
}
BENCHMARK(BM_SplitAndCompileAndWrite)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velm
