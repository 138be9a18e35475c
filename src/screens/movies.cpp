/*
 * Plays a movie from the frame loop. playAnimation opens the decoder, asks the platform to begin,
 * resets the MoviePlayback state and starts the sound if the movie has any. Each call to
 * movieFrame tops the sound up through feedSound, asks the decoder for the picture due at the
 * elapsed platform time, reports new damage, and repaints the back buffer black with the picture
 * centred. Once the pictures have ended and the voice has stopped, finishMovie reports a short
 * decode, calls stopMovie and ends the platform's movie mode. The sound plays from a looping
 * two-second buffer that feedSound keeps filled one buffer ahead of the voice, using the frame
 * counters in MoviePlayback.
 */
#include "screens/movies.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "archive/catalogue.h"
#include "core/system_variables.h"
#include "debug/debug_window.h"
#include "engine/damage_report.h"
#include "engine/engine.h"
#include "graphics/canvas.h"
#include "graphics/transitions.h"
#include "script/interpreter/interpreter.h"
#include "sound/mixer.h"
#include "sound/sound_channels.h"

namespace velm {

namespace {

// Every message carries the "ANIM <path>: " prefix.
void reportMovie(Engine& e, const std::string& path, const std::string& what) {
  reportDamage(e, "ANIM " + path + ": " + what);
}

// Copies the picture centred into the picture area, cut to it.
void drawCentred(PixelView area, const std::vector<std::uint8_t>& bgra, int width, int height) {
  // Nothing is drawn when there is no picture area or when the pixels are fewer than
  // width*height*4 bytes.
  if (area.data == nullptr || bgra.size() < static_cast<std::size_t>(width) * height * 4) return;
  // A picture larger than the area gets a negative offset. For an 800-wide picture in a 640-wide
  // area, dx is -80, the columns drawn are 0..639, and the source starts at column x0-dx = 80,
  // cutting 80 pixels from each side.
  const int dx = (area.width - width) / 2;
  const int dy = (area.height - height) / 2;
  const int x0 = std::max(0, dx);
  const int y0 = std::max(0, dy);
  const int x1 = std::min(area.width, dx + width);
  const int y1 = std::min(area.height, dy + height);
  if (x1 <= x0) return;
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* src =
        bgra.data() + (static_cast<std::size_t>(y - dy) * width + (x0 - dx)) * 4;
    std::memcpy(area.data + y * area.stride + std::ptrdiff_t{x0} * 4, src,
                static_cast<std::size_t>(x1 - x0) * 4);
  }
}

// Tops the movie's sound buffer up behind the voice's play position, and
// stops the voice once everything the movie had has been played.
void feedSound(Engine& e) {
  MoviePlayback& m = e.movie;
  if (m.voice < 0) return;
  MixerState& mixer = e.sound.channels.mixer;
  // A voice that stopped by itself is forgotten, and no more sound is fed.
  if (!mixerPlaying(mixer, m.voice)) {
    m.voice = -1;
    return;
  }
  const std::uint64_t size = kMovieSoundBufferFrames;
  // Less than a buffer's length is mixed between two calls, so the distance
  // from the position seen last is unambiguous.
  const std::uint64_t position = mixerPosition(mixer, m.voice) % size;
  // Modular distance from the last position seen. With the 88200-frame buffer, a last position of
  // 88000 and a new position of 200 give (200+88200-88000)%88200 = 400 frames played.
  m.sound_played += (position + size - m.sound_position) % size;
  m.sound_position = position;
  if (m.sound_ended && m.sound_played >= m.sound_end) {
    mixerStop(mixer, m.voice);
    m.voice = -1;
    return;
  }
  std::int16_t* samples = m.sound_buffer->samples.data();
  // Writing stays exactly one buffer ahead of playing. Each chunk stops at the buffer's end (size
  // - at), so a fill may take two passes.
  while (m.sound_written < m.sound_played + size) {
    const std::uint64_t at = m.sound_written % size;
    const std::size_t want =
        static_cast<std::size_t>(std::min(size - at, m.sound_played + size - m.sound_written));
    std::size_t got = 0;
    if (!m.sound_ended) {
      // room caps the total taken from the movie at kMovieSoundMaxFrames. When it reaches 0, got
      // falls short of want and the sound counts as ended.
      const std::size_t room = kMovieSoundMaxFrames - static_cast<std::size_t>(m.sound_written);
      // Samples are interleaved stereo, so frame `at` starts at sample 2*at.
      got = readMovieSound(*m.sound, samples + 2 * at, std::min(want, room));
      if (got < want) {
        m.sound_ended = true;
        // sound_end counts only the real sound frames, so the voice is stopped after those and not
        // after the silence written behind them.
        m.sound_end = m.sound_written + got;
        m.sound.reset();
      }
    }
    // After the end the buffer holds silence, which the voice plays until
    // the next frame stops it.
    std::fill(samples + 2 * (at + got), samples + 2 * (at + want), std::int16_t{0});
    m.sound_written += want;
  }
}

void finishMovie(Engine& e) {
  MoviePlayback& m = e.movie;
  if (m.decoder) {
    const MovieInfo& info = movieInfo(*m.decoder);
    const int decoded = moviePicturesDecoded(*m.decoder);
    // Expected pictures are duration × fps / 1000: 10000 ms at 24 fps gives 240. A short movie is
    // reported only when fewer than 238 pictures were decoded, which allows a margin of two.
    const std::int64_t expected =
        info.duration_ms > 0 && info.frames_per_second > 0
            ? static_cast<std::int64_t>(static_cast<double>(info.duration_ms) *
                                        info.frames_per_second / 1000.0)
            : 0;
    if (decoded == 0) {
      reportMovie(e, m.path, "no picture could be decoded");
    } else if (expected > 0 && decoded + 2 < expected) {
      reportMovie(e, m.path,
                  "ended after " + std::to_string(decoded) + " of " + std::to_string(expected) +
                      " pictures: the file is cut short or damaged");
    }
  }
  stopMovie(e);
  e.platform.movies().endMovie();
}

// Opens the movie's sound and starts its voice over a buffer filled for the
// first two seconds.
void startSound(Engine& e, const MovieSource& source) {
  MoviePlayback& m = e.movie;
  std::string error;
  m.sound = openMovieSound(source, kMixRate, error);
  if (!m.sound) {
    // A stream that fails with an empty error is left silent without a report.
    if (!error.empty()) reportMovie(e, m.path, "the sound cannot be played: " + error);
    return;
  }
  m.sound_buffer = std::make_shared<PcmSound>();
  m.sound_buffer->rate = kMixRate;
  m.sound_buffer->channels = 2;
  m.sound_buffer->samples.assign(kMovieSoundBufferFrames * 2, 0);
  // The counters restart for each movie, since stopMovie leaves them as they are.
  m.sound_written = m.sound_played = m.sound_position = m.sound_end = 0;
  m.sound_ended = false;
  PlayOptions o;
  // Looping lets the voice wrap over the buffer while feedSound refills the part behind it.
  o.loop = true;
  // The movie's sound follows the music volume.
  o.gain = volumeToGain(
      soundCurve(settingValue(e.vars, kSettingMusicVolume), settingValue(e.vars, kSettingMasterVolume)));
  m.voice = mixerPlay(e.sound.channels.mixer, m.sound_buffer, o);
  // The first feed fills the whole buffer, from 0 written to kMovieSoundBufferFrames, before the
  // clock starts.
  feedSound(e);
  // A sound stream that gives nothing at all plays nothing.
  if (m.sound_ended && m.sound_end == 0 && m.voice >= 0) {
    mixerStop(e.sound.channels.mixer, m.voice);
    m.voice = -1;
  }
}

}  // namespace

