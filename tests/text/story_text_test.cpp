// Story-text layout, typing, redrawing and name substitution.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "text/text_renderer.h"
#include "text_test_util.h"

namespace velm {
namespace {

using test::alphaAt;
using test::blankImage;
using test::markerAtlas;
using test::markerOf;
using test::pixel;

using Place = std::pair<int, int>;  // column, row

// Lays the lines out one character at a time (as typing does) and returns
// where each character went.
std::vector<Place> layOut(const std::vector<std::string>& lines, const TextLayout& layout) {
  // Built once and shared by every call.
  static const GlyphAtlas atlas = markerAtlas();
  PageText page;
  // One page holds all the lines: the column and row carry over from line to line, so the lines
  // continue each other, while read_position restarts at 1 for each line.
  page.text_image = blankImage(200, 100);
  std::vector<Place> places;
  for (const std::string& line : lines) {
    page.read_position = 1;
    // read_position is 1-based and is advanced by layoutCharacter, so the loop ends once every
    // byte of the line is laid out.
    while (static_cast<std::size_t>(page.read_position) <= line.size()) {
      const std::size_t pos = page.read_position - 1;
      std::size_t len = 1;
      // The code is used only for its width: codes below 0x8140 take one column and the rest take
      // two.
      const unsigned code = characterCode(line, pos, &len);
      layoutCharacter(page, atlas, layout, line, kNewTextColour);
      // Records where the character starts, taken as the column after it minus its width.
      places.emplace_back(page.column - (code < 0x8140 ? 1 : 2), page.row);
    }
  }
  return places;
}

// Characters used below, in CP932.
#define A_ "\x82\xa0"         // あ
#define I_ "\x82\xa2"         // い
#define U_ "\x82\xa4"         // う
#define E_ "\x82\xa6"         // え
#define O_ "\x82\xa8"         // お
#define MARU "\x81\x42"       // 。
#define KAGI "\x81\x75"       // 「
#define TOJI "\x81\x76"       // 」
#define SMALL_TSU "\x82\xc1"  // っ

TEST(StoryLayout, HangingPushOutWrappingAndIndent) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    bool indent;
    std::vector<Place> expected;
  };
  const Case cases[] = {
      {"full row wraps", {A_ I_ U_ E_}, false, {{0, 0}, {2, 0}, {4, 0}, {0, 1}}},
      {"。 ending a line hangs past the margin",
       {A_ I_ TOJI MARU},
       false,
       {{0, 0}, {2, 0}, {4, 0}, {6, 0}}},
      {"。 alone on the next script line hangs",
       {A_ I_ U_, MARU},
       false,
       {{0, 0}, {2, 0}, {4, 0}, {6, 0}}},
      {"a prohibited character not at the line end wraps",
       {A_ I_ U_, MARU A_},
       false,
       {{0, 0}, {2, 0}, {4, 0}, {0, 1}, {2, 1}}},
      {"an ordinary character in the last place is pushed out with 。",
       {A_ I_ U_ MARU},
       false,
       {{0, 0}, {2, 0}, {0, 1}, {2, 1}}},
      {"「 causes no push-out",
       {A_ I_ U_ KAGI E_},
       false,
       {{0, 0}, {2, 0}, {4, 0}, {0, 1}, {2, 1}}},
      {"っ pushes the character before it down",
       {A_ I_ U_ SMALL_TSU E_},
       false,
       {{0, 0}, {2, 0}, {0, 1}, {2, 1}, {4, 1}}},
      {"lines of a page continue each other",
       {A_, I_, U_ E_},
       false,
       {{0, 0}, {2, 0}, {4, 0}, {0, 1}}},
      {"indent: 「 first starts at column 0, wrapped rows at 2",
       {KAGI A_ I_ U_ E_ O_},
       true,
       {{0, 0}, {2, 0}, {4, 0}, {2, 1}, {4, 1}, {2, 2}}},
      {"indent: any other first character starts at column 2",
       {A_ I_ U_ E_},
       true,
       {{2, 0}, {4, 0}, {2, 1}, {4, 1}}},
      {"indent: a bracket on a wrapped row stays at 2",
       {A_ I_ KAGI},
       true,
       {{2, 0}, {4, 0}, {2, 1}}},
      {"half-width: ｱ, 0x80 and a letter take one column each",
       {"\xb1\x80"
        "B"},
       false,
       {{0, 0}, {1, 0}, {2, 0}}},
      {"a lead byte at the end of a line is one column", {A_ "\x82"}, false, {{0, 0}, {2, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextLayout layout;
    layout.char_width = 16;
    layout.line_height = 10;
    // Three columns here mean three full-width characters, at columns 0, 2 and 4; column 6 lies
    // past the margin, where a hanging 。 goes.
    layout.line_columns = 3;
    layout.indent_option = c.indent;
    EXPECT_EQ(layOut(c.lines, layout), c.expected);
  }
}

TEST(StoryLayout, DrawsAtColumnTimesHalfWidthPlusIndent) {
  const GlyphAtlas atlas = markerAtlas();
  PageText page;
  page.text_image = blankImage(100, 40);
  // Pixel x is indent + column * 8, half of char_width: あ at column 2 lands at 21 and い at column
  // 4 at 37.
  page.indent = 5;
  TextLayout layout;
  layout.char_width = 16;
  layout.line_height = 12;
  layout.line_columns = 3;
  // ｱ and 0x80 take columns 0 and 1 and あ い columns 2 to 5, so う at column 6 wraps to row 1, y =
  // 12.
  const std::string line = "\xb1\x80" A_ I_ U_;  // ｱ 0x80 あ い う
  while (static_cast<std::size_t>(page.read_position) <= line.size()) {
    layoutCharacter(page, atlas, layout, line, kReadTextColour);
  }
  EXPECT_TRUE(page.text_changed);
  EXPECT_EQ(alphaAt(page.text_image, 5, 0), markerOf(0xB1));  // ｱ draws
  // The colour sits in the low 24 bits and the glyph's coverage in the alpha byte, as checked in
  // the redraw test below.
  EXPECT_EQ(pixel(page.text_image, 5, 0) & 0xFFFFFF, kReadTextColour);
  EXPECT_EQ(alphaAt(page.text_image, 13, 0), 0);                     // 0x80 draws nothing
  EXPECT_EQ(alphaAt(page.text_image, 5 + 16, 0), markerOf(0x82A0));  // あ at column 2
  EXPECT_EQ(alphaAt(page.text_image, 5 + 32, 0), markerOf(0x82A2));  // い at column 4
  EXPECT_EQ(alphaAt(page.text_image, 5, 12), markerOf(0x82A4));      // う wrapped to row 1
}

TEST(RedrawPage, ClearsAndLaysOutAllLinesInOneColour) {
  const GlyphAtlas atlas = markerAtlas();
  PageText page;
  page.text_image = blankImage(64, 32, 0x55);
  // A filled image and a column and row already moved show that the redraw clears the image and
  // starts again from the top-left.
  page.column = 5;
  page.row = 2;
  TextLayout layout;
  layout.char_width = 16;
  layout.line_height = 10;
  layout.line_columns = 2;
  // Two columns of 16 give four half-columns: A at x 0, B at 8, あ at 16, and い wraps to row 1 at y
  // 10.
  redrawPage(page, atlas, layout, {"AB", A_ I_}, 0x00FF00);
  EXPECT_EQ(pixel(page.text_image, 0, 0), (std::uint32_t{markerOf('A')} << 24) | 0x00FF00);
  EXPECT_EQ(alphaAt(page.text_image, 8, 0), markerOf('B'));
  EXPECT_EQ(alphaAt(page.text_image, 16, 0), markerOf(0x82A0));
  EXPECT_EQ(alphaAt(page.text_image, 0, 10), markerOf(0x82A2));  // wrapped: columns 2 x 2
  EXPECT_EQ(pixel(page.text_image, 60, 30), 0u);                 // old contents cleared
  // The page ends after い: row 1, column 2.
  EXPECT_EQ(page.row, 1);
  EXPECT_EQ(page.column, 2);
  EXPECT_TRUE(page.text_changed);
}

// ------------------------------------------------------------------ typing

struct TypingFixture {
  GlyphAtlas atlas = markerAtlas();
  TextLayout layout;
  PageText page;
  TypingContext ctx;

  TypingFixture() {
    layout.char_width = 16;
    layout.line_height = 10;
    // Forty columns keep every typing line on one row.
    layout.line_columns = 40;
    page.text_image = blankImage(700, 40);
    // The window starts open so that typing does not wait for an opening fade.
    ctx.window_open = 1;
  }
  void frame() { textFrame(page, atlas, layout, ctx); }
  // Frames until the line is typed (at most limit).
  int framesToType(int limit = 1000) {
    int frames = 0;
    // At least one frame always runs, so a line typed at once counts 1; the limit stops a line
    // that never finishes.
    do {
      frame();
      ++frames;
    } while (page.typing_state != 0 && frames < limit);
    return frames;
  }
  // read_position is one past the last typed byte, counted from 1.
  std::size_t typedBytes() const { return static_cast<std::size_t>(page.read_position) - 1; }
};

TEST(Typing, CharactersPerFrameCountBytes) {
  struct Case {
    const char* what;
    std::string line;
    int chars_per_frame;
    int skip;
    int frames;
  };
  // The speed counts bytes: at 4 a frame, five full-width characters take frames of 2, 2 and 1
  // characters; at 3 a frame two full-width characters still come each frame, so four take 2
  // frames.
  const Case cases[] = {
      {"speed 1, full-width: one a frame", A_ I_ U_, 1, 0, 3},
      {"speed 1, half-width: one a frame", "abcd", 1, 0, 4},
      {"speed 4: two full-width a frame", A_ I_ U_ E_ O_, 4, 0, 3},
      {"speed 3: still two full-width a frame", A_ I_ U_ E_, 3, 0, 2},
      {"speed 2, half-width: two a frame", "abcde", 2, 0, 3},
      {"whole line at once", A_ I_ U_ E_ O_, 0, 0, 1},
      {"skip types the whole line", A_ I_ U_ E_ O_, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TypingFixture t;
    t.ctx.chars_per_frame = c.chars_per_frame;
    t.ctx.skip_mode = c.skip;
    t.ctx.current_text = c.line;
    EXPECT_EQ(t.framesToType(), c.frames);
    EXPECT_EQ(t.typedBytes(), c.line.size());
    // Once typed, the text moves out of current_text into the page's lines.
    EXPECT_TRUE(t.ctx.current_text.empty());
    ASSERT_EQ(t.page.lines.size(), 1u);
  }
}

TEST(Typing, NewLineOpensTheWindowAndClearsAKeptName) {
  struct Case {
    const char* what;
    int chars_per_frame;
    int window_open;
    int expect_open;
    int expect_request;
  };
  // Speed 0 opens a closed window at once; any other speed asks for the opening fade and resets
  // the fade style to 0.
  const Case cases[] = {
      {"closed window starts its opening fade", 1, 0, 0, 1},
      {"speed 0 opens the window at once", 0, 0, 1, 0},
      {"an open window stays", 1, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TypingFixture t;
    t.ctx.chars_per_frame = c.chars_per_frame;
    t.ctx.window_open = c.window_open;
    t.ctx.window_fade_style = 2;
    // State 2 is a kept name, cleared when a new line starts; state 1 below is left alone.
    t.ctx.name_state = 2;
    t.ctx.current_text = A_;
    t.frame();
    EXPECT_TRUE(t.ctx.line_started);
    EXPECT_EQ(t.ctx.window_open, c.expect_open);
    EXPECT_EQ(t.ctx.window_open_request, c.expect_request);
    if (c.expect_request) {
      EXPECT_EQ(t.ctx.window_fade_style, 0);
    }
    EXPECT_EQ(t.ctx.name_state, 0);
    EXPECT_TRUE(t.ctx.kept_name_cleared);
  }
  TypingFixture shown;  // a name shown for this line (state 1) stays
  shown.ctx.name_state = 1;
  shown.ctx.current_text = A_;
  shown.frame();
  EXPECT_EQ(shown.ctx.name_state, 1);
  EXPECT_FALSE(shown.ctx.kept_name_cleared);
}

TEST(Typing, NothingHappensUnderAScreenOverlay) {
  TypingFixture t;
  // Any overlay stops typing: the text stays queued and nothing is drawn.
  t.ctx.overlay_mode = 1;
  t.ctx.current_text = A_ I_;
  t.frame();
  EXPECT_EQ(t.ctx.current_text, A_ I_);
  EXPECT_TRUE(t.page.lines.empty());
  EXPECT_FALSE(t.page.text_changed);
}

TEST(Typing, ReadLinesAreColouredUnlessColouringIsOff) {
  struct Case {
    bool read;
    bool colouring;
    std::uint32_t colour;
  };
  // The read colour is used only when the line was read and colouring is on.
  for (const Case& c : {Case{true, true, kReadTextColour}, Case{true, false, kNewTextColour},
                        Case{false, true, kNewTextColour}}) {
    TypingFixture t;
    t.ctx.line_already_read = c.read;
    t.ctx.read_colouring = c.colouring;
    t.ctx.current_text = "A";
    t.framesToType();
    EXPECT_EQ(pixel(t.page.text_image, 0, 0) & 0xFFFFFF, c.colour);
  }
}

TEST(Typing, AutoModePacesCharactersAndWaitsAfterTheLine) {
  // G69 = 143: a = 112 / 16 + 1 = 8; one character every 8 / 4 + 1 = 3
  // frames; a 31-byte line is followed by (32 / 15 + 5) * 9 = 63 frames.
  TypingFixture t;
  t.ctx.auto_mode = autoFactor(143);
  ASSERT_EQ(t.ctx.auto_mode, 8);
  t.ctx.auto_speed = 143;
  t.ctx.current_text = std::string(31, 'x');
  const int frames = t.framesToType();
  // The first character comes on frame 1 and each later one 3 frames on, so the 31st comes on
  // frame 1 + 30 * 3 = 91.
  EXPECT_EQ(frames, 31 * 3 - 2);  // the first character comes at once
  EXPECT_EQ(t.ctx.auto_countdown, 63);
  // The next line waits out the countdown before its first character.
  t.ctx.current_text = "yz";
  // The 63-frame countdown runs out with nothing typed.
  for (int i = 0; i < 63; ++i) t.frame();
  EXPECT_EQ(t.typedBytes(), 0u);
  // The 64th frame types y.
  t.frame();
  EXPECT_EQ(t.typedBytes(), 1u);

  // G69 = 255: a = 1, the whole line at once, then (32 / 15 + 5) * 2 = 14.
  TypingFixture fast;
  fast.ctx.auto_mode = autoFactor(255);
  fast.ctx.auto_speed = 255;
  fast.ctx.current_text = std::string(31, 'x');
  EXPECT_EQ(fast.framesToType(), 1);
  EXPECT_EQ(fast.ctx.auto_countdown, 14);
}

TEST(Typing, FinishTypingTypesTheRestAtOnce) {
  // Run with and without auto pacing, so an auto countdown must not hold back the finish.
  for (int auto_mode : {0, 8}) {
    SCOPED_TRACE(auto_mode);
    TypingFixture t;
    t.ctx.auto_mode = auto_mode;
    t.ctx.current_text = A_ I_ U_ E_;
    t.frame();
    ASSERT_EQ(t.page.typing_state, 1);
    if (auto_mode) t.ctx.auto_countdown = 5;  // in the middle of auto pacing
    // Four full-width characters are 8 bytes, all typed by this one call.
    finishTyping(t.page, t.atlas, t.layout, t.ctx);
    EXPECT_EQ(t.page.typing_state, 0);
    EXPECT_EQ(t.typedBytes(), 8u);
  }
  // With no typing started, finishTyping does not take up the queued text.
  TypingFixture idle;  // nothing to finish: nothing happens
  idle.ctx.current_text = A_;
  finishTyping(idle.page, idle.atlas, idle.layout, idle.ctx);
  EXPECT_TRUE(idle.page.lines.empty());
}

// With typing on but no line, or only an empty line, typing ends in one frame.
TEST(Typing, EmptyPageOrEmptyLineEndsTyping) {
  TypingFixture none;
  none.page.typing_state = 1;
  none.frame();
  EXPECT_EQ(none.page.typing_state, 0);

  TypingFixture empty_line;
  empty_line.page.lines = {""};
  empty_line.page.typing_state = 1;
  empty_line.frame();
  EXPECT_EQ(empty_line.page.typing_state, 0);
  EXPECT_FALSE(empty_line.page.text_changed);
}

TEST(TypingSettings, SpeedsAndAutoFactors) {
  struct Speed {
    int g58;
    bool has_switch;
    int g61;
    int chars;
  };
  // The table shows bands: G58 up to 51 (and below 0) gives 1, 52 gives 2, 156 to 207 give 4, and
  // 208 or more give 0, the whole line; with the switch, G58 255 gives 2 and G61 = 1 gives 0.
  const Speed speeds[] = {{0, false, 0, 1},   {51, false, 0, 1},  {52, false, 0, 2},
                          {156, false, 0, 4}, {207, false, 0, 4}, {208, false, 0, 0},
                          {255, false, 0, 0}, {999, false, 0, 0}, {-5, false, 0, 1},
                          {255, true, 0, 2},  {0, true, 1, 0}};
  for (const Speed& s : speeds) {
    SCOPED_TRACE(testing::Message() << s.g58 << " " << s.has_switch << " " << s.g61);
    EXPECT_EQ(charsPerFrame(s.g58, s.has_switch, s.g61), s.chars);
  }
  // These match (255 - g) / 16 + 1: 0 gives 15 + 1 = 16 and 143 gives 112 / 16 + 1 = 8.
  EXPECT_EQ(autoFactor(0), 16);
  EXPECT_EQ(autoFactor(255), 1);
  EXPECT_EQ(autoFactor(143), 8);
  // These match ((len + 1) / 15 + 5) * (a + 1): for len 0 and a = 1, (0 + 5) * 2 = 10.
  EXPECT_EQ(autoLineWait(31, 8), 63);
  EXPECT_EQ(autoLineWait(31, 1), 14);
  EXPECT_EQ(autoLineWait(0, 1), 10);
}

// ------------------------------------------------------------------ names

TEST(SubstituteNames, ReplacesFullAndHalfWidthMarks) {
  // Marks are $ with a digit, or the full-width forms of both; the digit picks names[0] to
  // names[3].
  const std::array<std::string, 4> names = {"\x91\xbe\x98\x59", "Ken", "$3", ""};  // 太郎
  const std::string san = "\x82\xb3\x82\xf1";                                      // さん
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  // "mark 0 twice" mixes a half-width and a full-width mark; "inside a character" works because
  // the first two bytes make one character, so the mark's bytes straddle a character boundary and
  // are not matched.
  const Case cases[] = {
      {"full-width mark 1", "\x81\x90\x82\x50" + san, "Ken" + san},
      {"half-width mark 1", "$1" + san, "Ken" + san},
      {"mark 0 twice", "$0\x81\x90\x82\x4f", "\x91\xbe\x98\x59\x91\xbe\x98\x59"},
      {"an inserted later mark is replaced too", "$2", ""},
      {"an empty name removes the mark", "a$3b", "ab"},
      {"no mark: unchanged", "$4 $ \x81\x90", "$4 $ \x81\x90"},
      {"a mark starting inside a character is not a mark", "\x81\x81\x90\x82\x50",
       "\x81\x81\x90\x82\x50"},
      {"a lead byte at the end", "$1\x82", "Ken\x82"},
  };
  // names[2] is "$3", which mark 3 (the empty name) then removes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case is checked against the same four names.
    EXPECT_EQ(substituteNames(c.in, names), c.out);
  }
  // A name holding its own mark is not searched again.
  const std::array<std::string, 4> self = {"$0!", "", "", ""};
  EXPECT_EQ(substituteNames("$0$0", self), "$0!$0!");
}

}  // namespace
}  // namespace velm
