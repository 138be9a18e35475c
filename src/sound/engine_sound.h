// The sound record of the Engine: the four channels and the music stream,
// and where the mixed audio goes (the SDL audio device in a window, or the
// headless player's capture that ends up in a WAV file).
//
// Operations on the whole Engine (sound_entry_points.cpp): initSound,
// soundFrame, the voice, effect, loop and music commands, volumes, and the
// audio output's openAudioOutput, audioFrame, startAudioCapture,
// finishAudioCapture.
#pragma once

#include <cstdint>
#include <string>

#include "sound/audio_output.h"
#include "sound/sound_channels.h"

namespace velm {

struct EngineSound {
  SoundState channels;
  AudioDevice device;    // the window's audio output
  AudioCapture capture;  // the headless player's audio, when asked for
  bool capturing = false;
  std::string capture_path;  // where the capture is written at the end
  // Start of the previous frame (engine clock, ms); -1 before the first.
  std::int64_t last_frame_ms = -1;
};

// The audio of one frame of the headless player: the nominal frame time, so
// a run gives the same WAV whatever the machine.
inline constexpr int kHeadlessAudioFrameMs = 16;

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

// Audio output: the device opened at start-up (nothing headless), the mixed
// audio of each frame, and the headless player's capture into a WAV file
// (finishAudioCapture: true = the file could not be written).
void openAudioOutput(Engine& e);
void audioFrame(Engine& e);
void startAudioCapture(Engine& e, const std::string& wav_path);
bool finishAudioCapture(Engine& e);

}  // namespace velm
