// Painting of the menu strip and its open list into 32-bit B,G,R,A pictures,
// in the colours of a native light-themed menu bar.
#pragma once

#include "platform/platform.h"
#include "platform/sdl/menu_font.h"
#include "platform/sdl/menu_strip.h"

namespace velm {

// Paints the strip into `out`, which is resized to width × MenuStrip::kHeight.
void paintMenuStrip(const MenuStrip& menu, MenuFont& font, int width, FrameBuffer& out);

// Paints the open list into `out`, resized to the list's size; false (and
// `out` left empty) when no list is open.
bool paintMenuList(const MenuStrip& menu, MenuFont& font, FrameBuffer& out);

}  // namespace velm
