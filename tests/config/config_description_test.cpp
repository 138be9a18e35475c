// velm-pack config build / dump, run through the command itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "commands.h"
#include "config/config_fixtures.h"
#include "config/engine_config.h"
#include "platform/files.h"

namespace velm {
namespace {

namespace fs = std::filesystem;

// Runs the config command in-process against files in a per-test temporary folder, capturing its
// stdout and stderr.
class ConfigDescription : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("velm_config_desc_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  void writeText(const std::string& name, const std::string& text) const {
    // writeFileAtomic returns false on success; an ASSERT inside a void helper stops only the
    // helper, so callers go on after a write failure.
    ASSERT_FALSE(writeFileAtomic(path(name), text.data(), text.size()));
  }
  void writeBytes(const std::string& name, const Bytes& b) const {
    ASSERT_FALSE(writeFileAtomic(path(name), b));
  }

  struct Run {
    int status;
    std::string out;
    std::string err;
  };
  // The return value is the command's exit status: 0 on success, 1 for a missing input file and 2
  // for bad arguments, as the tests below expect.
  static Run run(const Args& args) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    int status = configCommand(args);
    Run r{status, ::testing::internal::GetCapturedStdout(),
          ::testing::internal::GetCapturedStderr()};
    return r;
  }

  // Builds DESC text into a file; returns its bytes or nullopt (with the
  // command's stderr in err).
  std::optional<Bytes> build(const std::string& desc, std::string* err = nullptr) {
    writeText("desc.toml", desc);
    // Removing the old output first keeps a stale file from a previous build from passing the
    // check that a failed build wrote nothing.
    fs::remove(path("out.vlm"));
    Run r = run({"build", path("desc.toml"), path("out.vlm")});
    if (err != nullptr) *err = r.err;
    if (r.status != 0) {
      EXPECT_FALSE(fs::exists(path("out.vlm"))) << "a failed build must write nothing";
      return std::nullopt;
    }
    return readFile(path("out.vlm"));
  }

  std::string dump(const Bytes& file) {
    writeBytes("in.vlm", file);
    Run r = run({"dump", path("in.vlm")});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }

  fs::path dir_;
};

// Every field set, with the values the engine needs to run in their ranges.
EngineConfig everyFieldSetPlayable() {
  // Starts from the fixture with every field set, then brings the picture, font and window values
  // into the ranges build accepts: size code 4 with a custom 800x450 picture, font 20, and the
  // window sizes made non-negative, since build rejects negative rows.
  EngineConfig c = test::everyFieldSet();
  c.size_code = 4;
  c.custom_width = 800;
  c.custom_height = 450;
  c.font_size = 20;
  c.derive_text_grid = 0;
  for (WindowLayout* w : {&c.window_a, &c.window_b}) {
    for (std::int16_t* v :
         {&w->charWidth, &w->lineHeight, &w->lineColumns, &w->lineRows, &w->windowWidth,
          &w->windowHeight, &w->textAreaWidth, &w->textAreaHeight}) {
      *v = static_cast<std::int16_t>(*v < 0 ? -*v : *v);
    }
  }
  return c;
}

TEST_F(ConfigDescription, RoundTripConfigToDescriptionToConfig) {
  const Bytes original = encodeEngineConfig(everyFieldSetPlayable());
  const std::string desc = dump(original);
  std::string err;
  // dump then build must give back the exact bytes, so every field has a text form that builds
  // again.
  auto rebuilt = build(desc, &err);
  ASSERT_TRUE(rebuilt.has_value()) << err << "\n" << desc;
  EXPECT_EQ(*rebuilt, original);
  // And the description of the rebuilt file is the same text.
  EXPECT_EQ(dump(*rebuilt), desc);
}

