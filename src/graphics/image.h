// Images and image handles.
//
// An in-memory image is a CPU-side picture: 32 bits a pixel (bytes blue,
// green, red, alpha; rows back to back) or 8 bits a pixel (grey levels, used
// for transition masks). A drawable image is the same kind of picture held by
// the drawing layer (graphics/canvas.h). Both are reached through integer
// handles; -1 means none everywhere.
//
// Handles carry a generation number, so a handle whose image has been
// released stays invalid even after its table position is reused: a stale
// handle is refused instead of reaching someone else's picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "graphics/damage_rects.h"
#include "platform/platform.h"

namespace velm {

enum class PixelFormat : std::uint8_t {
  kBgra32,  // blue, green, red, alpha
  kGrey8,   // one grey level a pixel; the palette entry i is the grey (i, i, i)
};

// Largest image the engine makes: each side at most kMaxImageSide and at most
// kMaxImagePixels pixels in all (64 MiB at 32 bits). Anything larger is bad
// input, refused without allocating.
inline constexpr int kMaxImageSide = 16384;
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{4096} * 4096;

struct Image {
  int width = 0;
  int height = 0;
  PixelFormat format = PixelFormat::kBgra32;
  std::vector<std::uint8_t> pixels;  // width * height * bytesPerPixel(format)
};

int bytesPerPixel(PixelFormat format);
// True when width and height are both 1 or more and within the limits above.
bool validImageSize(int width, int height);
// A new image with every byte 0 (transparent black); nullopt for a bad size.
std::optional<Image> makeImage(int width, int height, PixelFormat format = PixelFormat::kBgra32);
// True when the pixel vector holds exactly the bytes the size and format need.
bool wellFormed(const Image& image);

// A 32-bit pixel as one number: 0xAARRGGBB, which little-endian memory holds
// as the bytes B, G, R, A.
constexpr std::uint32_t makePixel(int r, int g, int b, int a) {
  return (static_cast<std::uint32_t>(a & 255) << 24) | (static_cast<std::uint32_t>(r & 255) << 16) |
         (static_cast<std::uint32_t>(g & 255) << 8) | static_cast<std::uint32_t>(b & 255);
}
std::uint32_t pixelAt(const Image& image, int x, int y);  // 0 outside or for grey images

// A window onto 32-bit pixels that drawing operations write to or read from.
// stride is the distance between rows in bytes. An empty view (data null)
// takes no drawing. A view that carries damage rectangles has every drawing
// operation's written rectangle added to them (the composer uses them to
// repaint only what was drawn above its cached layers).
struct ConstPixelView {
  const std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;
};
struct PixelView {
  std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;
  DamageRects* damage = nullptr;
  // When set, drawing writes only inside this box (in the view's
  // coordinates): the composer redraws one changed band of a frame this way.
  const DamageBox* clip = nullptr;
  operator ConstPixelView() const { return {data, width, height, stride}; }
  // Records that the rectangle was written (already clipped to the view).
  void wrote(int x, int y, int w, int h) const {
    if (damage != nullptr) damage->add(x, y, w, h);
  }
};

// Views of a 32-bit image or of the platform's back buffer; empty when the
// image is not a well-formed 32-bit image.
PixelView viewOf(Image& image);
ConstPixelView viewOf(const Image& image);
PixelView viewOf(FrameBuffer& frame);
ConstPixelView viewOf(const FrameBuffer& frame);
ConstPixelView constView(PixelView view);

// A table of images reached by handle.
struct ImageTable {
  struct Entry {
    Image image;
    std::uint16_t generation = 1;
    bool used = false;
    // Unique over the table's life: changes whenever the entry gets other
    // pixels, so equal serials mean equal pictures.
    std::uint64_t serial = 0;
  };
  std::vector<Entry> entries;
  std::vector<int> free_positions;
  std::uint64_t next_serial = 1;
};

// Largest number of images one table holds at the same time.
inline constexpr int kMaxImagesPerTable = 65536;

// Takes the image into the table; its handle, or -1 when the image is not
// well formed or the table is full.
int addImage(ImageTable& table, Image image);
// Makes a cleared image of the size in the table; its handle or -1.
int newImage(ImageTable& table, int width, int height, PixelFormat format = PixelFormat::kBgra32);
// The image of a handle; nullptr for -1, a released or a made-up handle.
Image* findImage(ImageTable& table, int handle);
const Image* findImage(const ImageTable& table, int handle);
// The serial of the image a handle names (ImageTable::Entry), 0 for none.
std::uint64_t imageSerial(const ImageTable& table, int handle);
// Gives the image a new serial: its pixels are being written in place.
void imageChanged(ImageTable& table, int handle);
// Releases one image. True = failed (the handle was not valid).
bool releaseImage(ImageTable& table, int handle);
// Releases every image of the table; all earlier handles become invalid.
void releaseAllImages(ImageTable& table);
int liveImageCount(const ImageTable& table);

}  // namespace velm
