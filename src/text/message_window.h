// The message window, the choice plates and the click maps on the running
// engine. The entry points the frame loop, the interpreter and the input
// routing call (pageBreak, textFrame, quickAction, showChoices, ...) are
// declared in engine/entry_points.h; this header adds the operations of the
// text module that the composition and the other screens use.
//
// Drawing order inside one composed frame (positions relative to the
// picture's top-left corner; `target` is a view of the picture area):
//
//   story and choice views, scene stack step "message window":
//     WindowAlphas a = stepWindowFade(e);      once a frame, also advances fades
//     drawMessageWindowBack(e, target, a);     window picture (w), text (t)
//     ... the face layer, at opacity a.text ...
//     drawMessageWindowFront(e, target, a);    name plate and name, quick buttons
//     ... sceneHook ...
//     drawClickWaitIcon(e, target);            at 255; advances its animation
//     ... objects of plane 2 ...
//     drawChoices(e, target);                  choice view (scene_state 2) only
//   click-map view (scene_state 3), instead of the scene stack:
//     drawClickMapBase(e, target); objects of plane 1;
//     drawClickMapAreas(e, target); objects of plane 2
//   panic picture (overlay_mode 7), instead of everything:
//     drawPanicPicture(e, target)
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "graphics/image.h"
#include "text/text_state.h"

namespace velm {

struct Engine;

// Selects the layout set (B when the configuration's window style is 1),
// applies the derive switch, makes the text and name images and replaces a
// missing or ill-sized window picture or name plate by a plate built from
// "win_parts".
void layoutWindow(Engine& e);
// Window style of the script (S990): the window picture becomes "sys_tw2"
// (non-zero) or "sys_tw" (0).
void setWindowStyle(Engine& e, int style);
// Typing speed from the settings (G58, or G61 with the speed switch).
void recomputeTypingSpeed(Engine& e);

// The window's alphas for this frame; advances the opening and closing fades
// (a finished fade sets S14 and ends its request). Call once a frame.
WindowAlphas stepWindowFade(Engine& e);
void drawMessageWindowBack(Engine& e, PixelView target, const WindowAlphas& alphas);
void drawMessageWindowFront(Engine& e, PixelView target, const WindowAlphas& alphas);
// Draws the click-wait icon while the story waits for a click and advances
// its animation. Call once a frame.
void drawClickWaitIcon(Engine& e, PixelView target);

void drawChoices(Engine& e, PixelView target);
void drawClickMapBase(Engine& e, PixelView target);
// Lit areas and the fading highlights; advances the fades. Once a frame.
void drawClickMapAreas(Engine& e, PixelView target);
void drawPanicPicture(Engine& e, PixelView target);

// The face layer tells the window about the face: its width indents the text
// and narrows the rows (from layout set A). A width of 0 or less leaves the
// indent at 0 and the row width as it is.
void setFaceIndent(Engine& e, int face_width);

// The map picture a closed click map left as the background, once.
std::optional<Image> takeClickMapBackground(Engine& e);

// Draws `src` (its rectangle sx, sy, w, h) at (x, y) of the target at the
// opacity, with or without the source's alpha, clipped to both.
void drawPicturePart(PixelView target, int x, int y, const Image& src, int sx, int sy, int w, int h,
                     int opacity, bool transparent);
void drawPicture(PixelView target, int x, int y, const Image& src, int opacity, bool transparent);
void drawViewPart(PixelView target, int x, int y, ConstPixelView src, int sx, int sy, int w, int h,
                  int opacity, bool transparent);
void drawViewPart(PixelView target, int x, int y, ConstPixelView src, int opacity,
                  bool transparent);

// A BMP file (uncompressed 8, 24 or 32 bits a pixel, bottom-up or top-down)
// as an opaque 32-bit image; nullopt for anything else or damaged data.
std::optional<Image> decodeBmp(const std::uint8_t* data, std::size_t size);

// True when the image holds a picture (not empty and well formed).
bool hasPicture(const Image& image);

}  // namespace velm
