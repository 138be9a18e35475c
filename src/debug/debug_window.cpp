// The debug window itself is not built; starting it builds the small glyph
// cache that the service screens label their controls with.
#include "debug/debug_window.h"

#include "debug/small_text.h"
#include "engine/engine.h"
#include "engine/system_texts.h"

namespace velm {

// The gothic face at 12 points, which is 12 pixels on a 96-dpi display.
// Note: the display's own dots per inch are not asked for here yet.
void initDebugWindow(Engine& e) { buildSmallGlyphs(e.small_glyphs, kFontGothic, 12); }
void debugScriptChanged(Engine&) {}

}  // namespace velm
