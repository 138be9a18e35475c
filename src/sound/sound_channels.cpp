#include "sound/sound_channels.h"

#include <algorithm>
#include <cstdio>

#include "sound/ogg_vorbis.h"

namespace velm {
namespace {

// Sound files larger than this are refused unread.
constexpr std::uint64_t kMaxSoundFileSize = 256ull << 20;
// Release of a channel: a 5-ms ramp to silence, so nothing clicks.
constexpr int kReleaseFrames = kDefaultRampFrames;
// stopVoice: volume 0, wait 1 ms, release.
constexpr int kVoiceStopFrames = kMixRate / 1000;
// The ambient loop fades out in 33 steps of 1 ms.
constexpr int kLoopFadeFrames = 33 * kMixRate / 1000;

void report(const SoundFiles& f, const std::string& text) {
  if (f.report) f.report(text);
}

void release(SoundState& s, int& handle, int frames = kReleaseFrames) {
  if (handle >= 0) mixerFadeOut(s.mixer, handle, frames);
  handle = -1;
}

// A name is muted when its character's voice is switched off and it
// contains that character's tag. An empty tag names no character.
bool muted(const SoundState& s, const SoundSettings& g, const std::string& name) {
  for (int i = 0; i < kCharacterTags; ++i) {
    const std::string& tag = s.config.voice_tags[i];
    if (g.character_voice_off[i] != 0 && !tag.empty() && name.find(tag) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// The master volume in force: the setting, or during the fade-in after
// re-activation the value reached, one step a millisecond from 0.
int effectiveMaster(SoundState& s, const SoundSettings& g) {
  const int master = std::clamp(g.master_volume, 0, 255);
  if (!s.master_ramp) return master;
  const std::uint64_t elapsed_ms = (s.mixer.frames_mixed - s.master_ramp_start) * 1000 / kMixRate;
  if (elapsed_ms >= static_cast<std::uint64_t>(master)) {
    s.master_ramp = false;
    return master;
  }
  return static_cast<int>(elapsed_ms);
}

std::string voicePath(const std::string& folder, const std::string& name) {
  return folder + name + ".ogg";
}

// Tries the folders 2, 1, 0 (optionally skipping 1) for name + ".ogg".
std::shared_ptr<const PcmSound> findInFolders(const SoundFiles& f,
                                              const std::array<std::string, 3>& folders,
                                              const std::string& name, bool skip_second,
                                              bool* damaged = nullptr) {
  for (int i = 2; i >= 0; --i) {
    if (i == 1 && skip_second) continue;
    if (auto sound = loadSound(f, voicePath(folders[i], name), damaged)) return sound;
  }
  return nullptr;
}

void stopMusicNow(SoundState& s) {
  stopStream(s.stream, s.mixer);
  release(s, s.music_handle);
  s.music_fade_left = 0;
  s.music_fade_step = 0;
}

// Frames of a loop start given in milliseconds, at the sound's own rate.
std::uint64_t msToFrames(std::uint64_t ms, int rate) {
  return ms * static_cast<std::uint64_t>(rate) / 1000;
}

}  // namespace

int soundCurve(int v, int master) {
  const int i = std::clamp((v * master / 256) / 8, 0, 31);
  return kVolumeCurve[i];
}

std::shared_ptr<const PcmSound> loadSound(const SoundFiles& f, const std::string& path,
                                          bool* damaged) {
  std::optional<Bytes> bytes =
      f.read ? f.read(path) : readFile(resolvePathIgnoringCase(path), kMaxSoundFileSize);
  if (!bytes) return nullptr;
  std::string error;
  std::optional<PcmSound> pcm = decodeOggVorbis(*bytes, &error);
  if (!pcm) {
    if (f.damage) f.damage(path + ": cannot be decoded: " + error);
    if (damaged) *damaged = true;
    return nullptr;
  }
  return std::make_shared<const PcmSound>(std::move(*pcm));
}

void initSound(SoundState& s, SoundSettings& g, const SoundConfig& config) {
  s = SoundState{};
  s.config = config;
  if (g.master_volume == 0 && g.music_volume == 0 && g.voice_volume == 0 && g.effect_volume == 0 &&
      g.loop_volume == 0) {
    g.master_volume = config.default_volumes[0];
    g.music_volume = config.default_volumes[1];
    g.voice_volume = config.default_volumes[2];
    g.effect_volume = config.default_volumes[3];
    g.loop_volume = config.default_volumes[4];
  }
  s.window_active = g.window_active;
}

bool playVoice(SoundState& s, const SoundSettings& g, const SoundFiles& f,
               const std::string& name) {
  if (muted(s, g, name) || g.voices_off != 0) return true;
  release(s, s.voice_handle);
  if (name.empty()) return true;
  const bool skip_second = g.second_voice_folder_off != 0;
  std::shared_ptr<const PcmSound> sound;
  bool damaged = false;
  if (g.names_changed != 0) {
    sound = findInFolders(f, f.voice_folders, name + "X", skip_second, &damaged);
  }
  if (!sound) sound = findInFolders(f, f.voice_folders, name, skip_second, &damaged);
  if (!sound) {
    if (!damaged) report(f, "voice '" + name + "' not found");
    return true;
  }
  PlayOptions o;
  o.gain = 0;
  s.voice_handle = mixerPlay(s.mixer, sound, o);
  applyVolumes(s, g);
  return s.voice_handle < 0;
}

void stopVoice(SoundState& s) { release(s, s.voice_handle, kVoiceStopFrames); }

bool voicePlaying(const SoundState& s) { return mixerPlaying(s.mixer, s.voice_handle); }

void playSE(SoundState& s, const SoundSettings& g, const SoundFiles& f, const std::string& name) {
  if (muted(s, g, name) || g.effects_off != 0) return;
  release(s, s.se_handle);
  if (name.empty()) return;
  bool damaged = false;
  std::shared_ptr<const PcmSound> sound = findInFolders(f, f.effect_folders, name, false, &damaged);
  if (!sound) {
    if (!damaged) report(f, "effect '" + name + "' not found");
    return;
  }
  PlayOptions o;
  o.gain = 0;
  s.se_handle = mixerPlay(s.mixer, sound, o);
  applyVolumes(s, g);
}

void playLoopSE(SoundState& s, const SoundSettings& g, const SoundFiles& f,
                const std::string& name) {
  if (muted(s, g, name) || g.loop_off != 0) return;
  // The old loop fades out over 33 ms; a new one starts when it has gone.
  const int old = s.loop_handle;
  release(s, s.loop_handle, kLoopFadeFrames);
  const bool fading = mixerPlaying(s.mixer, old);  // one that never sounded is gone at once
  bool damaged = false;
  std::shared_ptr<const PcmSound> sound = findInFolders(f, f.effect_folders, name, false, &damaged);
  if (!sound) {
    if (!damaged) report(f, "effect '" + name + "' not found");
    return;
  }
  PlayOptions o;
  o.loop = true;
  o.delay_frames = fading ? kLoopFadeFrames : 0;
  o.gain = 0;
  s.loop_handle = mixerPlay(s.mixer, sound, o);
  if (s.loop_handle >= 0) s.loop_name = name;
  applyVolumes(s, g);
}

void stopLoopSE(SoundState& s) {
  release(s, s.loop_handle, kLoopFadeFrames);
  s.loop_name.clear();
}

void playMusic(SoundState& s, const SoundSettings& g, const SoundFiles& f, int track) {
  if (track == 0) {
    stopMusicNow(s);
    s.music_track = 0;
    return;
  }
  if (track == s.music_track) return;
  // A new track ends any fade still running on the old one, which would
  // otherwise go on to stop the new track.
  stopMusicNow(s);
  s.music_track = track;
  if (g.music_off != 0) return;
  if (f.music_archive_present) {
    std::optional<std::uint64_t> offset =
        f.music_track_offset ? f.music_track_offset(track) : std::nullopt;
    if (!offset) {
      char entry[16];
      std::snprintf(entry, sizeof entry, "M%02d", track);
      report(f, "music track " + std::to_string(track) + " (" + entry + ") not found");
      return;
    }
    StreamVolumeInputs v{effectiveMaster(s, g), g.music_volume,
                         !s.window_active || g.emergency_picture};
    std::string error;
    if (startStream(s.stream, s.mixer, f.music_archive_path, *offset, v, &error)) {
      report(f, "MUSIC: " + error);
    }
    return;
  }
  char file[32];
  std::snprintf(file, sizeof file, "BGM%02d.OGG", track);
  std::shared_ptr<const PcmSound> sound;
  for (const std::string& folder : f.music_ogg_folders) {
    if ((sound = loadSound(f, folder + file))) break;
  }
  if (!sound) {
    report(f, "music track " + std::to_string(track) + " (" + file + ") not found");
    return;
  }
  PlayOptions o;
  o.loop = true;
  if (track >= 1 && track <= 32) {
    o.loop_start_frame = msToFrames(s.config.music_loop_ms[track - 1], sound->rate);
  } else if (sound->tagged_loop_start >= 0) {
    // The configuration has loop starts for tracks 1-32 only; later tracks
    // use the file's own LOOPSTART tag, else loop from the beginning.
    o.loop_start_frame = static_cast<std::uint64_t>(sound->tagged_loop_start);
  }
  o.gain = 0;
  s.music_handle = mixerPlay(s.mixer, sound, o);
  applyVolumes(s, g);
}

void fadeOutMusic(SoundState& s, const SoundFiles& f, int speed) {
  s.music_track = 0;
  if (f.music_archive_present) {
    fadeStream(s.stream, speed);
  } else if (s.music_handle >= 0 && speed > 0) {
    s.music_fade_left = 3000;
    s.music_fade_step = speed;
  }
}

void applyVolumes(SoundState& s, const SoundSettings& g) {
  const bool silent = !s.window_active || g.emergency_picture;
  const int master = effectiveMaster(s, g);
  auto volume = [&](int setting) { return silent ? 0 : soundCurve(setting, master); };
  auto set = [&](int handle, int v) {
    if (handle >= 0) mixerSetGain(s.mixer, handle, volumeToGain(v));
  };
  if (s.stream.playing) {
    streamVolume(s.stream, s.mixer, {master, g.music_volume, silent});
  }
  if (s.music_fade_left > 0) {
    // While an Ogg track fades, its volume follows the fade.
    set(s.music_handle, volume(g.music_volume * s.music_fade_left / 3000));
  } else {
    set(s.music_handle, volume(g.music_volume));
  }
  set(s.voice_handle, volume(g.voice_volume));
  set(s.se_handle, volume(g.effect_volume));
  const int ducking = std::clamp(g.loop_ducking, 0, 10);
  if (ducking != 0 && voicePlaying(s)) {
    set(s.loop_handle, volume((10 - ducking) * g.loop_volume / 10));
  } else {
    set(s.loop_handle, volume(g.loop_volume));
  }
}

void soundFrame(SoundState& s, const SoundSettings& g) {
  if (g.window_active != s.window_active) {
    s.window_active = g.window_active;
    if (g.window_active) {
      s.master_ramp = true;
      s.master_ramp_start = s.mixer.frames_mixed;
    } else {
      s.master_ramp = false;
    }
  }
  if (s.music_fade_left != 0) {
    s.music_fade_left -= s.music_fade_step;
    // A fade that lands exactly on 0 stops too; left at 0 the track would
    // jump back to full volume.
    if (s.music_fade_left <= 0) {
      stopMusicNow(s);
    }
  }
  applyVolumes(s, g);
  serviceStream(s.stream, s.mixer);
}

void commandCV(SoundState& s, const SoundSettings& g, const SoundFiles& f, const std::string& name,
               bool skip_mode) {
  s.last_voice = name;
  if (!skip_mode) playVoice(s, g, f, name);
}

void commandMusic(SoundState& s, const SoundSettings& g, const SoundFiles& f, int n) {
  if (n < 0) {
    fadeOutMusic(s, f, -n);
  } else {
    playMusic(s, g, f, n);
  }
}

}  // namespace velm
