// Saving and loading games in the engine: the rings, play mode 2, the
// persistent data's first run and damage, and games loaded back onto the
// same page and the same choice.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <complex>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <regex>
#include <vector>

#include "archive/archive_format.h"
#include "engine/headless_run.h"
#include "fixture_game.h"
#include "platform/files.h"
#include "savedata/save_format.h"
#include "savedata/slot_files.h"
#include "screens/save_data.h"
#include "sound/engine_sound.h"
#include "sound/mixer.h"
#include "sound/ogg_vorbis.h"
#include "sound/zuvo.h"
#include "text/choices.h"

namespace velm {
namespace {

namespace fs = std::filesystem;

FixtureGame storyGame() {
  FixtureGame game;
  game.config.g67_default = 160;
  game.config.save_screen.save_thumb_w = 64;
  game.config.save_screen.save_thumb_h = 48;
  game.scripts["_start"] =
      "!V5=7\n"
      ">花子\n"
      "一ページ目。\n"
      "!V5=8\n"
      ">\n"
      "二ページ目。\n"
      "@SELECT\n"
      "{\n"
      "<右の道へ行く\n"
      "!V1=1\n"
      "<左の道へ行く\n"
      "!V1=2\n"
      "}\n"
      "三ページ目。\n"
      "@STOP\n";
  return game;
}

struct Game {
  std::string dir;
  EngineRun run;
  explicit Game(const std::string& name, const std::string& input = "",
                const FixtureGame& fixture = storyGame()) {
    dir = makeTestDir(name);
    std::string error;
    EXPECT_FALSE(buildFixtureGame(fixture, dir, error)) << error;
    EXPECT_TRUE(run.start(dir, input));
    run.e().vars.s[1] = 1;  // play mode: the story
  }
  Engine& e() { return run.e(); }
  std::string save(const std::string& name) const { return dir + "/save/" + name; }
  // Runs frames until the condition holds (at most `limit` frames).
  template <class F>
  bool until(F done, int limit = 600) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      if (run.runFrames(1) != 1) return false;
    }
    return done();
  }
};

