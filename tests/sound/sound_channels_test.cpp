/*
 * Tests the voice, effect, ambient loop and music channels against sound files held in memory, and
 * checks which file plays by its length in frames and what gain its mixer voice targets. Files
 * serves encoded Ogg data and gathers reports through the SoundFiles callbacks. The helpers find
 * the mixer voice behind a channel handle. Each test calls initSound first, then moves time
 * forward with mixerRender and soundFrame. The music tests also write a track archive to disk and
 * give SoundFiles a lookup into its directory.
 */
#include "sound/sound_channels.h"

#include <gtest/gtest.h>

#include <map>

#include "archive/archive_format.h"
#include "sound/ogg_vorbis.h"
#include "sound_test_util.h"

namespace velm {
namespace {

// Sound files in memory, by platform path. Each file has its own length in
// frames, which tells the tests which one is playing.
struct Files {
  // Keyed by the exact platform path, backslashes included; read returns a copy of the bytes, or
  // nullopt for any other path.
  std::map<std::string, Bytes> by_path;
  std::vector<std::string> reports;
  SoundFiles files;

  // Both callbacks capture this, so a Files must stay where it is while its SoundFiles is in use;
  // a copied or moved Files would leave them pointing at the old object.
  Files() {
    files.read = [this](const std::string& p) -> std::optional<Bytes> {
      auto it = by_path.find(p);
      if (it == by_path.end()) return std::nullopt;
      return it->second;
    };
    files.report = [this](const std::string& r) { reports.push_back(r); };
  }
  // Every file is the same 440 Hz mono tone, and only the frame count differs. A non-negative
  // loop_tag is read back later as the voice's loop_start (777 below). The optional is
  // dereferenced unchecked, so encoding must succeed.
  void add(const std::string& path, std::size_t frames, std::int64_t loop_tag = -1) {
    const PcmSound pcm = testing::sine(44100, 1, frames, 440, 8000);
    by_path[path] = *encodeOggVorbis(pcm, 0.3f, nullptr, loop_tag);
  }
};

// The low four bits of a handle pick the voice slot (handle 35 gives slot 3); a handle that is no
// longer playing gives null.
const MixerVoice* voiceOf(const SoundState& s, int handle) {
  if (!mixerPlaying(s.mixer, handle)) return nullptr;
  return &s.mixer.voices[handle & 15];
}
// 0 stands for silence, so a case that expects 0 frames expects nothing to play.
std::size_t framesOf(const SoundState& s, int handle) {
  const MixerVoice* v = voiceOf(s, handle);
  return v ? v->sound->frames() : 0;
}
// -1 cannot be confused with any real gain, including 0 for a muted voice.
float gainOf(const SoundState& s, int handle) {
  const MixerVoice* v = voiceOf(s, handle);
  return v ? v->target : -1;
}
// The mixed stereo output is thrown away; only the mixer's position and voice state move on.
void render(SoundState& s, std::size_t frames) {
  std::vector<std::int16_t> out(frames * 2);
  mixerRender(s.mixer, out.data(), frames);
}

TEST(SoundCurve, Values) {
  struct Case {
    int v, master, expected;
  };
  // Values outside 0..255 are clamped (-40 gives 0, 999 gives 255), and the two arguments act
  // alike: 128 with 255 and 255 with 128 both give 20.
  const Case cases[] = {{255, 255, 255}, {128, 255, 20}, {0, 255, 0},     {255, 0, 0},
                        {64, 255, 7},    {-40, 255, 0},  {999, 255, 255}, {255, 128, 20}};
  for (const Case& c : cases)
    EXPECT_EQ(soundCurve(c.v, c.master), c.expected) << c.v << " " << c.master;
}

// All five volumes at 0 count as a first run, and the defaults are taken in order: master, music,
// voice, effect, loop.
TEST(SoundInit, FirstRunTakesTheConfiguredVolumes) {
  SoundConfig config;
  config.default_volumes = {200, 150, 100, 50, 25};
  SoundState s;
  SoundSettings g{};
  g.master_volume = g.music_volume = g.voice_volume = g.effect_volume = g.loop_volume = 0;
  initSound(s, g, config);
  EXPECT_EQ(g.master_volume, 200);
  EXPECT_EQ(g.loop_volume, 25);
  EXPECT_EQ(s.voice_handle, -1);
  EXPECT_EQ(s.music_track, 0);
  // A player who set only the master to 0 keeps the other settings.
  SoundSettings h{};
  h.master_volume = 0;
  h.music_volume = 10;
  initSound(s, h, config);
  EXPECT_EQ(h.master_volume, 0);
  EXPECT_EQ(h.music_volume, 10);
}

TEST(SoundVoice, FolderSearchVariantsAndMuting) {
  Files f;
  f.add("vl_cv\\A001.ogg", 1000);
  f.add("vl_cv2\\A001.ogg", 1001);
  f.add("vl_cv\\A001X.ogg", 1002);
  f.add("vl_cv3\\B001.ogg", 1003);
  f.add("vl_cv2\\C001.ogg", 1004);
  f.add("vl_cv\\C001.ogg", 1005);
  f.add("vl_cv\\TAKA01.ogg", 1006);
  SoundConfig config;
  config.voice_tags[3] = "TAKA";
  config.voice_tags[4] = "";  // an empty tag mutes nothing
  struct Case {
    const char* what;
    std::string name;
    int names_changed, second_off, voices_off, mute3, mute4;
    bool not_played;
    std::size_t frames;
  };
  // vl_cv2 beats vl_cv for A001, names_changed prefers the X variant, and second_off falls back
  // from vl_cv2 to vl_cv for C001. Of the silent cases, only the missing file makes a report
  // (checked at the end).
  const Case cases[] = {
      {"highest folder first", "A001", 0, 0, 0, 0, 0, false, 1001},
      {"variant X with S6", "A001", 1, 0, 0, 0, 0, false, 1002},
      {"no variant: plain name", "B001", 1, 0, 0, 0, 0, false, 1003},
      {"G59 skips the second folder", "C001", 0, 1, 0, 0, 0, false, 1005},
      {"voices off", "A001", 0, 0, 1, 0, 0, true, 0},
      {"muted character tag", "TAKA01", 0, 0, 0, 1, 0, true, 0},
      {"tag of an unmuted character", "TAKA01", 0, 0, 0, 0, 1, false, 1006},
      {"empty name", "", 0, 0, 0, 0, 0, true, 0},
      {"missing", "Z999", 0, 0, 0, 0, 0, true, 0},
  };
  // Each case gets a fresh state. The case's settings are written after initSound, so they are the
  // values in force.
  for (const Case& c : cases) {
    SoundState s;
    SoundSettings g;
    initSound(s, g, config);
    g.names_changed = c.names_changed;
    g.second_voice_folder_off = c.second_off;
    g.voices_off = c.voices_off;
    g.character_voice_off[3] = c.mute3;
    g.character_voice_off[4] = c.mute4;
    // playVoice returns true when nothing was played.
    EXPECT_EQ(playVoice(s, g, f.files, c.name), c.not_played) << c.what;
    EXPECT_EQ(framesOf(s, s.voice_handle), c.frames) << c.what;
    EXPECT_EQ(voicePlaying(s), !c.not_played) << c.what;
  }
  EXPECT_EQ(f.reports, std::vector<std::string>{"voice 'Z999' not found"});
}

TEST(SoundVoice, VolumeCommandInSkipModeAndStop) {
  Files f;
  f.add("vl_cv\\A001.ogg", 4410);
  SoundState s;
  SoundSettings g;
  initSound(s, g, {});
  g.voice_volume = 128;
  // The true flag only records last_voice and starts nothing; the call with false plays it.
  commandCV(s, g, f.files, "A001", true);
  EXPECT_EQ(s.last_voice, "A001");
  EXPECT_FALSE(voicePlaying(s));
  commandCV(s, g, f.files, "A001", false);
  EXPECT_TRUE(voicePlaying(s));
  EXPECT_FLOAT_EQ(gainOf(s, s.voice_handle), 20 / 255.0f);  // curve[15]
  // The file is 4410 frames long, so 10 more frames carry the mixer past its end.
  render(s, 4410 + 10);
  EXPECT_FALSE(voicePlaying(s));  // ended by itself
  playVoice(s, g, f.files, "A001");
  stopVoice(s);
  EXPECT_FALSE(voicePlaying(s));
  EXPECT_EQ(s.voice_handle, -1);
}

TEST(SoundEffect, FoldersMutingAndReports) {
  Files f;
  f.add("vl_se\\DOOR.ogg", 2000);
  f.add("vl_se3\\DOOR.ogg", 2001);
  f.add("vl_se\\TAKA_LAUGH.ogg", 2002);
  SoundConfig config;
  config.voice_tags[0] = "TAKA";
  SoundState s;
  SoundSettings g;
  initSound(s, g, config);
  // vl_se3 holds the 2001-frame DOOR and wins over vl_se.
  playSE(s, g, f.files, "DOOR");
  EXPECT_EQ(framesOf(s, s.se_handle), 2001u);
  g.character_voice_off[0] = 1;
  const int before = s.se_handle;
  // Both blocked calls leave se_handle as it was, but a name that is not found sets it to -1 and
  // reports.
  playSE(s, g, f.files, "TAKA_LAUGH");  // a muted character's tag blocks effects too
  EXPECT_EQ(s.se_handle, before);
  g.character_voice_off[0] = 0;
  g.effects_off = 1;
  playSE(s, g, f.files, "TAKA_LAUGH");
  EXPECT_EQ(s.se_handle, before);
  g.effects_off = 0;
  playSE(s, g, f.files, "NONE");
  EXPECT_EQ(s.se_handle, -1);
  EXPECT_EQ(f.reports, std::vector<std::string>{"effect 'NONE' not found"});
}

TEST(SoundLoop, FadeReplaceMissingNameAndDucking) {
  Files f;
  f.add("vl_se\\RAIN.ogg", 3000);
  f.add("vl_se\\WIND.ogg", 3001);
  f.add("vl_cv\\V1.ogg", 44100);
  SoundState s;
  SoundSettings g;
  initSound(s, g, {});
  playLoopSE(s, g, f.files, "RAIN");
  EXPECT_EQ(s.loop_name, "RAIN");
  const int rain = s.loop_handle;
  EXPECT_FLOAT_EQ(gainOf(s, rain), 1.0f);
  render(s, 100);
  // A new loop: the old one fades over 33 ms and the new one waits for it.
  playLoopSE(s, g, f.files, "WIND");
  EXPECT_TRUE(mixerPlaying(s.mixer, rain));
  // 33 * 44100 / 1000 = 1455 frames after integer division; rendering 1456 lets the fade finish
  // and ends RAIN.
  EXPECT_EQ(s.mixer.voices[s.loop_handle & 15].delay, 33 * 44100 / 1000);
  render(s, 33 * 44100 / 1000 + 1);
  EXPECT_FALSE(mixerPlaying(s.mixer, rain));
  EXPECT_EQ(s.loop_name, "WIND");

  // S2 = 5: half the setting while a voice plays, full again once it ended.
  g.loop_ducking = 5;
  g.loop_volume = 255;
  playVoice(s, g, f.files, "V1");
  soundFrame(s, g);
  EXPECT_FLOAT_EQ(gainOf(s, s.loop_handle), soundCurve(127, 255) / 255.0f);
  render(s, 44100 + 10);
  soundFrame(s, g);
  EXPECT_FLOAT_EQ(gainOf(s, s.loop_handle), 1.0f);

  // A name found nowhere stops the loop but keeps loop_name.
  const int wind = s.loop_handle;
  // The old handle is dropped at once, but the WIND voice still needs rendering before it stops
  // playing.
  playLoopSE(s, g, f.files, "NOWHERE");
  EXPECT_EQ(s.loop_handle, -1);
  EXPECT_EQ(s.loop_name, "WIND");
  render(s, 2000);
  EXPECT_FALSE(mixerPlaying(s.mixer, wind));
  // SEOFF clears the name.
  playLoopSE(s, g, f.files, "RAIN");
  stopLoopSE(s);
  EXPECT_EQ(s.loop_handle, -1);
  EXPECT_TRUE(s.loop_name.empty());
}

TEST(SoundWindow, InactiveSilenceAndTheRampBack) {
  Files f;
  f.add("vl_se\\RAIN.ogg", 3000);
  SoundState s;
  SoundSettings g;
  initSound(s, g, {});
  playLoopSE(s, g, f.files, "RAIN");
  g.window_active = false;
  soundFrame(s, g);
  EXPECT_FLOAT_EQ(gainOf(s, s.loop_handle), 0.0f);
  g.emergency_picture = true;  // the emergency picture silences too
  g.window_active = true;
  soundFrame(s, g);
  EXPECT_FLOAT_EQ(gainOf(s, s.loop_handle), 0.0f);
  g.emergency_picture = false;
  // Reactivation starts the master at 0. After 100 ms (4410 frames) it is 100, and after 160 ms
  // more it would be 260, so it sits at the 255 ceiling.
  soundFrame(s, g);
  // The master rises one step a millisecond: 255 ms to full.
  EXPECT_FLOAT_EQ(gainOf(s, s.loop_handle), 0.0f);
  render(s, 44100 * 100 / 1000);
  soundFrame(s, g);
  EXPECT_FLOAT_EQ(gainOf(s, s.loop_handle), soundCurve(255, 100) / 255.0f);
  render(s, 44100 * 160 / 1000);
  soundFrame(s, g);
  EXPECT_FLOAT_EQ(gainOf(s, s.loop_handle), 1.0f);
}

// A music archive file with tracks M01 and M02 (ZUVO, 22050 Hz mono).
std::string writeMusicArchive() {
  // Each track is a header plus 110250 data bytes (5 s at 22050 Hz). The data is filled with 1 for
  // M01 and 2 for M02, so the two tracks can be told apart.
  std::vector<ArchiveInput> inputs;
  for (const char* name : {"M01", "M02"}) {
    Bytes t(kZuvoHeaderSize);
    ZuvoHeader h;
    h.channels = 1;
    h.rate = 22050;
    h.data_length = 22050 * 5;
    writeZuvoHeader(h, t.data());
    t.resize(t.size() + h.data_length, name[2] == '1' ? 1 : 2);
    inputs.push_back({name, t});
  }
  std::string error;
  std::optional<Bytes> archive = buildArchive(ArchiveKind::kMusic, inputs, error);
  EXPECT_TRUE(archive) << error;
  const std::string path = ::testing::TempDir() + "/sound_test_vl_bgm.vlm";
  // A false result from writeFileAtomic is taken as success.
  EXPECT_FALSE(writeFileAtomic(path, *archive));
  return path;
}

// If the directory cannot be read, the archive is marked absent and every lookup returns nullopt.
// The entries are copied into the lambda, so the lookup outlives dir. Track n is searched as
// "M%02d": 1 becomes "M01".
SoundFiles withArchive(SoundFiles files, const std::string& path) {
  std::vector<std::string> reports;
  std::optional<ArchiveDirectory> dir = readArchiveDirectory(ArchiveKind::kMusic, path, reports);
  files.music_archive_present = dir.has_value();
  files.music_archive_path = path;
  std::vector<ArchiveEntry> entries = dir ? dir->entries : std::vector<ArchiveEntry>{};
  files.music_track_offset = [entries](int n) -> std::optional<std::uint64_t> {
    char name[16];
    std::snprintf(name, sizeof name, "M%02d", n);
    for (const ArchiveEntry& e : entries) {
      if (e.name == name) return e.offset;
    }
    return std::nullopt;
  };
  return files;
}

TEST(SoundMusic, StreamTracksCommandsAndFade) {
  Files f;
  const SoundFiles files = withArchive(f.files, writeMusicArchive());
  SoundState s;
  SoundSettings g;
  initSound(s, g, {});
  commandMusic(s, g, files, 1);
  EXPECT_EQ(s.music_track, 1);
  ASSERT_TRUE(s.stream.playing);
  const int voice = s.stream.voice;
  render(s, 10000);
  // Repeating the playing track keeps the same stream voice, and its mixer position has advanced
  // past 0.
  commandMusic(s, g, files, 1);  // the same track is not restarted
  EXPECT_EQ(s.stream.voice, voice);
  EXPECT_GT(mixerPosition(s.mixer, voice), 0u);
  commandMusic(s, g, files, 2);
  EXPECT_NE(s.stream.voice, voice);
  EXPECT_EQ(s.stream.buffer->samples[0], 4);  // M02 steps by 4 from its start
  EXPECT_EQ(s.stream.buffer->samples[1], 8);
  commandMusic(s, g, files, 0);  // stops at once
  EXPECT_FALSE(s.stream.playing);
  EXPECT_EQ(s.music_track, 0);
  commandMusic(s, g, files, 2);
  commandMusic(s, g, files, -8);  // fades out at speed 8
  EXPECT_EQ(s.music_track, 0);
  EXPECT_EQ(s.stream.fade, 8);
  int frames = 0;
  // The cap of 1000 frames makes a fade that never ends fail the test instead of hanging it.
  while (s.stream.playing && frames < 1000) {
    soundFrame(s, g);
    ++frames;
  }
  EXPECT_EQ(frames, 125);  // 16, 24, ... 1000 play; 1008 stops
  // Music off: the track number is kept but nothing plays; a missing track
  // likewise.
  g.music_off = 1;
  commandMusic(s, g, files, 1);
  EXPECT_EQ(s.music_track, 1);
  EXPECT_FALSE(s.stream.playing);
  g.music_off = 0;
  commandMusic(s, g, files, 7);
  EXPECT_EQ(s.music_track, 7);
  EXPECT_FALSE(s.stream.playing);
}

TEST(SoundMusic, OggTracksWithoutTheArchive) {
  Files f;
  f.add("vl_bgm\\BGM01.OGG", 44100 * 2);
  f.add("BGM02.OGG", 44100 * 2 + 1);
  f.add("vl_bgm\\BGM40.OGG", 44100, 777);
  SoundConfig config;
  config.music_loop_ms[0] = 500;
  SoundState s;
  SoundSettings g;
  initSound(s, g, config);
  commandMusic(s, g, f.files, 1);
  ASSERT_GE(s.music_handle, 0);
  // 500 ms at 44100 Hz gives a loop start of 22050 frames.
  EXPECT_EQ(s.mixer.voices[s.music_handle & 15].loop_start, 22050u);
  EXPECT_TRUE(s.mixer.voices[s.music_handle & 15].looping);
  // BGM02 exists only at the game directory root, not under vl_bgm.
  commandMusic(s, g, f.files, 2);  // found in the game directory
  EXPECT_EQ(framesOf(s, s.music_handle), 44100u * 2 + 1);
  commandMusic(s, g, f.files, 40);  // beyond the table: the file's LOOPSTART tag
  EXPECT_EQ(s.mixer.voices[s.music_handle & 15].loop_start, 777u);

  // MUSIC -1000: 3000 falls by 1000 a frame; the volume follows the fade
  // and the track stops when it reaches 0.
  commandMusic(s, g, f.files, -1000);
  // The fade length is 3 * 1000. The frames then leave 2000 and 1000, which give volumes 255 *
  // 2000 / 3000 = 170 and 85, and the third frame reaches 0 and ends the track.
  EXPECT_EQ(s.music_fade_left, 3000);
  soundFrame(s, g);
  EXPECT_FLOAT_EQ(gainOf(s, s.music_handle), soundCurve(255 * 2000 / 3000, 255) / 255.0f);
  soundFrame(s, g);
  EXPECT_FLOAT_EQ(gainOf(s, s.music_handle), soundCurve(255 * 1000 / 3000, 255) / 255.0f);
  soundFrame(s, g);
  EXPECT_EQ(s.music_handle, -1);

  // A new track during a fade is not stopped by the old fade.
  commandMusic(s, g, f.files, 1);
  commandMusic(s, g, f.files, -1000);
  commandMusic(s, g, f.files, 2);
  for (int i = 0; i < 5; ++i) soundFrame(s, g);
  EXPECT_GE(s.music_handle, 0);
  EXPECT_FLOAT_EQ(gainOf(s, s.music_handle), 1.0f);
}

}  // namespace
}  // namespace velm