TEST_F(ConfigDescription, BuildsFieldsByNameAndLeavesTheRestZero) {
  const std::string desc = R"(
[game]
name = "Demo"
title = "デモ"
default_name0 = "太郎"

[picture]
size_code = 4
custom_width = 960
custom_height = 540

[name_plate]
namePlateY = -3

[buttons]
buttonX = [10, 20]

[config_controls]
control_73 = [1, 2, 3, 4]
tag_33 = "ko"

[sound]
default_volumes = [255, 128]
)";
  std::string err;
  // Unnamed fields stay zero, as buttonX[3], default_volumes[2] and g67_default show. buttonX =
  // [10, 20] fills indices 1 and 2, while default_volumes = [255, 128] starts at index 0. Size
  // code 4 takes the screen size from custom_width and custom_height.
  auto file = build(desc, &err);
  ASSERT_TRUE(file.has_value()) << err;
  ASSERT_EQ(file->size(), kConfigFileSize);
  EngineConfig c = parseEngineConfig(*file);
  EXPECT_EQ(c.game_name, "Demo");
  EXPECT_EQ(c.game_title, "\x83\x66\x83\x82");        // デモ in code page 932
  EXPECT_EQ(c.default_names[0], "\x91\xBE\x98\x59");  // 太郎
  EXPECT_EQ(c.screen_width, 960);
  EXPECT_EQ(c.screen_height, 540);
  EXPECT_EQ(c.name_plate.namePlateY, -3);
  EXPECT_EQ(c.buttons.buttonX[1], 10);
  EXPECT_EQ(c.buttons.buttonX[2], 20);
  EXPECT_EQ(c.buttons.buttonX[3], 0);
  // control_73 has four values from offset 736, and the fourth is at 742, so each value takes two
  // bytes.
  EXPECT_EQ((*file)[736], 1);  // control 73 at its offset
  EXPECT_EQ((*file)[742], 4);
  EXPECT_EQ(c.controls.character_tag[0], "ko");
  EXPECT_EQ(c.default_volumes[1], 128);
  EXPECT_EQ(c.default_volumes[2], 0);
  EXPECT_EQ(c.g67_default, 0);

  // An empty description still builds a full-size file, all zeros.
  auto empty = build("");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, Bytes(kConfigFileSize, 0));
}

TEST_F(ConfigDescription, BadDescriptionsAreErrorsNamingLineAndKey) {
  struct Case {
    const char* what;
    const char* desc;
    const char* want_in_error;
  };
  // Each error names desc.toml, the line counted from 1 and the dotted key; list elements add
  // their index, as in music_loop_starts[1]. The last four cases fit their field types but fall
  // outside what the engine accepts.
  const Case cases[] = {
      {"unknown key", "[game]\nname = \"a\"\nnmae = \"b\"\n", ":3: game.nmae: unknown key"},
      {"unknown table", "[games]\nname = \"a\"\n", ":1: games: unknown table"},
      {"group is not a table", "game = 3\n", ":1: game: expected a table"},
      {"byte out of range", "[font]\nsize = 256\n",
       ":2: font.size: value 256 is outside 0 ... 255"},
      {"negative byte", "[font]\n\nkind = -1\n", ":3: font.kind"},
      {"s16 out of range", "[window_a]\ncharWidth = 40000\n", ":2: window_a.charWidth"},
      {"u16 list element", "[sound]\nmusic_loop_starts = [1, 70000]\n",
       ":2: sound.music_loop_starts[1]"},
      {"wrong type", "[picture]\nsize_code = \"3\"\n",
       ":2: picture.size_code: expected an integer"},
      {"float", "[picture]\nsize_code = 3.0\n", ":2: picture.size_code: expected an integer"},
      {"text too long", "[game]\ndefault_name1 = \"あいうえおかきくけ\"\n",
       ":2: game.default_name1: the text takes 18 bytes"},
      {"tag too long", "[config_controls]\ntag_40 = \"abcde\"\n", "config_controls.tag_40"},
      {"not in code page 932", "[game]\nname = \"😀\"\n", ":2: game.name: the text has characters"},
      {"zero byte", "[game]\nname = \"a\\u0000b\"\n", ":2: game.name: the text contains a zero"},
      {"rectangle of three", "[config_controls]\ncontrol_5 = [1, 2, 3]\n",
       ":2: config_controls.control_5: expected 4 values, found 3"},
      {"list too long", "[sound]\ndefault_volumes = [1, 2, 3, 4, 5, 6]\n",
       "sound.default_volumes: expected at most 5 values"},
      {"list of strings", "[buttons]\nbuttonY = [\"a\"]\n", "buttons.buttonY[0]"},
      {"nested table", "[game.extra]\nx = 1\n", "game.extra: unknown key"},
      {"TOML syntax", "[game]\nname = \"unterminated\n", "desc.toml:2:"},
      {"duplicate key", "[font]\nsize = 1\nsize = 2\n", "desc.toml:3:"},
      // Values that fit their fields but that the engine cannot run with.
      {"unknown picture size", "[picture]\nsize_code = 9\n",
       ":2: picture.size_code: 9 is no picture size: use 0 (640x480)"},
      {"custom size of nothing",
       "[picture]\nsize_code = 4\ncustom_width = 0\ncustom_height = 540\n",
       ":3: picture.custom_width: 0 is outside 1 ... 16384"},
      {"font too small", "[font]\nsize = 3\n", ":2: font.size: 3 is outside 8 ... 72"},
      {"negative rows",
       "[window_a]\ncharWidth = 20\nlineHeight = 30\nlineColumns = 24\nlineRows = -3\n",
       ":5: window_a.lineRows: -3 is negative"},
  };
  for (const Case& c : cases) {
    std::string err;
    auto file = build(c.desc, &err);
    EXPECT_FALSE(file.has_value()) << c.what;
    EXPECT_NE(err.find(c.want_in_error), std::string::npos) << c.what << ": got \"" << err << "\"";
  }
}