std::string contents(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeMarker(const std::string& p, const std::string& text) {
  ASSERT_FALSE(writeFileAtomic(p, text.data(), text.size()));
}

TEST(SaveRings, RotateAsTheSlotsSay) {
  struct Case {
    const char* what;
    bool quick;
    int present;  // slots first .. first + present - 1 exist
  };
  for (const Case& c : {Case{"quick, all ten", true, 10}, Case{"quick, 81-85", true, 5},
                        Case{"auto, all ten", false, 10}, Case{"auto, none", false, 0}}) {
    Game g(std::string("ring_") + (c.quick ? "q" : "a") + std::to_string(c.present));
    Engine& e = g.e();
    const int first = c.quick ? 81 : 91;
    for (int j = 0; j < c.present; ++j)
      writeMarker(slotPath(e, first + j), "old " + std::to_string(first + j));
    ASSERT_FALSE(c.quick ? quickSave(e) : autoSave(e)) << c.what;
    settleSaves(e);
    // The new save in the first slot, a whole slot file.
    const std::optional<Bytes> saved = readFile(slotPath(e, first));
    ASSERT_TRUE(saved) << c.what;
    EXPECT_EQ(saved->size(), slotFileSize(64, 48)) << c.what;
    // Each older save one slot up; the oldest dropped when all ten were there.
    for (int j = 0; j < c.present && j < 9; ++j) {
      EXPECT_EQ(contents(slotPath(e, first + j + 1)), "old " + std::to_string(first + j))
          << c.what << " slot " << first + j + 1;
    }
    for (int j = c.present + 1; j < 10; ++j) {
      EXPECT_FALSE(fileExists(slotPath(e, first + j))) << c.what << " slot " << first + j;
    }
    EXPECT_TRUE(e.save.slot_exists[static_cast<std::size_t>(first)]);
  }
}

TEST(SaveGames, PlayModeTwoWritesNoSlotButSlotZeroStillSaves) {
  Game g("play_mode_2");
  Engine& e = g.e();
  writeMarker(slotPath(e, 81), "old 81");
  fs::remove(persistentDataPath(e));
  e.vars.s[1] = 2;  // a recollection replay
  EXPECT_FALSE(saveGame(e, 5));
  EXPECT_FALSE(quickSave(e));
  EXPECT_FALSE(autoSave(e));
  settleSaves(e);
  EXPECT_FALSE(fileExists(persistentDataPath(e)));
  EXPECT_FALSE(fileExists(slotPath(e, 5)));
  EXPECT_FALSE(fileExists(slotPath(e, 82)));
  EXPECT_FALSE(fileExists(slotPath(e, 91)));
  EXPECT_EQ(contents(slotPath(e, 81)), "old 81");
  EXPECT_FALSE(saveGame(e, 0));
  settleSaves(e);
  EXPECT_TRUE(fileExists(persistentDataPath(e)));
}

TEST(SaveGames, PersistentDataFirstRunMergeAndDamage) {
  Game g("persistent");
  Engine& e = g.e();
  // First run (no file at start-up): the three defaults.
  EXPECT_EQ(e.vars.g[58], 100);
  EXPECT_EQ(e.vars.g[67], 160);
  EXPECT_EQ(e.vars.g[69], 127);

  // Saved and read back: bits merged into memory, G replaced.
  e.vars.g[70] = 5;
  e.vars.e[2] = 0x10;
  e.save.seen_picture_bits[3] = 0x01;
  ASSERT_FALSE(saveGame(e, 0));
  e.vars.g.fill(9);
  e.vars.e.fill(0);
  e.save.seen_picture_bits.fill(0);
  ASSERT_FALSE(loadGame(e, 0));
  EXPECT_EQ(e.vars.g[70], 5);
  EXPECT_EQ(e.vars.g[0], 0);
  EXPECT_EQ(e.vars.e[2], 0x10);
  EXPECT_EQ(e.save.seen_picture_bits[3], 0x01);

  // A wrong checksum: bits and G cleared (to zero, not to the defaults), the
  // damaged file kept beside it; the next save writes a good file again.
  settleSaves(e);
  Bytes file = *readFile(persistentDataPath(e));
  file[68225 + 70 * 4] ^= 0x40;
  ASSERT_FALSE(writeFileAtomic(persistentDataPath(e), file));
  loadGame(e, 0);
  EXPECT_EQ(e.vars.g[58], 0);
  EXPECT_EQ(e.vars.g[69], 0);
  EXPECT_EQ(e.vars.g[70], 0);
  EXPECT_EQ(e.vars.e[2], 0);
  EXPECT_EQ(readFile(persistentDataPath(e) + ".damaged"), file);
  ASSERT_FALSE(saveGame(e, 0));
  settleSaves(e);
  PersistentData back;
  EXPECT_TRUE(readPersistentData(*readFile(persistentDataPath(e)), back).checksum_ok);
  EXPECT_EQ(back.e_bits[2], 0x10) << "bits on disk stay set";
}

TEST(SaveGames, AFailedWriteKeepsTheOldSaveAndSaysSo) {
  Game g("failed_write");
  Engine& e = g.e();
  ASSERT_FALSE(saveGame(e, 7));
  ASSERT_FALSE(quickSave(e));
  settleSaves(e);
  const std::string slot7 = contents(slotPath(e, 7));
  const std::string slot81 = contents(slotPath(e, 81));
  // The disk "fills up" past 70000 bytes a file: the persistent data
  // (68629 bytes) still fits, a slot file does not.
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 70000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  e.vars.v[0] = 42;
  const bool failed = saveGame(e, 7);
  const std::string error = e.save.last_error;
  const bool quick_failed = quickSave(e);
  settleSaves(e);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_TRUE(failed);
  EXPECT_TRUE(quick_failed);
  EXPECT_NE(error.find("save07.sav"), std::string::npos) << error;
  EXPECT_EQ(contents(slotPath(e, 7)), slot7);
  // The quick save's write failed, so its ring did not move.
  EXPECT_EQ(contents(slotPath(e, 81)), slot81);
  EXPECT_FALSE(fileExists(slotPath(e, 82)));
  PersistentData back;
  EXPECT_TRUE(readPersistentData(*readFile(persistentDataPath(e)), back).checksum_ok);
  for (const auto& entry : fs::directory_iterator(g.dir + "/save")) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
  }
}

