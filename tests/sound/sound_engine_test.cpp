// The sound channels inside the running engine: fixture games whose scripts
// play voices, effects, the ambient loop and music from the game folder, run
// in the headless player with the audio captured, and the captured WAV
// measured tone by tone.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "archive/archive_format.h"
#include "archive/resource_archive.h"
#include "fixture_game.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "sound/engine_sound.h"
#include "sound/mixer.h"
#include "sound/ogg_vorbis.h"
#include "sound/wav.h"
#include "sound/zuvo.h"
#include "sound_test_util.h"

namespace velm {
namespace {

namespace fs = std::filesystem;

// Peak amplitude of the `hz` component of the left channel between two
// times (seconds), from one bin of a discrete Fourier transform.
double toneAmplitude(const std::vector<std::int16_t>& stereo, double hz, double from_s,
                     double to_s) {
  const auto from = static_cast<std::size_t>(from_s * 44100);
  const auto to = std::min(static_cast<std::size_t>(to_s * 44100), stereo.size() / 2);
  std::complex<double> sum = 0;
  for (std::size_t i = from; i < to; ++i) {
    sum += double(stereo[2 * i]) * std::polar(1.0, -2 * M_PI * hz * double(i) / 44100);
  }
  return to > from ? 2 * std::abs(sum) / double(to - from) : 0;
}

Bytes oggTone(double hz, double amplitude, double seconds) {
  const PcmSound pcm =
      testing::sine(44100, 1, static_cast<std::size_t>(seconds * 44100), hz, amplitude);
  std::string error;
  std::optional<Bytes> ogg = encodeOggVorbis(pcm, 0.8f, &error);
  EXPECT_TRUE(ogg) << error;
  return ogg ? *ogg : Bytes{};
}

void put(const std::string& dir, const std::string& relative, const Bytes& bytes) {
  const fs::path p = fs::path(dir) / relative;
  fs::create_directories(p.parent_path());
  ASSERT_FALSE(writeFileAtomic(p.string(), bytes)) << relative;
}

// Track M01 of the music archive: a 22050-Hz mono square of +-8192 and
// 441 Hz (ZUVO codes it exactly), six seconds, looping from the start.
void putMusicArchive(const std::string& dir) {
  std::vector<std::int16_t> square(22050 * 6);
  for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 25) % 2 ? 8192 : -8192;
  std::string error;
  std::optional<ZuvoEncodeResult> track =
      encodeZuvo(square.data(), square.size(), 1, 22050, {}, &error);
  ASSERT_TRUE(track) << error;
  std::vector<ArchiveInput> inputs{{"M01", track->track}};
  std::optional<Bytes> archive = buildArchive(ArchiveKind::kMusic, inputs, error);
  ASSERT_TRUE(archive) << error;
  put(dir, "vl_bgm.vlm", *archive);
}

// The fundamental of that square at full amplitude.
const double kSquareFundamental = 4 / M_PI * 8192;

struct SoundGame {
  FixtureGame game;
  EngineRun run;
  std::string dir;
  std::string wav_path;

