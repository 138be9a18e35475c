// Movies played to their end over the picture before the script goes on.
// A movie runs inside the frame loop: each frame shows the picture due at
// the platform clock (the virtual clock when headless), its sound plays on
// a mixer voice, the window stays responsive and closing it ends the
// program as usual; the player's input is not read, so it cannot be
// skipped.
//
// Pictures and sound are decoded as the movie plays, on the engine's thread:
// each frame decodes the picture due and tops the sound up, so the first
// picture shows in the frame after ANIM whatever the movie's length, the
// window is served every frame, and the headless player (whose clock and
// audio pull are the frame count's) gives the same pictures and sound on
// every run. The memory a playing movie holds does not grow with its length:
// FFmpeg's decoders (a few reference pictures at the movie's size), one picture
// (width * height * 4 bytes), the sound buffer (kMovieSoundBufferFrames,
// 344 KiB) and the container's own index (a few bytes per packet in MP4).
//
// Operations: playAnimation, moviePlaying, movieFrame, stopMovie.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "movie/movie_decoder.h"
#include "sound/pcm.h"

namespace velm {

struct Engine;

struct MoviePlayback {
  MovieHandle decoder;
  std::string path;  // engine path, for reports
  std::int64_t start_ms = 0;
  int voice = -1;  // mixer handle of the movie's sound, looping over `sound_buffer`
  MovieSoundHandle sound;
  // The sound plays from a looping buffer, topped up every frame behind the
  // play position. Counts are sample frames from the movie's start.
  std::shared_ptr<PcmSound> sound_buffer;
  std::uint64_t sound_written = 0;   // buffer frames filled (sound, then silence)
  std::uint64_t sound_played = 0;    // frames the mixer has played
  std::uint64_t sound_position = 0;  // the voice's position in the buffer last seen
  std::uint64_t sound_end = 0;       // frames of sound, once it has ended
  bool sound_ended = false;
  std::vector<std::uint8_t> picture;  // BGRA of the picture shown
  bool has_picture = false;
  bool pictures_ended = false;
};

// The longest sound taken from a movie (sample frames at the mix rate); the
// rest is cut.
inline constexpr std::size_t kMovieSoundMaxFrames = 44100u * 60u * 30u;
// The looping sound buffer: two seconds, more than the platform pulls in one
// frame (at most one second, when a window frame is late).
inline constexpr std::size_t kMovieSoundBufferFrames = 44100u * 2u;

// Starts the movie at an engine path (a platform-archive prefix and a name,
// or a name in the game folder). True = not started: the path leaves the
// game's folders, the file is missing or it is not a movie FFmpeg can
// play; each is reported and the script goes on.
bool playAnimation(Engine& e, const std::string& engine_path);
bool moviePlaying(const Engine& e);
// One frame of the playing movie: the picture due now, centred on black in
// the picture area. Ends the movie after its last picture and its sound.
void movieFrame(Engine& e);
// Ends the movie at once (its sound too).
void stopMovie(Engine& e);

}  // namespace velm