// A disk that fails at one step of a ring save: every slot keeps what it
// held, the failure is reported, and no temporary file is left.
TEST(SaveRings, AFailureAtAnyStepLeavesEverySlotAsItWas) {
  struct Case {
    const char* step;  // "" = no failure
    int present;       // slots 81 .. 80 + present hold a save
  };
  const Case cases[] = {{"stage", 10},      {"flush", 10},      {"keep", 10},  {"move 89 90", 10},
                        {"move 85 86", 10}, {"move 81 82", 10}, {"sync", 10},  {"commit", 10},
                        {"move 83 84", 5},  {"commit", 5},      {"commit", 0}, {"", 10}};
  for (const Case& c : cases) {
    const std::string what = std::string(c.step) + " with " + std::to_string(c.present);
    Game g("ring_fault");
    Engine& e = g.e();
    for (int j = 0; j < c.present; ++j)
      writeMarker(slotPath(e, 81 + j), "old " + std::to_string(j));
    const std::string step = c.step;
    e.save.faults = [step](const std::string& s) { return s == step ? ENOSPC : 0; };
    const bool failed = quickSave(e);
    settleSaves(e);
    if (step.empty()) {
      EXPECT_FALSE(failed);
      EXPECT_EQ(readFile(slotPath(e, 81))->size(), slotFileSize(64, 48));
      for (int j = 0; j < 9; ++j)
        EXPECT_EQ(contents(slotPath(e, 82 + j)), "old " + std::to_string(j)) << what;
    } else {
      EXPECT_NE(e.save.last_error.find("not saved"), std::string::npos) << what;
      for (int j = 0; j < 10; ++j) {
        if (j < c.present) {
          EXPECT_EQ(contents(slotPath(e, 81 + j)), "old " + std::to_string(j)) << what;
        } else {
          EXPECT_FALSE(fs::exists(slotPath(e, 81 + j))) << what << " slot " << 81 + j;
        }
      }
    }
    for (const auto& entry : fs::directory_iterator(g.dir + "/save")) {
      EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
          << what << ": " << entry.path();
    }
  }
}

// Quick saves killed at random moments: the ring never has a gap and L loads
// the newest whole save there is.
TEST(SaveRings, KilledQuickSavesLeaveTheNewestForQuickLoad) {
  const std::string dir = makeTestDir("ring_kill");
  std::string error;
  ASSERT_FALSE(buildFixtureGame(storyGame(), dir, error)) << error;
  fs::create_directories(dir + "/save");
  std::mt19937 rng(11);
  const char* more = std::getenv("VELM_SAVE_KILLS");
  const int kills = more != nullptr ? std::max(1, std::atoi(more)) : 30;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::int16_t counter = 0;  // the next child's first value of V0
  int loads = 0;             // kills after which the ring held a save
  for (int k = 0; k < kills && std::chrono::steady_clock::now() < deadline; ++k) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      EngineRun run;
      if (!run.start(dir)) ::_exit(3);
      Engine& e = run.e();
      e.vars.s[1] = 1;
      for (int i = 0; i < 300; ++i) {
        e.vars.v[0] = static_cast<std::int16_t>(counter + i);
        quickSave(e);
        settleSaves(e);
      }
      ::_exit(0);
    }
    ::usleep(100000 + rng() % 300000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    counter = static_cast<std::int16_t>(counter + 300);
    // The newest whole save: the largest V0 in the ring; no gap below the
    // last slot in use.
    int newest = -1;
    bool gap = false;
    for (int slot = 81; slot <= 90; ++slot) {
      const std::optional<Bytes> bytes = readFile(dir + "/save/" + slotFileName(slot));
      if (!bytes) {
        gap = true;
        continue;
      }
      EXPECT_FALSE(gap) << "slot " << slot << " after an empty slot, kill " << k;
      ASSERT_EQ(bytes->size(), slotFileSize(64, 48)) << "kill " << k;
      auto file = std::make_unique<SlotFile>();
      readSlotFile(*bytes, 64, 48, *file);
      newest = std::max(newest, int{file->banks.v[0]});
    }
    if (newest < 0) continue;  // killed before its first save
    ++loads;
    EngineRun check;
    ASSERT_TRUE(check.start(dir));
    check.e().vars.v[0] = -1;
    quickLoad(check.e());
    EXPECT_EQ(check.e().vars.v[0], newest) << "kill " << k;
  }
  // The kills landed while saves were being made, not all before them.
  EXPECT_GT(loads, 0);
  std::printf("quick load checked after %d kills\n", loads);
}

