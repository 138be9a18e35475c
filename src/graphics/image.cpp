/*
 * Keeps in-memory images in tables reached by integer handles, and builds the pixel views that
 * drawing uses. A handle packs the entry's table position in its low 16 bits and the entry's
 * generation above them. Releasing an entry bumps its generation and queues the position for
 * reuse, so findImage refuses any handle made before the release. Each entry also carries a serial
 * from the table's counter, renewed on add and on imageChanged, which callers compare to tell
 * whether a picture changed. Sizes are checked before anything is allocated.
 */
#include "graphics/image.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace velm {

namespace {

constexpr int kGenerationShift = 16;
constexpr int kPositionMask = 0xFFFF;
// With generations at most 0x7FFF and positions at most 0xFFFF, the largest handle is 0x7FFFFFFF,
// so no handle is negative and none equals -1.
constexpr std::uint16_t kMaxGeneration = 0x7FFF;  // keeps every handle positive

// Position 3 at generation 2 gives 0x20003 (131075); since generations start at 1, every handle is
// at least 0x10000.
int handleOf(int position, std::uint16_t generation) {
  return (static_cast<int>(generation) << kGenerationShift) | position;
}

}  // namespace

int bytesPerPixel(PixelFormat format) { return format == PixelFormat::kGrey8 ? 1 : 4; }

bool validImageSize(int width, int height) {
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) return false;
  // The product is taken in 64 bits because 16384 × 16384 would overflow int; 16384 × 1024
  // (exactly 4096²) passes, 16384 × 1025 does not.
  return static_cast<std::int64_t>(width) * height <= kMaxImagePixels;
}

std::optional<Image> makeImage(int width, int height, PixelFormat format) {
  if (!validImageSize(width, height)) return std::nullopt;
  Image image;
  image.width = width;
  image.height = height;
  image.format = format;
  image.pixels.assign(static_cast<std::size_t>(width) * height * bytesPerPixel(format), 0);
  return image;
}

bool wellFormed(const Image& image) {
  if (!validImageSize(image.width, image.height)) return false;
  return image.pixels.size() ==
         static_cast<std::size_t>(image.width) * image.height * bytesPerPixel(image.format);
}

std::uint32_t pixelAt(const Image& image, int x, int y) {
  if (image.format != PixelFormat::kBgra32 || !wellFormed(image)) return 0;
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return 0;
  std::uint32_t value;
  // Rows are packed, so (x, y) is at byte (y·width + x)·4, e.g. (2, 3) in a 10-wide image at byte
  // 128; memcpy reads it without an unaligned load.
  std::memcpy(&value, image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4, 4);
  return value;
}

PixelView viewOf(Image& image) {
  if (image.format != PixelFormat::kBgra32 || !wellFormed(image)) return {};
  return {image.pixels.data(), image.width, image.height,
          static_cast<std::ptrdiff_t>(image.width) * 4};
}

ConstPixelView viewOf(const Image& image) {
  if (image.format != PixelFormat::kBgra32 || !wellFormed(image)) return {};
  return {image.pixels.data(), image.width, image.height,
          static_cast<std::ptrdiff_t>(image.width) * 4};
}

PixelView viewOf(FrameBuffer& frame) {
  // Unlike an image, a frame buffer may hold more bytes than its size needs; only too few is
  // refused.
  if (!validImageSize(frame.width, frame.height) ||
      frame.pixels.size() < static_cast<std::size_t>(frame.width) * frame.height * 4) {
    return {};
  }
  return {frame.pixels.data(), frame.width, frame.height,
          static_cast<std::ptrdiff_t>(frame.width) * 4};
}

ConstPixelView viewOf(const FrameBuffer& frame) {
  if (!validImageSize(frame.width, frame.height) ||
      frame.pixels.size() < static_cast<std::size_t>(frame.width) * frame.height * 4) {
    return {};
  }
  return {frame.pixels.data(), frame.width, frame.height,
          static_cast<std::ptrdiff_t>(frame.width) * 4};
}

ConstPixelView constView(PixelView view) {
  return {view.data, view.width, view.height, view.stride};
}

int addImage(ImageTable& table, Image image) {
  if (!wellFormed(image)) return -1;
  int position;
  // Freed positions are reused last-freed first, before the table grows; the cap keeps every
  // position within the 16 bits a handle gives it.
  if (!table.free_positions.empty()) {
    position = table.free_positions.back();
    table.free_positions.pop_back();
  } else {
    if (static_cast<int>(table.entries.size()) >= kMaxImagesPerTable) return -1;
    position = static_cast<int>(table.entries.size());
    table.entries.emplace_back();
  }
  ImageTable::Entry& entry = table.entries[static_cast<std::size_t>(position)];
  entry.image = std::move(image);
  entry.used = true;
  // A reused position gets a fresh serial, so it never matches a serial taken from its earlier
  // image.
  entry.serial = table.next_serial++;
  return handleOf(position, entry.generation);
}

std::uint64_t imageSerial(const ImageTable& table, int handle) {
  if (findImage(table, handle) == nullptr) return 0;
  return table.entries[static_cast<std::size_t>(handle & kPositionMask)].serial;
}

void imageChanged(ImageTable& table, int handle) {
  if (findImage(table, handle) == nullptr) return;
  table.entries[static_cast<std::size_t>(handle & kPositionMask)].serial = table.next_serial++;
}

int newImage(ImageTable& table, int width, int height, PixelFormat format) {
  std::optional<Image> image = makeImage(width, height, format);
  if (!image) return -1;
  return addImage(table, std::move(*image));
}

Image* findImage(ImageTable& table, int handle) {
  if (handle < 0) return nullptr;
  const int position = handle & kPositionMask;
  const int generation = handle >> kGenerationShift;
  if (position >= static_cast<int>(table.entries.size())) return nullptr;
  ImageTable::Entry& entry = table.entries[static_cast<std::size_t>(position)];
  // A position reused since the handle was made carries a newer generation, so the stale handle
  // fails here.
  if (!entry.used || entry.generation != generation) return nullptr;
  return &entry.image;
}

const Image* findImage(const ImageTable& table, int handle) {
  return findImage(const_cast<ImageTable&>(table), handle);
}

namespace {

void retire(ImageTable& table, int position) {
  ImageTable::Entry& entry = table.entries[static_cast<std::size_t>(position)];
  entry.image = Image{};
  entry.used = false;
  // Wraps from 0x7FFF back to 1, never 0, keeping generations within the handle's 15 bits.
  entry.generation = entry.generation >= kMaxGeneration ? 1 : entry.generation + 1;
  table.free_positions.push_back(position);
}

}  // namespace

bool releaseImage(ImageTable& table, int handle) {
  // True means the handle named no live image and nothing was released; false means the entry was
  // retired.
  if (findImage(table, handle) == nullptr) return true;
  retire(table, handle & kPositionMask);
  return false;
}

void releaseAllImages(ImageTable& table) {
  for (int i = 0; i < static_cast<int>(table.entries.size()); ++i) {
    if (table.entries[static_cast<std::size_t>(i)].used) retire(table, i);
  }
}

int liveImageCount(const ImageTable& table) {
  int n = 0;
  for (const auto& entry : table.entries) n += entry.used ? 1 : 0;
  return n;
}

}  // namespace velm
