// A whole run of the sound channels as the headless player drives them:
// sound files on disk, a music archive, one frame of 16 ms at a time mixed
// into the capture, written as WAV, read back and measured.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "archive/archive_format.h"
#include "platform/headless/headless_platform.h"
#include "sound/audio_output.h"
#include "sound/ogg_vorbis.h"
#include "sound/sound_channels.h"
#include "sound/wav.h"
#include "sound_test_util.h"

namespace velm {
namespace {

TEST(HeadlessAudio, WrittenWavHoldsVoiceAndMusicAtTheirLevels) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "velm_headless_audio";
  fs::remove_all(dir);
  fs::create_directories(dir / "vl_cv");
  // Voice: one second of a 1 kHz tone at peak 16000, on disk in the voice folder.
  const PcmSound voice = testing::sine(44100, 1, 44100, 1000, 16000);
  ASSERT_FALSE(writeFileAtomic((dir / "vl_cv" / "V001.ogg").string(),
                               *encodeOggVorbis(voice, 0.6f, nullptr)));
  // Music: track M01, a 22050-Hz mono square wave of +-8192 that ZUVO codes
  // exactly (multiples of 512), looping from the start.
  std::vector<std::int16_t> square(22050 * 6);
  for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 50) % 2 ? 8192 : -8192;
  std::optional<ZuvoEncodeResult> track =
      encodeZuvo(square.data(), square.size(), 1, 22050, {}, nullptr);
  ASSERT_TRUE(track);
  std::string error;
  std::vector<ArchiveInput> inputs{{"M01", track->track}};
  const std::string archive = (dir / "vl_bgm.vlm").string();
  ASSERT_FALSE(writeFileAtomic(archive, *buildArchive(ArchiveKind::kMusic, inputs, error)));

  SoundFiles files;
  files.voice_folders = {(dir / "vl_cv").string() + "/", "", ""};
  files.music_archive_present = true;
  files.music_archive_path = archive;
  files.music_track_offset = [&](int n) -> std::optional<std::uint64_t> {
    std::vector<std::string> reports;
    auto d = readArchiveDirectory(ArchiveKind::kMusic, archive, reports);
    if (n != 1 || !d || d->entries.empty()) return std::nullopt;
    return d->entries[0].offset;
  };

  SoundState s;
  SoundSettings g;
  g.music_volume = 255;
  initSound(s, g, {});
  HeadlessPlatform platform;
  platform.captureAudio(true);
  std::vector<std::int16_t> chunk;
  playMusic(s, g, files, 1);
  // 0.0-2.0 s music alone; the voice starts at 2.0 s (frame 125) and lasts 1 s.
  for (int frame = 0; frame < 250; ++frame) {
    if (frame == 125) {
      ASSERT_FALSE(playVoice(s, g, files, "V001"));
    }
    soundFrame(s, g);
    pullAudio(platform.audio(), s.mixer, chunk);
  }
  const std::vector<std::int16_t>& captured = platform.capturedAudio();
  EXPECT_EQ(captured.size(), 4u * 44100 * 2);
  const std::string wav_path = (dir / "out.wav").string();
  ASSERT_FALSE(writeWav(wav_path, captured, kMixRate, kMixChannels));
  std::optional<PcmSound> wav = parseWav(*readFile(wav_path), &error);
  ASSERT_TRUE(wav) << error;
  EXPECT_EQ(wav->rate, 44100);
  EXPECT_EQ(wav->channels, 2);
  EXPECT_EQ(wav->samples, captured);

  // Music at full settings is attenuated by 0.02 dB: RMS ~ 8192 (a square).
  const double music = testing::rmsLeft(wav->samples, 44100 / 2, 44100 * 3 / 2);
  EXPECT_NEAR(music, 8192 * std::pow(10.0, -2 / 2000.0), 60);
  // The loop is seamless and keeps going through the refills: 3.0-4.0 s is
  // the music alone again (after the voice) at the same level.
  const double later = testing::rmsLeft(wav->samples, 44100 * 3 + 2000, 44100 * 4);
  EXPECT_NEAR(later, music, 60);
  // The voice adds 16000 / sqrt(2) RMS (uncorrelated with the square).
  const double both = testing::rmsLeft(wav->samples, 2 * 44100 + 2000, 3 * 44100 - 2000);
  const double voice_rms = std::sqrt(both * both - music * music);
  EXPECT_NEAR(voice_rms, 16000 / std::sqrt(2.0), 400);
}

TEST(WavFile, ReadsWhatItWritesAndRefusesDamage) {
  const std::vector<std::int16_t> samples = {1, -2, 300, -32768, 32767, 0};
  Bytes wav = encodeWav(samples, 22050, 2);
  ASSERT_EQ(wav.size(), 44u + 12);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(wav[22], 2);  // channels
  EXPECT_EQ(wav[24] | wav[25] << 8, 22050);
  std::optional<PcmSound> p = parseWav(wav, nullptr);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->samples, samples);
  EXPECT_EQ(p->rate, 22050);
  // A data chunk longer than the file is cut to whole frames.
  wav.resize(wav.size() - 3);
  p = parseWav(wav, nullptr);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->samples.size(), 4u);
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t value;
  };
  const Case cases[] = {
      {"not RIFF", 0, 'X'}, {"float format", 20, 3}, {"24-bit", 34, 24}, {"6 channels", 22, 6}};
  for (const Case& c : cases) {
    Bytes b = encodeWav(samples, 22050, 2);
    b[c.at] = c.value;
    std::string error;
    EXPECT_FALSE(parseWav(b, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

}  // namespace
}  // namespace velm

namespace velm {
namespace {

TEST(AudioSink, HeadlessFramesAdvanceTheMixerWithoutCapture) {
  MixerState m;
  const int h = mixerPlay(m, testing::constant(44100, 2, 4410, 100), {});
  HeadlessPlatform platform;  // not capturing: the audio is mixed and dropped
  std::vector<std::int16_t> chunk;
  for (int i = 0; i < 6; ++i) pullAudio(platform.audio(), m, chunk);
  EXPECT_TRUE(mixerPlaying(m, h));  // 96 ms of 100
  pullAudio(platform.audio(), m, chunk);
  EXPECT_FALSE(mixerPlaying(m, h));
  EXPECT_EQ(m.frames_mixed, 112u * 44100 / 1000);
  EXPECT_TRUE(platform.capturedAudio().empty());
}

}  // namespace
}  // namespace velm