// Persistent data that is no such file (a FIFO, a folder, a 1 GB sparse
// file, a file of another size) is set aside by a rename at start-up, never
// read whole or copied, and the next save writes a new one. Each start runs
// in a child with an alarm, so a blocking read fails instead of hanging.
TEST(SaveGames, PersistentDataThatIsNoSuchFileIsSetAside) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  };
  const Case cases[] = {
      {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
      {"folder", [](const std::string& p) { fs::create_directory(p); }},
      {"1 GB sparse file",
       [](const std::string& p) {
         const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
         ::close(fd);
       }},
      {"short file", [](const std::string& p) { writeMarker(p, "short"); }},
  };
  for (const Case& c : cases) {
    const std::string dir = makeTestDir("persistent_special");
    std::string error;
    ASSERT_FALSE(buildFixtureGame(storyGame(), dir, error)) << error;
    fs::create_directories(dir + "/save");
    const std::string path = dir + "/save/save00.sav";
    c.make(path);
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::alarm(20);
      EngineRun run;
      if (!run.start(dir)) ::_exit(3);
      // The settings are cleared as for damaged data, not the first-run ones.
      if (run.e().vars.g[58] != 0) ::_exit(4);
      if (saveGame(run.e(), 0)) ::_exit(5);
      settleSaves(run.e());
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << c.what << ": stopped by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.what;
    // The very file, renamed.
    struct stat aside {};
    ASSERT_EQ(::lstat((path + ".damaged").c_str(), &aside), 0) << c.what;
    EXPECT_EQ(aside.st_ino, before.st_ino) << c.what;
    const std::optional<Bytes> fresh = readFile(path);
    ASSERT_TRUE(fresh) << c.what;
    PersistentData d;
    EXPECT_TRUE(readPersistentData(*fresh, d).checksum_ok) << c.what;
  }
}

// Everything in the state dump but the frame counter, the pointer and the
// reports.
std::string storyState(const Engine& e) {
  std::string json = dumpStateJson(e);
  for (const char* key : {"frame_count", "mouse_x", "mouse_y", "mouse_buttons"}) {
    json = std::regex_replace(json, std::regex(std::string("\"") + key + "\": -?[0-9]+,\\s*"), "");
  }
  return std::regex_replace(json, std::regex("\"reports\": \\[[^\\]]*\\]"), "");
}

TEST(SaveGames, QuickSavePlayOnQuickLoadGivesTheSameState) {
  Game g("round_trip", "60 click left 10 10\n");
  Engine& e = g.e();
  ASSERT_TRUE(g.until([&] { return e.state.wait_kind == 1 && e.vars.v[5] == 7; }));
  ASSERT_FALSE(quickSave(e));
  const std::string at_save = storyState(e);
  const auto lines = e.text.page.lines;
  const auto backlog = e.text.backlog.backlog_text;
  // Play on to the choice after the second page.
  ASSERT_TRUE(g.until([&] { return e.vars.v[5] == 8 && e.state.scene_state == 2; }));
  ASSERT_FALSE(quickLoad(e));
  EXPECT_EQ(e.vars.v[5], 7);
  EXPECT_EQ(e.text.page.lines, lines);
  EXPECT_EQ(e.text.backlog.backlog_text, backlog);
  ASSERT_TRUE(g.until([&] { return e.state.wait_kind == 1 && e.state.effect_wait == 0; }));
  const std::string after_load = storyState(e);
  EXPECT_EQ(after_load, at_save);
  if (after_load != at_save) {
    writeFileAtomic(g.dir + "/at_save.json", at_save.data(), at_save.size());
    writeFileAtomic(g.dir + "/after_load.json", after_load.data(), after_load.size());
  }
}

TEST(SaveGames, ASaveOnAChoiceLoadsBackOntoTheSameChoice) {
  Game g("choice", "60 click left 10 10\n");
  Engine& e = g.e();
  ASSERT_TRUE(g.until([&] { return e.state.scene_state == 2; }));
  const int depth = e.interp.block_depth;
  const int count = e.text.choices.count;
  ASSERT_EQ(count, 2);
  ASSERT_FALSE(saveGame(e, 12));
  EXPECT_EQ(e.vars.s[801], depth - 1);
  // Pick the first option, play on, then load.
  e.interp.slots[0].resume_pc = e.interp.choice_target[static_cast<std::size_t>(depth)][0];
  closeChoices(e);
  e.state.scene_state = 1;
  ASSERT_TRUE(g.until([&] { return e.vars.v[1] == 1; }));
  ASSERT_FALSE(loadGame(e, 12));
  EXPECT_EQ(e.state.scene_state, 1);
  ASSERT_TRUE(g.until([&] { return e.state.scene_state == 2; }, 120));
  EXPECT_EQ(e.interp.block_depth, depth);
  EXPECT_EQ(e.text.choices.count, count);
  EXPECT_EQ(e.vars.v[1], 0);
}