TEST_F(ConfigDescription, TablesAGameNeedsAreWarnedAboutWhenMissing) {
  struct Case {
    const char* desc;
    std::vector<std::string> warned;
    std::vector<std::string> not_warned;
  };
  // Missing tables are warned about on stderr yet the build succeeds. With window_style = 1,
  // window_b is the layout checked for rows and columns, so a missing window_a is no longer warned
  // about and a missing window_b is.
  const Case cases[] = {
      {"",
       {"no [game] table", "no [font] table", "no [window_a] table", "no [name_plate] table"},
       {}},
      {"[window_a]\ncharWidth = 20\nlineHeight = 30\nlineRows = 3\n[font]\nsize = 0\n",
       {"window_a.lineColumns is 0: the layout in use has no columns", "font.size is 0"},
       {"no [window_a] table", "lineRows is 0"}},
      {"[text]\nwindow_style = 1\n[window_b]\ncharWidth = 20\nlineHeight = 30\nlineColumns = 9\n",
       {"window_b.lineRows is 0: the layout in use has no rows"},
       {"window_a."}},
      {"[text]\nwindow_style = 1\n[window_a]\ncharWidth = 20\nlineHeight = 30\nlineColumns = 9\n"
       "lineRows = 3\n[font]\nsize = 20\n",
       {"no [window_b] table"},
       {"no [window_a] table", "no [font] table"}},
  };
  for (const Case& c : cases) {
    std::string err;
    ASSERT_TRUE(build(c.desc, &err).has_value()) << err;
    for (const std::string& w : c.warned) EXPECT_NE(err.find(w), std::string::npos) << w << err;
    for (const std::string& w : c.not_warned) EXPECT_EQ(err.find(w), std::string::npos) << w << err;
  }
}

TEST_F(ConfigDescription, StarterDescriptionsBuildCleanlyForTheirSize) {
  struct Case {
    const char* size;
    int width;
    int height;
    int size_code;
  };
  for (const Case& c : {Case{"640x480", 640, 480, 0}, Case{"1280x720", 1280, 720, 3},
                        Case{"1000X600", 1000, 600, 4}}) {
    // init SIZE prints a starter description; building it must give no warning, the right size
    // code, and a window and text grid inside the picture.
    Run init = run({"init", c.size});
    ASSERT_EQ(init.status, 0) << c.size << init.err;
    std::string err;
    auto file = build(init.out, &err);
    ASSERT_TRUE(file.has_value()) << c.size << err;
    EXPECT_EQ(err, "") << c.size;  // not even a warning
    EngineConfig config = parseEngineConfig(*file);
    EXPECT_EQ(config.size_code, c.size_code) << c.size;
    EXPECT_EQ(config.screen_width, c.width) << c.size;
    EXPECT_EQ(config.screen_height, c.height) << c.size;
    // The window lies inside the picture and its text grid inside the window.
    const WindowLayout& w = config.window_a;
    EXPECT_GT(w.lineColumns, 10) << c.size;
    EXPECT_LE(w.windowX + w.windowWidth, c.width) << c.size;
    EXPECT_LE(w.windowY + w.windowHeight, c.height) << c.size;
    // The text area must hold one character width beyond the column count.
    EXPECT_LE((w.lineColumns + 1) * w.charWidth, w.textAreaWidth) << c.size;
    EXPECT_LE(w.lineRows * w.lineHeight, w.textAreaHeight) << c.size;
  }
  for (const char* bad : {"640", "640x", "10x10", "640x480x32"}) {
    // Sizes without two parts, with a third part, or as small as 10x10 are argument errors, status
    // 2; an upper-case X is accepted above.
    EXPECT_EQ(run({"init", bad}).status, 2) << bad;
  }
}