  explicit SoundGame(const std::string& name) : dir(makeTestDir(name)) {
    wav_path = dir + "/../" + name + "-out.wav";
    game.config.default_volumes = {255, 255, 255, 255, 255};
  }
  // Builds the game with `script` as "_start"; `files` are written by the
  // caller between build() and start().
  bool build(const std::string& script) {
    game.scripts["_start"] = script;
    std::string error;
    if (buildFixtureGame(game, dir, error)) {
      ADD_FAILURE() << error;
      return false;
    }
    return true;
  }
  bool start(const std::string& input = "") {
    if (!run.start(dir, input)) return false;
    // Start-up's own reports (the fixture has no rule scripts) are not ours.
    run.e().reports.clear();
    run.platform.captureAudio(true);
    return true;
  }
  Engine& e() { return run.e(); }
  std::vector<std::int16_t> wav() {
    EXPECT_FALSE(writeWav(wav_path, run.platform.capturedAudio(), kMixRate, kMixChannels));
    std::optional<Bytes> bytes = readFile(wav_path, 1 << 30);
    EXPECT_TRUE(bytes);
    if (!bytes) return {};
    std::string error;
    std::optional<PcmSound> pcm = parseWav(*bytes, &error);
    EXPECT_TRUE(pcm) << error;
    if (!pcm) return {};
    EXPECT_EQ(pcm->rate, 44100);
    EXPECT_EQ(pcm->channels, 2);
    return pcm->samples;
  }
  bool reported(const std::string& utf8) {
    for (const auto& r : e().reports) {
      if (cp932ToUtf8Lossy(r).find(utf8) != std::string::npos) return true;
    }
    return false;
  }
};

double gainOf(int volume) { return volume / 255.0; }

TEST(SoundEngine, ScriptDrivesTheChannelsIntoTheWav) {
  SoundGame t("snd-script");
  // First run: G90-G94 come from the configuration (master, music, voice,
  // effects, ambient loop).
  t.game.config.default_volumes = {255, 128, 255, 128, 255};
  ASSERT_TRUE(
      t.build("@MUSIC 1\n@SELOOP L001\n@CV V001\n@SE S001\n@SLEEP 2000\n@MUSIC -2\n@SLEEP 30000\n"
              "@STOP\n"));
  put(t.dir, "vl_cv/V001.ogg", oggTone(1000, 12000, 1.0));
  put(t.dir, "vl_se/S001.ogg", oggTone(1800, 8000, 0.5));
  put(t.dir, "vl_se/L001.ogg", oggTone(2600, 4000, 1.0));
  putMusicArchive(t.dir);
  ASSERT_TRUE(t.start());
  Engine& e = t.e();
  e.vars.s[2] = 5;  // the ambient loop at half its setting under a voice

  ASSERT_EQ(t.run.runFrames(1), 1);
  EXPECT_EQ(e.vars.g[90], 255);
  EXPECT_EQ(e.vars.g[91], 128);
  EXPECT_EQ(e.vars.g[93], 128);
  EXPECT_EQ(e.sound.channels.music_track, 1);
  EXPECT_EQ(e.vars.s[808], 1);
  EXPECT_TRUE(e.sound.channels.stream.playing);
  EXPECT_TRUE(voicePlaying(e));
  EXPECT_EQ(e.sound.channels.loop_name, "L001");
  EXPECT_TRUE(e.reports.empty()) << cp932ToUtf8Lossy(e.reports.front());

  // Run to the fade; note its frame.
  int fade_frame = -1;
  for (int f = 1; f < 400 && fade_frame < 0; ++f) {
    ASSERT_EQ(t.run.runFrames(1), 1);
    if (f == 70) {
      EXPECT_FALSE(voicePlaying(e));  // one second has passed
    }
    if (e.vars.s[808] == 0) fade_frame = f;
  }
  ASSERT_GT(fade_frame, 100);
  EXPECT_EQ(e.sound.channels.music_track, 0);
  EXPECT_TRUE(e.sound.channels.stream.playing);
  // Speed 2: the stream stops when the fade passes 1000, 500 frames later.
  ASSERT_EQ(t.run.runFrames(499), 499);
  EXPECT_TRUE(e.sound.channels.stream.playing);
  ASSERT_EQ(t.run.runFrames(1), 1);
  EXPECT_FALSE(e.sound.channels.stream.playing);
  ASSERT_EQ(t.run.runFrames(20), 20);

  const std::vector<std::int16_t> wav = t.wav();
  ASSERT_EQ(wav.size() / 2, static_cast<std::size_t>((fade_frame + 521) * 16 * 44100 / 1000));
  // Music: base attenuation 5420 - 255 x 128 / 12 = 2700 hundredths of a dB.
  const double music = kSquareFundamental * std::pow(10.0, -2700 / 2000.0);
  const double voice = 12000 * gainOf(255);
  const double effect = 8000 * gainOf(20);  // curve[(128 x 255 / 256) / 8] = curve[15]
  const double ducked = 4000 * gainOf(20);  // curve of 5 x 255 / 10 = 127: curve[15]
  const double loop = 4000 * gainOf(255);
  const double fade_s = fade_frame * 0.016;
  // At 250 frames into the fade (fade 502) the attenuation is 2700 x 1.502.
  const double fading = kSquareFundamental * std::pow(10.0, -2700 * 1.502 / 2000);
  struct Window {
    const char* what;
    double hz;
    double from, to;  // seconds
    double expected;
    double tolerance;  // fraction of expected, or absolute when expected is 0
  };
  const Window windows[] = {
      {"voice with effect", 1000, 0.1, 0.4, voice, 0.03},
      {"effect", 1800, 0.1, 0.4, effect, 0.05},
      {"ducked loop", 2600, 0.1, 0.4, ducked, 0.05},
      {"music", 441, 0.1, 0.4, music, 0.06},
      {"voice alone", 1000, 0.6, 0.9, voice, 0.03},
      {"effect ended", 1800, 0.6, 0.9, 0, 15},
      {"ducked loop after effect", 2600, 0.6, 0.9, ducked, 0.05},
      {"voice ended", 1000, 1.2, 1.9, 0, 15},
      {"loop back to full", 2600, 1.2, 1.9, loop, 0.03},
      {"music under the loop", 441, 1.2, 1.9, music, 0.06},
      {"music fading", 441, fade_s + 3.9, fade_s + 4.1, fading, 0.1},
      {"music stopped", 441, fade_s + 8.1, fade_s + 8.3, 0, 5},
      {"loop goes on", 2600, fade_s + 8.1, fade_s + 8.3, loop, 0.03},
  };
  for (const Window& w : windows) {
    const double got = toneAmplitude(wav, w.hz, w.from, w.to);
    const double tol = w.expected > 0 ? w.expected * w.tolerance : w.tolerance;
    EXPECT_NEAR(got, w.expected, tol) << w.what;
  }
}

TEST(SoundEngine, SoundsAreFoundInFoldersAndArchives) {
  struct File {
    const char* path;  // under the game folder; "name.vlm:ENTRY" is an archive entry
    double seconds;    // the length tells which file played; 0: bytes that are no Ogg
  };
  struct Case {
    const char* what;
    std::vector<File> files;
    const char* script;
    int s6;
    bool tag_muted;           // tag "A0" names character 0, whose voice G70 mutes
    double voice_s;           // length of the voice that plays; 0 = none
    double effect_s;          // of the effect
    const char* report;       // expected report (UTF-8), "" = none
    const char* absent = "";  // a report that must not be there
  };
  const Case cases[] = {
      {"voice in its folder", {{"vl_cv/A001.ogg", 0.2}}, "@CV A001", 0, false, 0.2, 0, ""},
      {"voice in the voice archive",
       {{"vl_cv.vlm:A001.OGG", 0.3}},
       "@CV A001",
       0,
       false,
       0.3,
       0,
       ""},
      {"the third voice volume first",
       {{"vl_cv/A001.ogg", 0.2}, {"vl_cv3/A001.ogg", 0.4}},
       "@CV A001",
       0,
       false,
       0.4,
       0,
       ""},
      {"the X variant when names changed",
       {{"vl_cv/A001.ogg", 0.2}, {"vl_cv/A001X.ogg", 0.3}},
       "@CV A001",
       1,
       false,
       0.3,
       0,
       ""},
      {"no variant: the plain voice", {{"vl_cv/A001.ogg", 0.2}}, "@CV A001", 1, false, 0.2, 0, ""},
      {"missing voice reported", {}, "@CV A001", 0, false, 0, 0, "voice 'A001' not found"},
      {"muted character", {{"vl_cv/A001.ogg", 0.2}}, "@CV A001", 0, true, 0, 0, ""},
      {"effect from the second effect volume",
       {{"vl_se2.vlm:B001.OGG", 0.3}},
       "@SE B001",
       0,
       false,
       0,
       0.3,
       ""},
      {"muted tag blocks effects too", {{"vl_se/A0SE.ogg", 0.2}}, "@SE A0SE", 0, true, 0, 0, ""},
      {"missing effect reported", {}, "@SE B002", 0, false, 0, 0, "effect 'B002' not found"},
      // Hostile names: a file outside the game (in a folder next to it) that
      // a name with "..", backslashes or an absolute path reaches without the
      // rule. $OUT is that folder's absolute path, $BOUT the same with
      // backslashes.
      {"voice name with ..",
       {{"vl_cv/Z.ogg", 0.1}, {"../velm-outside/E1.ogg", 0.2}},
       "@CV ../../velm-outside/E1",
       0,
       false,
       0,
       0,
       "refused"},
      {"voice name with .. and backslashes",
       {{"vl_cv/Z.ogg", 0.1}, {"../velm-outside/E1.ogg", 0.2}},
       "@CV ..\\..\\velm-outside\\E1",
       0,
       false,
       0,
       0,
       "refused"},
      {"effect by absolute path",
       {{"vl_se/Z.ogg", 0.1}, {"../velm-outside/E1.ogg", 0.2}},
       "@SE $OUT/E1",
       0,
       false,
       0,
       0,
       "refused"},
      {"effect by absolute path with backslashes",
       {{"vl_se/Z.ogg", 0.1}, {"../velm-outside/E1.ogg", 0.2}},
       "@SE $BOUT\\E1",
       0,
       false,
       0,
       0,
       "refused"},
      {"voice that is no Ogg file: damaged, not missing",
       {{"vl_cv/A001.ogg", 0}},
       "@CV A001",
       0,
       false,
       0,
       0,
       "vl_cv\\A001.ogg: cannot be decoded",
       "not found"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SoundGame t("snd-find" + std::to_string(n++));
    if (c.tag_muted) t.game.config.controls.character_tag[0] = "A0";
    std::string script = c.script;
    const std::string outside = fs::weakly_canonical(t.dir + "/../velm-outside").string();
    std::string back_outside = outside;
    std::replace(back_outside.begin(), back_outside.end(), '/', '\\');
    for (auto [mark, value] : {std::pair{"$BOUT", back_outside}, std::pair{"$OUT", outside}}) {
      if (auto at = script.find(mark); at != std::string::npos) {
        script.replace(at, std::string(mark).size(), value);
      }
    }
    ASSERT_TRUE(t.build(script + "\n@STOP\n"));
    std::map<std::string, std::vector<ArchiveInput>> archives;
    for (const File& f : c.files) {
      const Bytes ogg = f.seconds > 0 ? oggTone(500, 1000, f.seconds) : Bytes{'O', 'g', 'g', 'S'};
      const std::string path = f.path;
      if (auto colon = path.find(':'); colon != std::string::npos) {
        archives[path.substr(0, colon)].push_back({path.substr(colon + 1), ogg});
      } else {
        put(t.dir, path, ogg);
      }
    }
    for (const auto& [name, entries] : archives) {
      std::string error;
      ASSERT_FALSE(writeResourceArchive(t.dir + "/" + name, entries, error)) << error;
    }
    ASSERT_TRUE(t.start()) << c.what;
    Engine& e = t.e();
    e.vars.s[6] = c.s6;
    e.vars.g[70] = c.tag_muted ? 1 : 0;
    t.run.runFrames(1);
    const SoundState& s = e.sound.channels;
    auto length = [&](int handle) {
      const MixerVoice* voice = mixerVoice(s.mixer, handle);
      if (voice == nullptr) return 0.0;
      return double(voice->sound->frames()) / voice->sound->rate;
    };
    EXPECT_NEAR(length(s.voice_handle), c.voice_s, 0.005) << c.what;
    EXPECT_NEAR(length(s.se_handle), c.effect_s, 0.005) << c.what;
    if (*c.absent) {
      EXPECT_FALSE(t.reported(c.absent)) << c.what;
    }
    if (*c.report) {
      EXPECT_TRUE(t.reported(c.report)) << c.what;
    } else {
      EXPECT_TRUE(e.reports.empty()) << c.what << ": " << cp932ToUtf8Lossy(e.reports.front());
    }
  }
}

TEST(SoundEngine, InactiveWindowSilencesThenRampsBack) {
  SoundGame t("snd-inactive");
  ASSERT_TRUE(t.build("@SELOOP L001\n@STOP\n"));
  put(t.dir, "vl_se/L001.ogg", oggTone(2600, 4000, 1.0));
  ASSERT_TRUE(t.start("30 inactive\n60 active\n"));
  ASSERT_EQ(t.run.runFrames(120), 120);
  const std::vector<std::int16_t> wav = t.wav();
  struct Window {
    const char* what;
    double from, to;
    double low, high;
  };
  const Window windows[] = {
      {"active", 0.1, 0.45, 3900, 4100},
      {"inactive", 0.52, 0.95, 0, 10},
      {"ramping in", 0.98, 1.06, 0, 400},  // master below 60 of 255
      {"back to full", 1.35, 1.9, 3900, 4100},
  };
  for (const Window& w : windows) {
    const double got = toneAmplitude(wav, 2600, w.from, w.to);
    EXPECT_GE(got, w.low) << w.what;
    EXPECT_LE(got, w.high) << w.what;
  }
}

TEST(SoundEngine, OggMusicWithoutTheMusicArchive) {
  SoundGame t("snd-oggmusic");
  t.game.config.music_loop_starts[0] = 500;
  ASSERT_TRUE(t.build("@MUSIC 1\n@SLEEP 100\n@MUSIC 1\n@STOP\n"));
  put(t.dir, "vl_bgm/BGM01.OGG", oggTone(441, 6000, 1.0));
  ASSERT_TRUE(t.start());
  Engine& e = t.e();
  t.run.runFrames(1);
  const SoundState& s = e.sound.channels;
  ASSERT_TRUE(mixerPlaying(s.mixer, s.music_handle));
  const int handle = s.music_handle;
  const MixerVoice* v = mixerVoice(s.mixer, handle);
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->looping);
  EXPECT_EQ(v->loop_start, 22050u);  // 500 ms at 44100 Hz
  EXPECT_EQ(e.vars.s[808], 1);
  t.run.runFrames(90);  // the second MUSIC 1 leaves the track playing
  EXPECT_EQ(s.music_handle, handle);
  EXPECT_TRUE(mixerPlaying(s.mixer, handle));
  // Looping past its one-second length.
  const std::vector<std::int16_t> wav = t.wav();
  EXPECT_NEAR(toneAmplitude(wav, 441, 1.1, 1.4), 6000, 6000 * 0.03);
}

// The player itself: velm --headless --audio-out writes the WAV at the end.
TEST(SoundEngine, HeadlessPlayerWritesTheAudio) {
  SoundGame t("snd-player");
  ASSERT_TRUE(t.build("@CV V001\n@SLEEP 5000\n@STOP\n"));
  put(t.dir, "vl_cv/V001.ogg", oggTone(1000, 12000, 1.0));
  struct Case {
    std::string out;
    int status;
  };
  const Case cases[] = {{t.dir + "/../snd-player.wav", 0}, {t.dir + "/no-such-folder/out.wav", 1}};
  for (const Case& c : cases) {
    fs::remove(c.out);
    const std::string command = std::string(VELM_BINARY_DIR) +
                                "/apps/velm/velm --headless --game " + t.dir +
                                " --frames 90 --audio-out " + c.out + " 2>/dev/null";
    const int rc = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(rc)) << command;
    EXPECT_EQ(WEXITSTATUS(rc), c.status) << command;
    if (c.status != 0) {
      EXPECT_FALSE(fs::exists(c.out));
      continue;
    }
    std::optional<Bytes> bytes = readFile(c.out, 1 << 30);
    ASSERT_TRUE(bytes) << c.out;
    std::optional<PcmSound> pcm = parseWav(*bytes, nullptr);
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->frames(), 90u * 16 * 44100 / 1000);
    EXPECT_NEAR(toneAmplitude(pcm->samples, 1000, 0.1, 0.9), 12000, 12000 * 0.03);
    EXPECT_NEAR(toneAmplitude(pcm->samples, 1000, 1.1, 1.4), 0, 15);
  }
}

}  // namespace
}  // namespace velm