// Peak amplitude of the `hz` component of the left channel of captured
// 44100-Hz stereo between two sample frames, from one bin of a discrete
// Fourier transform.
double toneAmplitude(const std::vector<std::int16_t>& stereo, double hz, std::size_t from,
                     std::size_t to) {
  to = std::min(to, stereo.size() / 2);
  std::complex<double> sum = 0;
  for (std::size_t i = from; i < to; ++i) {
    sum += double(stereo[2 * i]) * std::polar(1.0, -2 * M_PI * hz * double(i) / 44100);
  }
  return to > from ? 2 * std::abs(sum) / double(to - from) : 0;
}

// A game whose first page plays music track 1 (a 441-Hz square) under the
// ambient loop L001 (2600 Hz) and whose second page switches to track 2
// (220.5 Hz) and L002 (1800 Hz).
std::string soundGame(const std::string& name) {
  const std::string dir = makeTestDir(name);
  FixtureGame game = storyGame();
  game.config.default_volumes = {255, 255, 255, 255, 255};
  game.scripts["_start"] =
      "@MUSIC 1\n@SELOOP L001\n!V5=1\n一ページ目。\n"
      "@MUSIC 2\n@SELOOP L002\n!V5=2\n二ページ目。\n@STOP\n";
  std::string error;
  EXPECT_FALSE(buildFixtureGame(game, dir, error)) << error;
  std::vector<ArchiveInput> tracks;
  for (int half_period : {25, 50}) {
    std::vector<std::int16_t> square(22050 * 6);
    for (std::size_t i = 0; i < square.size(); ++i)
      square[i] = (i / half_period) % 2 ? 8192 : -8192;
    std::optional<ZuvoEncodeResult> track =
        encodeZuvo(square.data(), square.size(), 1, 22050, {}, &error);
    EXPECT_TRUE(track) << error;
    if (track) tracks.push_back({half_period == 25 ? "M01" : "M02", track->track});
  }
  std::optional<Bytes> archive = buildArchive(ArchiveKind::kMusic, tracks, error);
  EXPECT_TRUE(archive) << error;
  if (archive) {
    EXPECT_FALSE(writeFileAtomic(dir + "/vl_bgm.vlm", *archive));
  }
  fs::create_directories(dir + "/vl_se");
  for (const auto& [loop, hz] : {std::pair{"L001", 2600.0}, std::pair{"L002", 1800.0}}) {
    const std::size_t frames = 44100;
    PcmSound pcm;
    pcm.rate = 44100;
    pcm.channels = 1;
    for (std::size_t i = 0; i < frames; ++i) {
      pcm.samples.push_back(
          static_cast<std::int16_t>(std::lround(4000 * std::sin(2 * M_PI * hz * i / 44100))));
    }
    std::optional<Bytes> ogg = encodeOggVorbis(pcm, 0.8f, &error);
    EXPECT_TRUE(ogg) << error;
    if (ogg) {
      EXPECT_FALSE(writeFileAtomic(dir + "/vl_se/" + loop + ".ogg", *ogg));
    }
  }
  return dir;
}

