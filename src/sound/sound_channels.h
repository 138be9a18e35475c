// The engine's four sound channels: voice, one-shot effect, ambient loop and
// music (the ZUVO stream, or an Ogg file when there is no music archive),
// with the volume curve, muting of characters' voices, ducking of the
// ambient loop under a voice, silence while the window is inactive, the
// music fades and the per-frame update.
//
// The state is a plain SoundState; the settings (G and S values), the
// window's state and the archive lookups come in as plain inputs, so the
// module knows nothing of the engine that owns it.
//
// Fades that the original design ran by waiting 1 ms a step inside the
// frame (the ambient loop's 33-step fade-out, the master fade-in after the
// window becomes active again) run here as gain ramps inside the mixer over
// the same time, so the picture never freezes.
//
// Operations: initSound, playVoice, stopVoice, voicePlaying, playSE,
// playLoopSE, stopLoopSE, playMusic, fadeOutMusic, applyVolumes, soundFrame,
// and the script commands commandCV and commandMusic.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "sound/mixer.h"
#include "sound/zuvo_stream.h"

namespace velm {

inline constexpr std::array<int, 32> kVolumeCurve = {0,  1,  2,  3,  4,  5,   6,   7,   8,   9,  10,
                                                     12, 14, 16, 18, 20, 23,  26,  30,  35,  40, 45,
                                                     50, 60, 70, 80, 90, 100, 120, 150, 200, 255};
inline constexpr int kCharacterTags = 16;

// What the configuration file gives the sound channels.
struct SoundConfig {
  // Character tags of config controls 33-48: a name containing tag i is
  // character i's voice.
  std::array<std::string, kCharacterTags> voice_tags{};
  std::array<std::uint16_t, 32> music_loop_ms{};  // loop starts of Ogg tracks 1-32
  std::array<std::uint8_t, 5> default_volumes{};  // first-run G90-G94
};

// The settings and system values read by the channels, taken fresh at each
// call from the G and S banks and the engine state.
struct SoundSettings {
  int master_volume = 255;                                // G90
  int music_volume = 255;                                 // G91
  int voice_volume = 255;                                 // G92
  int effect_volume = 255;                                // G93
  int loop_volume = 255;                                  // G94
  int music_off = 0;                                      // G95
  int voices_off = 0;                                     // G96
  int effects_off = 0;                                    // G97
  int loop_off = 0;                                       // G98
  int second_voice_folder_off = 0;                        // G59
  std::array<int, kCharacterTags> character_voice_off{};  // G70-G85
  int loop_ducking = 0;                                   // S2: 0 none, 1-10
  int names_changed = 0;                                  // S6
  bool window_active = true;
  bool emergency_picture = false;  // overlay_mode 7
};

// Where sounds come from.
struct SoundFiles {
  // Reads a file by its platform-archive path ("vl_cv\\A001.ogg"); nullopt
  // when absent. Empty: the path is read from disk, letter case ignored.
  std::function<std::optional<Bytes>(const std::string& path)> read;
  std::array<std::string, 3> voice_folders{"vl_cv\\", "vl_cv2\\", "vl_cv3\\"};
  std::array<std::string, 3> effect_folders{"vl_se\\", "vl_se2\\", "vl_se3\\"};
  // The music archive: whether it was opened, its path, and the offset of
  // the entry named "M%02d" for a track (nullopt when absent).
  bool music_archive_present = false;
  std::string music_archive_path = "vl_bgm.vlm";
  std::function<std::optional<std::uint64_t>(int track)> music_track_offset;
  // Without the music archive, Ogg tracks "BGM%02d.OGG" are looked for in
  // these folders in order: a folder named like the archive, then the game
  // directory.
  std::vector<std::string> music_ogg_folders{"vl_bgm\\", ""};
  // The script report (kind 1); may be empty.
  std::function<void(const std::string&)> report;
  // A file that is there but cannot be decoded; may be empty.
  std::function<void(const std::string&)> damage;
};

struct SoundState {
  MixerState mixer;
  StreamState stream;
  SoundConfig config;
  int voice_handle = -1;  // mixer handles, -1 = none
  int se_handle = -1;
  int loop_handle = -1;
  int music_handle = -1;  // an Ogg music track
  int music_track = 0;    // mirrored in S808
  std::string loop_name;
  std::string last_voice;
  bool window_active = true;
  int music_fade_left = 0;  // units of 3000
  int music_fade_step = 0;
  // The master fade-in after the window became active again: its start in
  // mixed output frames.
  bool master_ramp = false;
  std::uint64_t master_ramp_start = 0;
};

// The platform volume 0-255 for a channel setting v under master volume
// `master`: curve[(v * master / 256) / 8], the index kept inside 0-31.
int soundCurve(int v, int master);

// Start-up: empty channels, music_track 0, and on the first run (G90-G94 all
// 0) the configuration's default volumes written into `settings`, which the
// caller copies back to G90-G94.
void initSound(SoundState& s, SoundSettings& settings, const SoundConfig& config);

// Plays a voice; true when it was not played (muted, voices off, empty name
// or not found).
bool playVoice(SoundState& s, const SoundSettings& g, const SoundFiles& f, const std::string& name);
void stopVoice(SoundState& s);
bool voicePlaying(const SoundState& s);
void playSE(SoundState& s, const SoundSettings& g, const SoundFiles& f, const std::string& name);
void playLoopSE(SoundState& s, const SoundSettings& g, const SoundFiles& f,
                const std::string& name);
void stopLoopSE(SoundState& s);
// Track 0 stops the music at once; the playing track is not restarted.
void playMusic(SoundState& s, const SoundSettings& g, const SoundFiles& f, int track);
void fadeOutMusic(SoundState& s, const SoundFiles& f, int speed);
void applyVolumes(SoundState& s, const SoundSettings& g);
void soundFrame(SoundState& s, const SoundSettings& g);

// The script commands. CV records the name for the replay button always and
// plays it unless skip mode is on. MUSIC n: n < 0 fades out at speed -n.
void commandCV(SoundState& s, const SoundSettings& g, const SoundFiles& f, const std::string& name,
               bool skip_mode);
void commandMusic(SoundState& s, const SoundSettings& g, const SoundFiles& f, int n);

// Reads a sound file and decodes it (Ogg Vorbis); nothing when it is absent
// or cannot be decoded (null).
// A file that is there but does not decode is reported through f.damage
// and sets *damaged.
std::shared_ptr<const PcmSound> loadSound(const SoundFiles& f, const std::string& path,
                                          bool* damaged = nullptr);

}  // namespace velm
