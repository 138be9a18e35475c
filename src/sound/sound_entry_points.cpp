// The sound operations as the rest of the engine calls them: each takes the
// settings fresh from the G and S banks and the window's state, finds sound
// files through the archive catalogue, and hands the work to the channels.
// Also the audio output: the platform's sink opened at start-up and fed once
// a frame.

#include "archive/catalogue.h"
#include "core/state_names.h"
#include "core/system_variables.h"
#include "engine/damage_report.h"
#include "engine/engine.h"
#include "script/interpreter/interpreter.h"
#include "sound/audio_output.h"
#include "sound/engine_sound.h"

namespace velm {
namespace {

// Sound files larger than this are refused unread.
constexpr std::uint64_t kMaxSoundFileBytes = 256ull << 20;

SoundSettings settingsOf(Engine& e) {
  const auto& g = e.vars.g;
  SoundSettings x;
  x.master_volume = g[kSettingMasterVolume];
  x.music_volume = g[kSettingMusicVolume];
  x.voice_volume = g[kSettingVoiceVolume];
  x.effect_volume = g[kSettingEffectVolume];
  x.loop_volume = g[kSettingLoopVolume];
  x.music_off = g[kSettingMusicOff];
  x.voices_off = g[kSettingVoicesOff];
  x.effects_off = g[kSettingEffectsOff];
  x.loop_off = g[kSettingLoopOff];
  x.second_voice_folder_off = g[kSettingSecondVoiceFolderOff];
  for (int i = 0; i < kCharacterTags; ++i) {
    x.character_voice_off[static_cast<std::size_t>(i)] =
        g[static_cast<std::size_t>(kSettingVoiceMuted + i)];
  }
  x.loop_ducking = systemVariable(e.vars, kLoopDucking);
  x.names_changed = systemVariable(e.vars, kNamesChanged);
  x.window_active = e.platform.windowActive();
  x.emergency_picture = e.state.overlay_mode == kOverlayEmergency;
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

void mirrorMusicTrack(Engine& e) {
  // The saved game keeps the music track in the S bank.
  setSystemVariable(e.vars, kMusicTrack, e.sound.channels.music_track);
}

}  // namespace

void initSound(Engine& e) {
  SoundSettings g = settingsOf(e);
  initSound(e.sound.channels, g, configOf(e));
  setSettingValue(e.vars, kSettingMasterVolume, g.master_volume);
  setSettingValue(e.vars, kSettingMusicVolume, g.music_volume);
  setSettingValue(e.vars, kSettingVoiceVolume, g.voice_volume);
  setSettingValue(e.vars, kSettingEffectVolume, g.effect_volume);
  setSettingValue(e.vars, kSettingLoopVolume, g.loop_volume);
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
  // Without an output (no sound card) a warning has been printed and the
  // player runs silently; audioFrame still moves the mixer on.
  e.platform.audio().openAudio();
}

void audioFrame(Engine& e) { pullAudio(e.platform.audio(), e.sound.channels.mixer, e.sound.chunk); }

}  // namespace velm