// A game saved with music and an ambient loop playing loads back with the
// same track and the same loop sounding: in the same run after the story has
// moved on to other sounds, and in a new run of the player.
TEST(SaveGames, MusicAndAmbientLoopPlayAgainAfterALoad) {
  const std::string dir = soundGame("sound_resume");
  struct Case {
    const char* what;
    bool new_run;
  };
  for (const Case& c : {Case{"same run", false}, Case{"new run", true}}) {
    EngineRun run;
    ASSERT_TRUE(run.start(dir, "60 click left 10 10\n")) << c.what;
    Engine& e = run.e();
    e.vars.s[1] = 1;
    auto until = [&](auto done) {
      for (int i = 0; i < 600 && !done(); ++i) run.runFrames(1);
      return done();
    };
    ASSERT_TRUE(until([&] { return e.state.wait_kind == 1 && e.vars.v[5] == 1; })) << c.what;
    if (!c.new_run) {
      ASSERT_EQ(e.sound.channels.music_track, 1);
      ASSERT_EQ(e.sound.channels.loop_name, "L001");
      ASSERT_FALSE(saveGame(e, 30));
    }
    // Play on to the second page: the other track and loop.
    ASSERT_TRUE(until([&] { return e.state.wait_kind == 1 && e.vars.v[5] == 2; })) << c.what;
    ASSERT_EQ(e.sound.channels.music_track, 2) << c.what;
    ASSERT_EQ(e.sound.channels.loop_name, "L002") << c.what;

    run.platform.captureAudio(true);
    const std::size_t at_load = run.platform.capturedAudio().size() / 2;
    ASSERT_FALSE(loadGame(e, 30)) << c.what;
    EXPECT_EQ(e.vars.v[5], 1) << c.what;
    run.runFrames(100);  // 1.6 s
    const SoundState& s = e.sound.channels;
    EXPECT_EQ(s.music_track, 1) << c.what;
    EXPECT_EQ(e.vars.s[808], 1) << c.what;
    EXPECT_TRUE(s.stream.playing) << c.what;
    EXPECT_EQ(s.loop_name, "L001") << c.what;
    EXPECT_TRUE(mixerPlaying(s.mixer, s.loop_handle)) << c.what;
    // What is heard from half a second after the load: track 1 and L001 at
    // their levels, nothing of track 2 or L002.
    const std::vector<std::int16_t>& heard = run.platform.capturedAudio();
    const std::size_t from = at_load + 22050;
    const std::size_t to = at_load + 66150;
    ASSERT_GE(heard.size() / 2, to) << c.what;
    EXPECT_NEAR(toneAmplitude(heard, 441, from, to), 4 / M_PI * 8192, 4 / M_PI * 8192 * 0.1)
        << c.what;
    EXPECT_NEAR(toneAmplitude(heard, 2600, from, to), 4000, 4000 * 0.1) << c.what;
    EXPECT_LT(toneAmplitude(heard, 220.5, from, to), 100) << c.what;
    EXPECT_LT(toneAmplitude(heard, 1800, from, to), 100) << c.what;
  }
}

// Read marks outlive the run: a page read in one run of the player (which
// writes the persistent data when it ends) is skipped with Control held in
// the next; without that earlier run the same Control does not skip it.
TEST(SaveGames, TextReadInAnEarlierRunIsSkippedWithControl) {
  struct Case {
    const char* what;
    bool earlier_run;
    bool skipped;
  };
  for (const Case& c : {Case{"read before", true, true}, Case{"never read", false, false}}) {
    const std::string dir = makeTestDir(std::string("read_marks_") + (c.earlier_run ? "1" : "0"));
    std::string error;
    ASSERT_FALSE(buildFixtureGame(storyGame(), dir, error)) << error;
    if (c.earlier_run) {
      writeMarker(dir + "/input.txt", "60 click left 10 10\n");
      const std::string command = std::string(VELM_BINARY_DIR) +
                                  "/apps/velm/velm --headless --game " + dir +
                                  " --frames 300 --input " + dir + "/input.txt 2>/dev/null";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
      ASSERT_TRUE(fileExists(dir + "/save/save00.sav"));
    }
    // Control held from frame 20 on, pressed again every ten frames.
    std::string input = "20 keydown LCONTROL\n";
    for (int f = 30; f < 300; f += 10) {
      input +=
          std::to_string(f) + " keyup LCONTROL\n" + std::to_string(f + 1) + " keydown LCONTROL\n";
    }
    EngineRun run;
    ASSERT_TRUE(run.start(dir, input)) << c.what;
    Engine& e = run.e();
    for (int i = 0; i < 300 && e.vars.v[5] != 8; ++i) run.runFrames(1);
    EXPECT_EQ(e.vars.v[5] == 8, c.skipped) << c.what << ": V5 = " << e.vars.v[5];
  }
}