bool playAnimation(Engine& e, const std::string& path) {
  // Any movie already playing is ended first. Every failure below is reported and returns true, so
  // the script goes on.
  stopMovie(e);
  if (!platformPathInside(e.archives, path)) {
    reportMovie(e, path, "refused, the name leaves the game's folders");
    return true;
  }
  std::optional<ResourceLocation> where = locatePlatformFile(e.archives, path, e.reports);
  if (!where) {
    reportMovie(e, path, "missing");
    return true;
  }
  const MovieSource source{where->path, where->offset, where->size};
  std::string error;
  MovieHandle decoder = openMovie(source, error);
  if (!decoder) {
    reportMovie(e, path, error);
    return true;
  }
  const MovieInfo& info = movieInfo(*decoder);
  // A true result from beginMovie means the platform refused, the same convention as this
  // function's own result.
  if (e.platform.movies().beginMovie(info.width, info.height)) {
    reportMovie(e, path, "the platform cannot show a movie");
    return true;
  }
  MoviePlayback& m = e.movie;
  m.path = path;
  m.decoder = std::move(decoder);
  m.has_picture = false;
  m.pictures_ended = false;
  m.picture.clear();
  m.voice = -1;
  if (info.has_sound) startSound(e, source);
  // The clock starts after the decoder and sound are set up, so that time does not count against
  // the first picture.
  m.start_ms = e.platform.milliseconds();
  return false;
}

bool moviePlaying(const Engine& e) { return static_cast<bool>(e.movie.decoder); }

void movieFrame(Engine& e) {
  MoviePlayback& m = e.movie;
  if (!m.decoder) return;
  const MovieInfo& info = movieInfo(*m.decoder);
  feedSound(e);
  if (!m.pictures_ended) {
    const std::int64_t now = e.platform.milliseconds() - m.start_ms;
    // Only damage messages added during this call are reported, so each message appears once.
    const std::size_t damage_before = movieDamage(*m.decoder).size();
    switch (movieFrameAt(*m.decoder, now, m.picture)) {
      case MovieStep::kNewPicture:
        m.has_picture = true;
        break;
      case MovieStep::kEnded:
        m.pictures_ended = true;
        break;
      case MovieStep::kSame:
        break;
    }
    const auto& damage = movieDamage(*m.decoder);
    for (std::size_t i = damage_before; i < damage.size(); ++i) reportMovie(e, m.path, damage[i]);
  }
  FrameBuffer& back = e.platform.backBuffer();
  // The whole buffer is cleared every frame, which leaves black wherever the centred picture does
  // not reach.
  clearTarget(viewOf(back));
  back.allRowsChanged();
  // The movie drew over the whole buffer: the frame after it is composed in
  // full, not from what the story drew last.
  e.graphics.frame_cache.frame_valid = false;
  if (m.has_picture) drawCentred(pictureArea(e), m.picture, info.width, info.height);
  drawDebugOverlay(e);
  // The movie ends only once its pictures have ended and its voice is no longer playing, so the
  // sound can outlast the last picture.
  if (m.pictures_ended && !mixerPlaying(e.sound.channels.mixer, m.voice)) finishMovie(e);
}

void stopMovie(Engine& e) {
  // Every handle and flag is reset whether or not a movie is playing, so playAnimation can call
  // this unconditionally. The sound counters, path and start time are left as they are.
  MoviePlayback& m = e.movie;
  if (m.voice >= 0) mixerStop(e.sound.channels.mixer, m.voice);
  m.voice = -1;
  m.sound.reset();
  m.sound_buffer.reset();
  m.sound_ended = false;
  m.decoder.reset();
  m.picture.clear();
  m.has_picture = false;
  m.pictures_ended = false;
}

}  // namespace velm
