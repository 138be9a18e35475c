// The sound operations as the rest of the engine calls them: each takes the
// settings fresh from the G and S banks and the window's state, finds sound
// files through the archive catalogue, and hands the work to the channels.
// Also the audio output: the SDL device opened at start-up and fed once a
// frame, or the headless player's capture written as a WAV file at the end.
#include <algorithm>
#include <cstdio>

#include "archive/catalogue.h"
#include "engine/damage_report.h"
#include "engine/engine.h"
#include "engine/entry_points.h"
#include "script/interpreter/interpreter.h"
#include "sound/engine_sound.h"

namespace velm {
namespace {

// Sound files larger than this are refused unread.
constexpr std::uint64_t kMaxSoundFileBytes = 256ull << 20;
// The headless capture keeps at most this much audio (about 300 MB); later
// frames are mixed and dropped.
constexpr std::uint64_t kMaxCaptureMs = 30ull * 60 * 1000;
// A frame of the window's player counts at most this long for the mixer.
constexpr std::int64_t kMaxAudioFrameMs = 1000;
// S808 keeps the number of the music track, so that a saved game has it.
constexpr int kMusicTrackVariable = 808;

SoundSettings settingsOf(Engine& e) {
  const auto& g = e.vars.g;
  SoundSettings x;
  x.master_volume = g[90];
  x.music_volume = g[91];
  x.voice_volume = g[92];
  x.effect_volume = g[93];
  x.loop_volume = g[94];
  x.music_off = g[95];
  x.voices_off = g[96];
  x.effects_off = g[97];
  x.loop_off = g[98];
  x.second_voice_folder_off = g[59];
  for (int i = 0; i < kCharacterTags; ++i) {
    x.character_voice_off[static_cast<std::size_t>(i)] = g[static_cast<std::size_t>(70 + i)];
  }
  x.loop_ducking = e.vars.s[2];
  x.names_changed = e.vars.s[6];
  x.window_active = e.platform.windowActive();
  x.emergency_picture = e.state.overlay_mode == 7;
  return x;
}

SoundConfig configOf(const Engine& e) {
  SoundConfig c;
  c.voice_tags = e.config.controls.character_tag;
  c.music_loop_ms = e.config.music_loop_starts;
  c.default_volumes = e.config.default_volumes;
  return c;
}

// Voices and effects come from the platform archives' folders (plain
// folders or their ".vlm" archives); the music from the music archive or,
// without it, from Ogg files "BGMnn.OGG" in a folder named like the archive
// ("vl_bgm") or beside it, in the game directory first and then in the
// alternative data directory.
SoundFiles filesOf(Engine& e) {
  const ArchiveCatalogue& c = e.archives;
  SoundFiles f;
  f.read = [&e](const std::string& path) -> std::optional<Bytes> {
    std::vector<std::string> reports;
    std::optional<ResourceLocation> at = locatePlatformFile(e.archives, path, reports);
    reportDamage(e, reports);
    if (!at) return std::nullopt;
    if (at->size > kMaxSoundFileBytes) {
      reportDamage(e,
                   path + ": " + std::to_string(at->size) + " bytes, more than a sound may have");
      return std::nullopt;
    }
    return readResource(*at);
  };
  for (std::size_t i = 0; i < f.voice_folders.size(); ++i) {
    if (!c.voice_prefixes[i].empty()) f.voice_folders[i] = c.voice_prefixes[i];
    if (!c.effect_prefixes[i].empty()) f.effect_folders[i] = c.effect_prefixes[i];
  }
  f.music_archive_present = c.music_opened;
  if (c.music_opened) {
    f.music_archive_path = hostPath(c, c.music.path);
    f.music_track_offset = [&e](int track) -> std::optional<std::uint64_t> {
      std::optional<ResourceLocation> at = startMusicTrack(e.archives, track);
      if (!at) return std::nullopt;
      return at->offset;
    };
  } else {
    f.music_ogg_folders = {"vl_bgm\\", ""};
    if (!c.alternative_dir.empty()) {
      f.music_ogg_folders.push_back(c.alternative_dir + "\\vl_bgm\\");
      f.music_ogg_folders.push_back(c.alternative_dir + "\\");
    }
  }
  f.report = [&e](const std::string& text) { reportScriptLine(e, text); };
  f.damage = [&e](const std::string& text) { reportDamage(e, text); };
  return f;
}

void mirrorMusicTrack(Engine& e) { e.vars.s[kMusicTrackVariable] = e.sound.channels.music_track; }

}  // namespace

void initSound(Engine& e) {
  SoundSettings g = settingsOf(e);
  initSound(e.sound.channels, g, configOf(e));
  e.vars.g[90] = g.master_volume;
  e.vars.g[91] = g.music_volume;
  e.vars.g[92] = g.voice_volume;
  e.vars.g[93] = g.effect_volume;
  e.vars.g[94] = g.loop_volume;
  mirrorMusicTrack(e);
}

void soundFrame(Engine& e) { soundFrame(e.sound.channels, settingsOf(e)); }

bool voicePlaying(Engine& e) { return voicePlaying(e.sound.channels); }

void stopVoice(Engine& e) { stopVoice(e.sound.channels); }

void applyVolumes(Engine& e) { applyVolumes(e.sound.channels, settingsOf(e)); }

void playVoice(Engine& e, const std::string& name) {
  playVoice(e.sound.channels, settingsOf(e), filesOf(e), name);
}

void playSE(Engine& e, const std::string& name) {
  playSE(e.sound.channels, settingsOf(e), filesOf(e), name);
}

void playLoopSE(Engine& e, const std::string& name) {
  playLoopSE(e.sound.channels, settingsOf(e), filesOf(e), name);
}

void stopLoopSE(Engine& e) { stopLoopSE(e.sound.channels); }

void playMusic(Engine& e, int track) {
  playMusic(e.sound.channels, settingsOf(e), filesOf(e), track);
  mirrorMusicTrack(e);
}

void fadeOutMusic(Engine& e, int speed) {
  fadeOutMusic(e.sound.channels, filesOf(e), speed);
  mirrorMusicTrack(e);
}

void openAudioOutput(Engine& e) {
  if (e.options.headless) return;
  // Without a device (no sound card) a warning has been printed and the
  // player runs silently; audioFrame still moves the mixer on.
  openAudioDevice(e.sound.device);
}

void audioFrame(Engine& e) {
  EngineSound& snd = e.sound;
  MixerState& mixer = snd.channels.mixer;
  if (e.options.headless) {
    if (snd.capturing && snd.capture.ms < kMaxCaptureMs) {
      captureAudio(snd.capture, mixer, kHeadlessAudioFrameMs);
      if (snd.capture.ms >= kMaxCaptureMs) {
        std::fprintf(stderr, "velm: warning: audio capture stops after %llu minutes\n",
                     static_cast<unsigned long long>(kMaxCaptureMs / 60000));
      }
    } else {
      pumpAudio(snd.device, mixer, kHeadlessAudioFrameMs);
    }
    return;
  }
  const std::int64_t now = e.state.frame_start_ms;
  std::int64_t elapsed = snd.last_frame_ms < 0 ? kHeadlessAudioFrameMs : now - snd.last_frame_ms;
  snd.last_frame_ms = now;
  elapsed = std::clamp<std::int64_t>(elapsed, 0, kMaxAudioFrameMs);
  pumpAudio(snd.device, mixer, static_cast<int>(elapsed));
}

void startAudioCapture(Engine& e, const std::string& wav_path) {
  e.sound.capturing = true;
  e.sound.capture_path = wav_path;
}

bool finishAudioCapture(Engine& e) {
  if (!e.sound.capturing) return false;
  if (writeCapturedWav(e.sound.capture, e.sound.capture_path)) {
    std::fprintf(stderr, "velm: cannot write the audio %s\n", e.sound.capture_path.c_str());
    return true;
  }
  return false;
}

}  // namespace velm
