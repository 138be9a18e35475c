// Movies played to their end over the picture before the script goes on.
// A movie runs inside the frame loop: each frame shows the picture due at
// the platform clock (the virtual clock when headless), its sound plays on
// a mixer voice, the window stays responsive and closing it ends the
// program as usual; the player's input is not read, so it cannot be
// skipped.
//
// Operations: playAnimation, moviePlaying, movieFrame, stopMovie.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "movie/movie_decoder.h"

namespace velm {

struct Engine;

struct MoviePlayback {
  MovieHandle decoder;
  std::string path;  // engine path, for reports
  std::int64_t start_ms = 0;
  int voice = -1;                     // mixer handle of the movie's sound
  std::vector<std::uint8_t> picture;  // BGRA of the picture shown
  bool has_picture = false;
  bool pictures_ended = false;
};

// The longest sound taken from a movie (sample frames at the mix rate).
inline constexpr std::size_t kMovieSoundMaxFrames = 44100u * 60u * 30u;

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
