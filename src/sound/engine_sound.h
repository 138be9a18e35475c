// The sound record of the Engine: the four channels and the music stream.
// The mixed audio goes to the platform's audio sink.
//
// Operations on the whole Engine (sound_entry_points.cpp): initSound,
// soundFrame, the voice, effect, loop and music commands, volumes, and the
// audio output's openAudioOutput and audioFrame.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/sound_channels.h"

namespace velm {

struct EngineSound {
  SoundState channels;
  std::vector<std::int16_t> chunk;  // the audio mixed for the sink this frame
};

struct Engine;

void initSound(Engine& e);
// Once a frame: fades, ducking and the music stream.
void soundFrame(Engine& e);
bool voicePlaying(Engine& e);
void playVoice(Engine& e, const std::string& name);
void stopVoice(Engine& e);
void playSE(Engine& e, const std::string& name);
void playLoopSE(Engine& e, const std::string& name);
void stopLoopSE(Engine& e);
void playMusic(Engine& e, int track);
void fadeOutMusic(Engine& e, int speed);
// The volumes of the settings applied to every channel.
void applyVolumes(Engine& e);

// Audio output: the platform's sink opened at start-up, and the mixed audio
// of each frame pulled into it.
void openAudioOutput(Engine& e);
void audioFrame(Engine& e);

}  // namespace velm
