// The picture as the real X window shows it, read back from the X server,
// with the renderer VELM_RENDERER names (gpu: SDL's accelerated renderer,
// on a machine without a GPU Mesa's software OpenGL; software: the
// window's own surface; default auto): at whole factors every picture pixel
// is a square of exactly its colour, and a scaled picture redrawn in part
// (only its changed rows) shows exactly the pixels of a full redraw.
// gtest before the X11 headers, whose macros (None, Bool) clash with it.
#include <gtest/gtest.h>
// clang-format off
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_platform.h"

namespace velm {
namespace {

RendererChoice rendererFromEnvironment() {
  RendererChoice choice = RendererChoice::Auto;
  if (const char* v = SDL_getenv("VELM_RENDERER")) parseRendererChoice(v, choice);
  return choice;
}

SDL_Window* findWindow() {
  for (Uint32 id = 1; id < 64; ++id) {
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  }
  return nullptr;
}

// The window's pixels as the X server holds them, 0xRRGGBB a pixel.
std::vector<std::uint32_t> screenPixels(SDL_Window* window, int& w, int& h) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  std::vector<std::uint32_t> out;
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return out;
  XSync(info.info.x11.display, False);
  XWindowAttributes a{};
  XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a);
  w = a.width;
  h = a.height;
  XImage* image =
      XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, w, h, AllPlanes, ZPixmap);
  if (image == nullptr) return out;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) out.push_back(XGetPixel(image, x, y) & 0xFFFFFFu);
  }
  XDestroyImage(image);
  return out;
}

// Rows y0..y1 of the back buffer get a pattern that differs from row to
// row and column to column, so any stale or shifted pixel shows.
void paint(FrameBuffer& back, int y0, int y1, int seed) {
  for (int y = y0; y < y1; ++y) {
    for (int x = 0; x < back.width; ++x) {
      std::uint8_t* px = &back.pixels[(static_cast<std::size_t>(y) * back.width + x) * 4];
      px[0] = static_cast<std::uint8_t>(x * 7 + y * 3 + seed);
      px[1] = static_cast<std::uint8_t>((x ^ y) * 5 + seed * 3);
      px[2] = static_cast<std::uint8_t>(((x / 3 + y / 2) % 2) * 255);
      px[3] = 255;
    }
  }
  back.changed_top = std::min(back.changed_top, y0);
  back.changed_bottom = std::max(back.changed_bottom, y1);
}

TEST(ScaledCanvas, ChangedRowsRedrawnShowWhatAFullRedrawShows) {
  ASSERT_NE(SDL_getenv("DISPLAY"), nullptr) << "needs an X server";
  std::string error;
  std::unique_ptr<Platform> platform = createSdlPlatform(error, rendererFromEnvironment());
  ASSERT_NE(platform, nullptr) << error;
  ASSERT_FALSE(platform->openWindow({120, 90}));
  SDL_Window* window = findWindow();
  ASSERT_NE(window, nullptr);
  FrameBuffer& back = platform->backBuffer();
  // Whole, "sharp bilinear" and reduced scales; changes at the top, inside
  // and at the bottom of the picture.
  struct Case {
    double scale;
    int y0, y1;
  };
  for (const Case c : {Case{1.5, 40, 44}, Case{2.0, 0, 3}, Case{2.5, 87, 90}, Case{0.75, 10, 30},
                       Case{3.0, 45, 46}}) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", rows " << c.y0 << "-" << c.y1);
    platform->setWindowScale(c.scale);
    paint(back, 0, back.height, 0);
    back.allRowsChanged();
    // The resize reaches the window after a few event rounds.
    for (int i = 0; i < 30; ++i) {
      ASSERT_EQ(platform->processMessages(), 0);
      platform->presentFrame();
      SDL_Delay(10);
    }
    back.changed_top = 1 << 30;
    back.changed_bottom = 0;
    paint(back, c.y0, c.y1, 101);
    platform->presentFrame();
    int w = 0, h = 0;
    const std::vector<std::uint32_t> partial = screenPixels(window, w, h);
    ASSERT_FALSE(partial.empty());
    ASSERT_GT(w, 120 * c.scale * 0.9);
    platform->setPresentChangesOnly(false);  // every pixel drawn anew
    back.allRowsChanged();
    platform->presentFrame();
    int w2 = 0, h2 = 0;
    const std::vector<std::uint32_t> full = screenPixels(window, w2, h2);
    platform->setPresentChangesOnly(true);
    ASSERT_EQ(w2, w);
    ASSERT_EQ(h2, h);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < full.size(); ++i) differing += partial[i] != full[i];
    EXPECT_EQ(differing, 0u);
  }
  platform->closeWindow();
}

TEST(ScaledCanvas, WholeFactorsShowEachPicturePixelAsASquareOfItsColour) {
  ASSERT_NE(SDL_getenv("DISPLAY"), nullptr) << "needs an X server";
  std::string error;
  std::unique_ptr<Platform> platform = createSdlPlatform(error, rendererFromEnvironment());
  ASSERT_NE(platform, nullptr) << error;
  constexpr int kW = 120, kH = 90, kStrip = 20;
  ASSERT_FALSE(platform->openWindow({kW, kH}));
  SDL_Window* window = findWindow();
  ASSERT_NE(window, nullptr);
  FrameBuffer& back = platform->backBuffer();
  for (const int k : {1, 2, 3}) {
    SCOPED_TRACE(testing::Message() << "scale " << k);
    platform->setWindowScale(k);
    paint(back, 0, kH, 17 * k);
    back.allRowsChanged();
    int w = 0, h = 0;
    std::vector<std::uint32_t> shown;
    // The resize reaches the window after a few event rounds.
    for (int i = 0; i < 200 && !(w == kW * k && h == kH * k + kStrip); ++i) {
      ASSERT_EQ(platform->processMessages(), 0);
      platform->presentFrame();
      SDL_Delay(10);
      shown = screenPixels(window, w, h);
    }
    ASSERT_EQ(w, kW * k);
    ASSERT_EQ(h, kH * k + kStrip);
    // Changed rows shown after the full picture, as in play.
    paint(back, 30, 33, 55);
    back.changed_top = 30;
    back.changed_bottom = 33;
    platform->presentFrame();
    shown = screenPixels(window, w, h);
    std::size_t differing = 0;
    for (int y = 0; y < kH * k; ++y) {
      for (int x = 0; x < kW * k; ++x) {
        const std::uint8_t* px = &back.pixels[(static_cast<std::size_t>(y / k) * kW + x / k) * 4];
        const std::uint32_t want = px[2] << 16 | px[1] << 8 | px[0];
        differing += shown[static_cast<std::size_t>(y + kStrip) * w + x] != want;
      }
    }
    EXPECT_EQ(differing, 0u);
  }
  platform->closeWindow();
}

}  // namespace
}  // namespace velm