TEST_F(ConfigDescription, DamagedTextsSurviveAsByteLists) {
  Bytes f(kConfigFileSize, 0);
  // 0x81 0x20 is no code page 932 character; the name ends in a lone lead
  // byte that fills the 16-byte field.
  test::putText(f, 0, "\x81\x20OK");
  test::putText(f, 192, std::string(15, 'n') + "\x82");
  const std::string desc = dump(f);
  // Text that is no code page 932 dumps as a hex byte list, so build writes the same bytes back.
  EXPECT_NE(desc.find("name = [0x81, 0x20, 0x4F, 0x4B]"), std::string::npos) << desc;
  auto rebuilt = build(desc);
  ASSERT_TRUE(rebuilt.has_value());
  EXPECT_EQ(*rebuilt, f);
}

TEST_F(ConfigDescription, DumpsShortFilesAndRejectsBadArguments) {
  // A 530-byte file is shorter than kConfigFileSize; dump reads what is there, size code 2 at
  // offset 520 included, and build pads the rest with zeros.
  Bytes short_file(530, 0);
  test::putText(short_file, 0, "S");
  test::putU8(short_file, 520, 2);
  const std::string desc = dump(short_file);
  EXPECT_NE(desc.find("size_code = 2"), std::string::npos);
  auto rebuilt = build(desc);
  ASSERT_TRUE(rebuilt.has_value());
  Bytes padded = short_file;
  padded.resize(kConfigFileSize, 0);
  EXPECT_EQ(*rebuilt, padded);

  // A missing input file gives status 1; a missing subcommand, missing arguments or an unknown
  // subcommand give 2.
  EXPECT_EQ(run({"dump", path("absent.vlm")}).status, 1);
  EXPECT_EQ(run({"build", path("absent.toml"), path("x.vlm")}).status, 1);
  EXPECT_EQ(run({}).status, 2);
  EXPECT_EQ(run({"dump"}).status, 2);
  EXPECT_EQ(run({"pack", "a", "b"}).status, 2);
}

// Random damage to a description: build either fails with a message or
// produces a full-size file; never anything else.
TEST_F(ConfigDescription, MutatedDescriptionsFailCleanly) {
  // The seed dumps the fixture without the playable adjustments, so the edits start from every
  // field's text form.
  const std::string seed = dump(encodeEngineConfig(test::everyFieldSet()));
  std::mt19937 rng(4242);
  // Replacements are TOML punctuation, digits and high bytes, so edits break syntax, values and
  // text encoding.
  const char alphabet[] = "[]=\"\\#,.\n 0123456789-x\xE3\x81";
  for (int round = 0; round < 60; ++round) {
    std::string t = seed;
    for (int e = 0; e < 4; ++e) {
      std::size_t at = rng() % t.size();
      // sizeof alphabet - 1 leaves out the array's terminating zero byte.
      t[at] = alphabet[rng() % (sizeof alphabet - 1)];
    }
    std::string err;
    auto file = build(t, &err);
    if (file) {
      ASSERT_EQ(file->size(), kConfigFileSize);
    } else {
      // Every failure must name the description file, so the message points at a line of
      // desc.toml.
      ASSERT_NE(err.find("desc.toml:"), std::string::npos) << err;
    }
  }
}

}  // namespace
}  // namespace velm
