// velm-pack music: makes and checks the music of a game. Encodes WAV or Ogg
// Vorbis into ZUVO tracks, decodes tracks back to WAV as the player would
// play them, shows track headers, and packs a folder of tracks into the
// music archive.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "archive/archive_format.h"
#include "commands.h"
#include "platform/files.h"
#include "sound/ogg_vorbis.h"
#include "sound/wav.h"
#include "sound/zuvo.h"

namespace velm {
namespace {

// Printed to stdout when help is asked for and to stderr when the command line is wrong.
constexpr char kUsage[] =
    "usage: velm-pack music COMMAND ...\n"
    "\n"
    "  encode IN.wav|IN.ogg OUT [--loop-start FRAMES] [--scale N]\n"
    "      encode 8/16-bit PCM WAV or Ogg Vorbis into a ZUVO track. Sources above\n"
    "      44100 Hz are resampled to 44100 Hz. The loop start (in sample frames of\n"
    "      the source) defaults to the Ogg file's LOOPSTART tag, else 0. The scale\n"
    "      (1-255) is chosen for the least error unless given.\n"
    "  decode IN OUT.wav [--loops N]\n"
    "      decode a ZUVO track to WAV as the player plays it: one pass through the\n"
    "      data, then N more passes from the loop start (default 0).\n"
    "  inspect FILE\n"
    "      show the header of a ZUVO track, or of every track of a music archive.\n"
    "  SRC_DIR OUT.vlm\n"
    "      pack a music archive: every .wav, .ogg or .zuvo file of SRC_DIR whose\n"
    "      name holds a track number (\"01.ogg\", \"BGM12.wav\", \"M03.zuvo\") becomes\n"
    "      the entry M01, M12, M03 ...\n";

// Prints the message with the subcommand's prefix and returns 1, so that callers can write return
// fail(...) on one line.
int fail(const std::string& message) {
  std::fprintf(stderr, "velm-pack music: %s\n", message.c_str());
  return 1;
}

// Accepts only a base-10 integer in [lo, hi] that fills the whole text: "12x", "" and out-of-range
// values are refused, and out is left untouched on refusal. strtoll skips leading white space and
// takes a sign, so " +5" is accepted.
bool parseNumber(const std::string& text, long long lo, long long hi, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno only on overflow, so it is cleared first; otherwise an errno left by an
  // earlier call would refuse a good number.
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != 0 || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Linear resampling to 44100 Hz for sources the player's buffers cannot hold.
PcmSound resampleTo44100(const PcmSound& in) {
  PcmSound out;
  out.rate = 44100;
  out.channels = in.channels;
  const std::size_t n = in.frames();
  // The output length keeps the source's duration, truncated. For example, 48000 frames at 48000
  // Hz give 44100 frames. With no source frames m is 0, the loop never runs and n - 1 is never
  // used.
  const std::size_t m = static_cast<std::size_t>(static_cast<double>(n) * 44100 / in.rate);
  out.samples.resize(m * in.channels);
  for (std::size_t i = 0; i < m; ++i) {
    // Maps output frame i back to a fractional source position. For example, at 48000 Hz i = 1
    // gives pos of about 1.088, so a = 1, b = 2 and t is about 0.088. Both indices are clamped to
    // the last frame, so the final frames repeat it instead of reading past the end.
    const double pos = static_cast<double>(i) * in.rate / 44100;
    const std::size_t a = std::min(static_cast<std::size_t>(pos), n - 1);
    const std::size_t b = std::min(a + 1, n - 1);
    const double t = pos - static_cast<double>(a);
    for (int c = 0; c < in.channels; ++c) {
      const double v =
          in.samples[a * in.channels + c] * (1 - t) + in.samples[b * in.channels + c] * t;
      // A weighted mean of two 16-bit samples stays within 16-bit range, so rounding and narrowing
      // cannot wrap.
      out.samples[i * in.channels + c] = static_cast<std::int16_t>(std::lround(v));
    }
  }
  // A negative tag means the source has none; only a real tag is scaled by the same rate ratio as
  // the frames.
  if (in.tagged_loop_start >= 0) {
    out.tagged_loop_start =
        static_cast<std::int64_t>(static_cast<double>(in.tagged_loop_start) * 44100 / in.rate);
  }
  return out;
}

// Reads a WAV or Ogg Vorbis source, resampled to the player's range.
std::optional<PcmSound> readSource(const std::string& path, std::string& error) {
  std::optional<Bytes> bytes = readFile(path);
  if (!bytes) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  std::optional<PcmSound> pcm;
  // Only the Ogg magic decides the decoder: any other file is handed to the WAV parser, which
  // reports its own error for unknown data.
  if (bytes->size() >= 4 && std::memcmp(bytes->data(), "OggS", 4) == 0) {
    pcm = decodeOggVorbis(*bytes, &error);
  } else {
    pcm = parseWav(*bytes, &error);
  }
  if (!pcm) {
    error = path + ": " + error;
    return std::nullopt;
  }
  // Only rates above the player's maximum are resampled, and always to 44100 Hz. Lower rates pass
  // through unchanged.
  if (pcm->rate > static_cast<int>(kZuvoMaxRate)) {
    std::fprintf(stderr, "velm-pack music: %s: resampling %d Hz to 44100 Hz\n", path.c_str(),
                 pcm->rate);
    pcm = resampleTo44100(*pcm);
  }
  return pcm;
}

// Chooses the loop start in this order: an explicit frame from the caller, then the source's tag
// if it lies inside the frames, else the options' default. A scale of 0 is what callers pass when
// no --scale was given.
std::optional<ZuvoEncodeResult> encodeSource(const std::string& path, std::optional<long long> loop,
                                             int scale, std::string& error) {
  std::optional<PcmSound> pcm = readSource(path, error);
  if (!pcm) return std::nullopt;
  ZuvoEncodeOptions opt;
  opt.scale = scale;
  if (loop) {
    opt.loop_start_frame = static_cast<std::uint64_t>(*loop);
  } else if (pcm->tagged_loop_start >= 0 &&
             static_cast<std::uint64_t>(pcm->tagged_loop_start) < pcm->frames()) {
    opt.loop_start_frame = static_cast<std::uint64_t>(pcm->tagged_loop_start);
  }
  std::optional<ZuvoEncodeResult> r =
      encodeZuvo(pcm->samples.data(), pcm->frames(), pcm->channels,
                 static_cast<std::uint32_t>(pcm->rate), opt, &error);
  if (!r) error = path + ": " + error;
  return r;
}

void printHeader(const std::string& label, const std::uint8_t* data, std::size_t size) {
  std::string error;
  std::optional<ZuvoHeader> h = parseZuvoHeader(data, size, &error);
  if (!h) {
    std::printf("%s: damaged: %s\n", label.c_str(), error.c_str());
    return;
  }
  // The coded bytes actually present after the header, compared below with what the header claims.
  const std::uint64_t present = size - kZuvoHeaderSize;
  // Duration from the header's length. For example, 88200 bytes in 2 channels at 44100 Hz print
  // 1.00 s.
  const double seconds = static_cast<double>(h->data_length) / h->channels / h->rate;
  std::printf(
      "%s: %u Hz, %u channel%s, scale %u, %u coded bytes (%.2f s), loop start %u "
      "(frame %u), loop predictors %d %d\n",
      label.c_str(), h->rate, h->channels, h->channels == 1 ? "" : "s", h->scale, h->data_length,
      seconds, h->loop_start, h->loop_start / h->channels, h->loop_predictors[0],
      h->loop_predictors[1]);
  if (h->data_length > present) {
    std::printf("  warning: %llu coded bytes are missing from the file\n",
                static_cast<unsigned long long>(h->data_length - present));
  }
  if (h->loop_start >= h->data_length && h->data_length > 0) {
    std::printf("  warning: the loop start lies past the data; the player loops from 0\n");
  }
  if (h->wave.channels != h->channels || h->wave.samples_per_second != h->rate) {
    std::printf("  warning: the wave format (%u Hz, %u channels) disagrees with the header\n",
                h->wave.samples_per_second, h->wave.channels);
  }
}

// A flag with no value after it falls through as a file name, so the two-file check below catches
// it as a usage error. The loop start may be 0 to 2^40 and the scale 1 to 255; scale 0 means not
// given.
int encodeCommand(const Args& args) {
  std::vector<std::string> files;
  std::optional<long long> loop;
  int scale = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    long long v = 0;
    if (args[i] == "--loop-start" && i + 1 < args.size()) {
      if (!parseNumber(args[++i], 0, 1ll << 40, v))
        return fail("--loop-start takes a frame number");
      loop = v;
    } else if (args[i] == "--scale" && i + 1 < args.size()) {
      if (!parseNumber(args[++i], 1, 255, v)) return fail("--scale takes 1-255");
      scale = static_cast<int>(v);
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) return fail("encode takes IN and OUT (velm-pack music --help)");
  std::string error;
  std::optional<ZuvoEncodeResult> r = encodeSource(files[0], loop, scale, error);
  if (!r) return fail(error);
  // A true result from writeFileAtomic means the write failed, as every caller in these files
  // treats it.
  if (writeFileAtomic(files[1], r->track)) return fail("cannot write " + files[1]);
  std::printf("%s: scale %d, signal-to-noise %.1f dB\n", files[1].c_str(), r->scale, r->snr_db);
  return 0;
}

// --loops is limited to 0-100 passes after the first, so the int cast below cannot overflow.
int decodeCommand(const Args& args) {
  std::vector<std::string> files;
  long long loops = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--loops" && i + 1 < args.size()) {
      if (!parseNumber(args[++i], 0, 100, loops)) return fail("--loops takes 0-100");
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) return fail("decode takes IN and OUT.wav (velm-pack music --help)");
  std::optional<Bytes> track = readFile(files[0]);
  if (!track) return fail("cannot read " + files[0]);
  std::string error;
  std::optional<ZuvoPcm> pcm = decodeZuvoTrack(*track, static_cast<int>(loops), &error);
  if (!pcm) return fail(files[0] + ": " + error);
  if (writeWav(files[1], pcm->samples, static_cast<int>(pcm->rate), pcm->channels)) {
    return fail("cannot write " + files[1]);
  }
  return 0;
}

int inspectCommand(const Args& args) {
  if (args.size() != 1) return fail("inspect takes one FILE");
  std::optional<Bytes> file = readFile(args[0]);
  if (!file) return fail("cannot read " + args[0]);
  // A file that starts with the ZUVO magic is a single track. Anything else is tried as a music
  // archive, whose parser problems are printed before the entries.
  if (file->size() >= 4 && std::memcmp(file->data(), "ZUVO", 4) == 0) {
    printHeader(args[0], file->data(), file->size());
    return 0;
  }
  std::vector<std::string> reports;
  ArchiveDirectory dir =
      parseArchiveDirectory(ArchiveKind::kMusic, *file, file->size(), args[0], reports);
  for (const std::string& r : reports) std::fprintf(stderr, "%s\n", r.c_str());
  if (dir.entries.empty())
    return fail(args[0] + ": neither a ZUVO track nor a music archive with entries");
  for (const ArchiveEntry& e : dir.entries) {
    const std::span<const std::uint8_t> data = archiveEntryData(*file, e);
    printHeader(e.name, data.data(), data.size());
  }
  return 0;
}

// The track number a source file's name holds: its first run of digits.
std::optional<int> trackNumber(const std::string& stem) {
  std::size_t i = 0;
  while (i < stem.size() && !std::isdigit(static_cast<unsigned char>(stem[i]))) ++i;
  std::size_t j = i;
  while (j < stem.size() && std::isdigit(static_cast<unsigned char>(stem[j]))) ++j;
  long long n = 0;
  if (i == j || j != stem.size() || !parseNumber(stem.substr(i, j - i), 1, 99, n))
    return std::nullopt;
  return static_cast<int>(n);
}

// Collects sources in a map keyed by track number, so the archive entries come out in ascending
// order whatever order the folder lists them in. Two files with the same number, for example
// "01.ogg" and "M1.wav", stop the whole pack before anything is encoded.
int packCommand(const std::string& src, const std::string& out) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::map<int, fs::path> sources;
  for (const fs::directory_entry& e : fs::directory_iterator(src, ec)) {
    if (!e.is_regular_file()) continue;
    std::string ext = e.path().extension().string();
    // The extension is lowered for the filter, so ".OGG" and ".Wav" are accepted.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (ext != ".wav" && ext != ".ogg" && ext != ".zuvo") continue;
    const std::optional<int> n = trackNumber(e.path().stem().string());
    if (!n) {
      std::fprintf(stderr, "velm-pack music: skipping %s (no track number 1-99 in its name)\n",
                   e.path().string().c_str());
      continue;
    }
    if (sources.count(*n)) {
      return fail("track " + std::to_string(*n) + " is given twice: " + sources[*n].string() +
                  " and " + e.path().string());
    }
    sources[*n] = e.path();
  }
  // The iterator reports its failure through ec, which is checked only after the loop has ended.
  if (ec) return fail("cannot read folder " + src);
  if (sources.empty()) return fail("no tracks in " + src);
  std::vector<ArchiveInput> inputs;
  for (const auto& [n, path] : sources) {
    char name[8];
    // Track 7 becomes "M07"; numbers 1-99 always fit the 8-byte buffer.
    std::snprintf(name, sizeof name, "M%02d", n);
    std::string error;
    ArchiveInput in;
    in.name = name;
    if (path.extension() == ".zuvo" || path.extension() == ".ZUVO") {
      std::optional<Bytes> b = readFile(path.string());
      // Finished tracks are copied as they are after their header parses; they are not re-encoded.
      if (!b || !parseZuvoHeader(b->data(), b->size(), &error)) {
        return fail(path.string() + ": " + (b ? error : "cannot read"));
      }
      in.data = std::move(*b);
    } else {
      // Sources are encoded with their tagged loop start and an automatically chosen scale, since
      // the pack command takes no options.
      std::optional<ZuvoEncodeResult> r = encodeSource(path.string(), std::nullopt, 0, error);
      if (!r) return fail(error);
      std::printf("%s <- %s: scale %d, signal-to-noise %.1f dB\n", name, path.string().c_str(),
                  r->scale, r->snr_db);
      in.data = std::move(r->track);
    }
    inputs.push_back(std::move(in));
  }
  std::string error;
  std::optional<Bytes> archive = buildArchive(ArchiveKind::kMusic, inputs, error, 'M');
  if (!archive) return fail(error);
  if (writeFileAtomic(out, *archive)) return fail("cannot write " + out);
  return 0;
}

}  // namespace

// With no arguments, prints usage to stderr and returns 2. Help goes to stdout and returns 0. The
// named subcommands are checked before the folder form, so a folder called "encode" is treated as
// the subcommand. Anything else prints usage and returns 2.
int musicCommand(const Args& args) {
  if (args.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string& cmd = args[0];
  const Args rest(args.begin() + 1, args.end());
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (cmd == "encode") return encodeCommand(rest);
  if (cmd == "decode") return decodeCommand(rest);
  if (cmd == "inspect") return inspectCommand(rest);
  if (args.size() == 2 && std::filesystem::is_directory(args[0]))
    return packCommand(args[0], args[1]);
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace velm