TEST(SaveFolder, GameFolderPerUserFolderOrTheOneGiven) {
  struct Case {
    const char* what;
    SaveFolderInputs in;
    std::string dir;
    bool per_user;
  };
  auto in = [](std::string override_dir, bool writable, std::string name, std::string xdg) {
    SaveFolderInputs i;
    i.override_dir = std::move(override_dir);
    i.game_dir = "/games/mygame";
    i.existing_save = "Save";
    i.game_folder_writable = writable;
    i.game_name = std::move(name);
    i.xdg_data_home = std::move(xdg);
    i.home = "/home/me";
    return i;
  };
  const Case cases[] = {
      {"writable game folder", in("", true, "My Game", ""), "/games/mygame/Save", false},
      {"read-only, XDG set", in("", false, "My Game", "/data"), "/data/velm/My Game/save", true},
      {"read-only, no XDG", in("", false, "a/b", ""), "/home/me/.local/share/velm/a_b/save", true},
      {"read-only, relative XDG ignored", in("", false, "", "rel"),
       "/home/me/.local/share/velm/mygame/save", true},
      {"given on the command line", in("/elsewhere", false, "x", "/data"), "/elsewhere", false},
  };
  for (const Case& c : cases) {
    const SaveFolderChoice got = chooseSaveFolder(c.in);
    EXPECT_EQ(got.dir, c.dir) << c.what;
    EXPECT_EQ(got.per_user, c.per_user) << c.what;
  }
}

// A save cut off by a kill leaves its temporary file; the next start removes
// it once it is older than a minute and leaves a younger one (a save another
// player may be writing into the same folder) alone.
// A game folder made read-only (no write permission at all, which counts
// even for root, who could still write there) after a run saved in it: the
// next run saves in the per-user folder, and L finds the quick save made
// in the game folder, copied over once.
TEST(SaveFolder, ReadOnlyGameFolderKeepsItsSavesForQuickLoad) {
  const std::string dir = makeTestDir("read_only_game");
  const std::string user = makeTestDir("read_only_user");
  std::string error;
  ASSERT_FALSE(buildFixtureGame(storyGame(), dir, error)) << error;
  {
    EngineRun first;
    ASSERT_TRUE(first.start(dir));
    first.e().vars.s[1] = 1;
    first.e().vars.v[3] = 1234;
    ASSERT_FALSE(quickSave(first.e()));
    settleSaves(first.e());
  }
  ASSERT_TRUE(fileExists(dir + "/save/save81.sav"));
  const char* old_xdg = std::getenv("XDG_DATA_HOME");
  const std::string kept_xdg = old_xdg != nullptr ? old_xdg : "";
  ::setenv("XDG_DATA_HOME", user.c_str(), 1);
  ::chmod((dir + "/save").c_str(), 0555);
  ::chmod(dir.c_str(), 0555);
  const std::string before = contents(dir + "/save/save81.sav");
  {
    EngineRun second;
    ASSERT_TRUE(second.start(dir));
    Engine& e = second.e();
    EXPECT_EQ(e.save_dir.rfind(user, 0), 0u) << e.save_dir;
    e.vars.v[3] = 0;
    quickLoad(e);
    EXPECT_EQ(e.vars.v[3], 1234);
    e.vars.s[1] = 1;
    ASSERT_FALSE(quickSave(e));
    settleSaves(e);
  }
  ::chmod(dir.c_str(), 0755);
  ::chmod((dir + "/save").c_str(), 0755);
  if (old_xdg != nullptr) {
    ::setenv("XDG_DATA_HOME", kept_xdg.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
  // The game folder is untouched; the per-user ring moved on from the copy.
  EXPECT_EQ(contents(dir + "/save/save81.sav"), before);
  EXPECT_FALSE(fileExists(dir + "/save/save82.sav"));
  bool found = false;
  for (const auto& entry : fs::recursive_directory_iterator(user)) {
    if (entry.path().filename() == "save82.sav") {
      found = true;
      EXPECT_EQ(contents(entry.path().string()), before);
    }
  }
  EXPECT_TRUE(found);
}

TEST(SaveFolder, StartUpClearsLeftoversOfKilledSaves) {
  const std::string dir = makeTestDir("leftovers");
  std::string error;
  ASSERT_FALSE(buildFixtureGame(storyGame(), dir, error)) << error;
  fs::create_directories(dir + "/save");
  // A player killed in the middle of writing slot 81.
  const std::string pattern = dir + "/save/save81.sav.tmp-XXXXXX";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string name = pattern;
    const int fd = ::mkstemp(name.data());
    if (fd >= 0 && ::write(fd, "half a file", 11) == 11) ::pause();
    ::_exit(1);
  }
  std::vector<fs::path> left;
  for (int i = 0; i < 500 && left.empty(); ++i) {
    for (const auto& entry : fs::directory_iterator(dir + "/save")) left.push_back(entry.path());
    if (left.empty()) ::usleep(10000);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_EQ(left.size(), 1u);
  fs::last_write_time(left[0], fs::file_time_type::clock::now() - std::chrono::minutes(2));
  const std::string fresh = dir + "/save/save91.sav.tmp-Ab12Cd";
  writeMarker(fresh, "being written");

  EngineRun run;
  ASSERT_TRUE(run.start(dir));
  EXPECT_EQ(run.e().save_dir, dir + "/save");
  EXPECT_FALSE(fs::exists(left[0]));
  EXPECT_TRUE(fs::exists(fresh));
}

// A player saving all the time (quick saves, auto-saves, the persistent
// data) is killed with SIGKILL at random moments. After every kill each save
// file is a whole file: the right size, and the persistent data's checksum
// holds.
TEST(SaveGames, KilledWhileSavingLeavesOnlyWholeFiles) {
  const std::string dir = makeTestDir("kill");
  std::string error;
  ASSERT_FALSE(buildFixtureGame(storyGame(), dir, error)) << error;
  // The folder exists before the first child, which may be killed before
  // its start-up gets to make it.
  fs::create_directories(dir + "/save");
  std::mt19937 rng(5);
  // VELM_SAVE_KILLS sets a longer run by hand; the suite makes 50 kills.
  const char* more = std::getenv("VELM_SAVE_KILLS");
  const int kills = more != nullptr ? std::max(1, std::atoi(more)) : 50;
  int killed_while_running = 0;
  for (int k = 0; k < kills; ++k) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      EngineRun run;
      if (!run.start(dir)) ::_exit(3);
      Engine& e = run.e();
      e.vars.s[1] = 1;
      for (int i = 0; i < 100000; ++i) {
        e.vars.v[0] = static_cast<std::int16_t>(i);
        quickSave(e);
        if (i % 3 == 0) autoSave(e);
        if (i % 5 == 0) saveGame(e, 0);
        run.runFrames(1);
      }
      ::_exit(0);
    }
    ::usleep(20000 + rng() % 80000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) ++killed_while_running;
    for (const auto& entry : fs::directory_iterator(dir + "/save")) {
      const std::string name = entry.path().filename().string();
      if (name.find(".tmp-") != std::string::npos) continue;  // removed at the next start
      const std::optional<Bytes> bytes = readFile(entry.path().string());
      ASSERT_TRUE(bytes) << name;
      if (name == "save00.sav") {
        PersistentData d;
        EXPECT_TRUE(readPersistentData(*bytes, d).checksum_ok) << "kill " << k;
      } else {
        EXPECT_EQ(bytes->size(), slotFileSize(64, 48)) << name << " after kill " << k;
      }
    }
  }
  EXPECT_GT(killed_while_running, kills / 2);
  std::printf("%d of %d kills landed while the player ran\n", killed_while_running, kills);
}

