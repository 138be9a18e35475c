// Deterministic random-mutation runs over the compiler and the listing of
// compiled images: every input must give a clear result, never a crash, and
// every image the compiler accepts must unpack.
#include <gtest/gtest.h>

#include <random>

#include "script/compiler/compiled_image.h"
#include "script/compiler/compiler.h"
#include "script/compiler/disassembler.h"

namespace velm {
namespace {

// The seed covers a definition and its use, a label, graphics and sprite commands, text with high
// bytes, compound conditions, nested blocks under LOOP, SELECT and SWITCH, CLICKMAP and a
// #RULE_ETC line, so mutations land near many parsers.
const char* const kSeedSource =
    "#N\tTaro\r\n"
    ":START\r\n"
    "@GRA bg01,300\r\n"
    "@SPR A,B,C,500\r\n"
    ">#N\r\n"
    "Hello \x83\x5C world\\\r\n"
    "\x81\x9C"
    "choice\r\n"
    "@IF V1=1 & F2<>3 | Q10>=$1F @GO START\r\n"
    "@IF (B3[V2]=1) !V1=V1+1\r\n"
    "@LOOP V1<3\r\n"
    "{\r\n"
    "  !V1=V1+1\r\n"
    "}\r\n"
    "@SELECT V5\r\n"
    "{\r\n"
    "<(F10=1)Go back\r\n"
    "@SWITCH\r\n"
    "{\r\n"
    "<(V1)A\r\n"
    "}\r\n"
    "<Stay\r\n"
    "}\r\n"
    "@OBJ_PACK 1,2,3,4,5\r\n"
    "@OBJ 1,2,3,4,5,6\r\n"
    "@CLICKMAP M1\r\n"
    "{\r\n"
    "<x\r\n"
    "}\r\n"
    "@WEB http://example\r\n"
    "#RULE_ETC\r\n"
    "a,b;;c\r\n";

// Applies 1 to 8 random edits: overwrite a byte, delete up to 16 bytes, insert a syntax piece, or
// copy a slice of up to 199 bytes elsewhere. The position may equal the length, so inserts can
// append.
std::string mutate(std::string s, std::mt19937& rng) {
  static const char kPieces[][12] = {"{",     "}",  "@IF ", "@SELECT", "<(",       ")",    "!",
                                     "#",     "\t", "\r\n", "\\",      "\x81",     "\x83", "\0",
                                     "@LOOP", ":L", "$",    "V99999",  "#RULE_SPR"};
  int edits = 1 + static_cast<int>(rng() % 8);
  for (int e = 0; e < edits; ++e) {
    std::size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 4) {
      case 0:
        if (!s.empty() && at < s.size()) s[at] = static_cast<char>(rng());
        break;
      case 1:
        if (!s.empty() && at < s.size()) s.erase(at, 1 + rng() % 16);
        break;
      case 2: {
        const char* p = kPieces[rng() % (sizeof kPieces / sizeof kPieces[0])];
        // The "\0" piece reads as an empty C string, so it is inserted as one explicit zero byte
        // instead.
        s.insert(at, p[0] ? std::string(p) : std::string(1, '\0'));
        break;
      }
      default: {
        // Copy a slice of the text elsewhere (repeats lines and blocks).
        if (s.empty()) break;
        std::size_t from = rng() % s.size();
        // The slice is clamped to what remains after from, so substr never reads past the end.
        std::size_t len = std::min<std::size_t>(rng() % 200, s.size() - from);
        s.insert(at, s.substr(from, len));
        break;
      }
    }
  }
  return s;
}

// 3000 mutants from a fixed seed keep runs repeatable; rejected sources are skipped, and each
// accepted one must unpack, end in a zero byte and list without damage.
TEST(Fuzz, MutatedSourcesCompileToLoadableImages) {
  std::mt19937 rng(12345);
  // #X refers to #HERO twice, so definitions that use other definitions are exercised.
  Definitions defs = readDefinitions({"", "#HERO\tTaro", "#X\t#HERO#HERO"});
  for (int i = 0; i < 3000; ++i) {
    std::string source = mutate(kSeedSource, rng);
    CompileResult r = compileSource(splitSourceLines(source), defs, {});
    if (r.rejected) continue;
    Bytes image = buildCompiledImage(r.script);
    std::string error;
    std::optional<CompiledScript> back = unpackCompiledScript(image, error);
    ASSERT_TRUE(back) << error << "\n" << source;
    EXPECT_EQ(back->code.back(), 0);
    bool damaged = false;
    std::string listing = disassembleCode(*back, &damaged);
    EXPECT_FALSE(damaged) << listing << "\n" << source;
  }
}

TEST(Fuzz, MutatedImagesNeverBreakTheListing) {
  std::mt19937 rng(777);
  // Images are mutated here, not sources: a byte is overwritten, the image is cut at a position,
  // or a byte is inserted.
  CompileResult r = compileSource(splitSourceLines(kSeedSource), {}, {});
  ASSERT_FALSE(r.rejected);
  const Bytes image = buildCompiledImage(r.script);
  int listed = 0;
  for (int i = 0; i < 3000; ++i) {
    Bytes m = image;
    int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits; ++e) {
      std::size_t at = rng() % m.size();
      switch (rng() % 3) {
        case 0:
          m[at] = static_cast<std::uint8_t>(rng());
          break;
        case 1:
          m.resize(at);
          break;
        default:
          m.insert(m.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(rng()));
          break;
      }
      // Cutting at 0 empties the image; one zero byte is put back so the next rng() % m.size() is
      // not a division by zero.
      if (m.empty()) m.push_back(0);
    }
    std::string error;
    std::optional<std::string> text = disassembleImage(m, error);
    if (text) {
      ++listed;
      // A readable mutant must list as something; an unreadable one must say why.
      EXPECT_FALSE(text->empty());
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
  // Some mutations keep the image readable, so the listing itself was exercised.
  EXPECT_GT(listed, 0);
}

}  // namespace
}  // namespace velm