// Slot files carry no checksum: a short, foreign or damaged one loads what
// it holds and the story goes on without a crash.
TEST(SaveGames, DamagedSlotsLoadWhatTheyHold) {
  Game g("damaged_slot", "60 click left 10 10\n");
  Engine& e = g.e();
  ASSERT_TRUE(g.until([&] { return e.state.wait_kind == 1 && e.vars.v[5] == 7; }));
  ASSERT_FALSE(saveGame(e, 20));
  settleSaves(e);
  const Bytes good = *readFile(slotPath(e, 20));
  std::mt19937 rng(9);
  Bytes noise(good.size());
  for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
  Bytes all_ff(good.size(), 0xFF);
  Bytes cut_in_banks(good.begin(), good.begin() + 32768 + 64 * 48 * 4 + 4);  // V0, V1
  Bytes header_only(good.begin(), good.begin() + 10);
  struct Case {
    const char* what;
    const Bytes* file;
    bool banks_read;
  };
  for (const Case& c : {Case{"random bytes", &noise, true}, Case{"all 0xFF", &all_ff, true},
                        Case{"cut inside the banks", &cut_in_banks, false},
                        Case{"ten bytes", &header_only, false}}) {
    e.vars.v[5] = 99;
    e.vars.s[1] = 1;
    ASSERT_FALSE(writeFileAtomic(slotPath(e, 21), *c.file));
    EXPECT_FALSE(loadGame(e, 21)) << c.what;
    if (!c.banks_read) {
      EXPECT_EQ(e.vars.v[5], 99) << c.what << ": the banks it does not hold stay";
    }
    EXPECT_EQ(g.run.runFrames(60), 60) << c.what;
  }
}

}  // namespace
}  // namespace velm
