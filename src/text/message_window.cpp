// The message window on the engine: its pictures and layout, typing the
// script's text into it, fades, the speaker's name, the quick buttons and
// their actions, the page end with its backlog record, and the panic picture.
#include "text/message_window.h"

#include <algorithm>
#include <cstdio>

#include "core/keymap.h"
#include "core/state_names.h"
#include "core/system_texts.h"
#include "core/system_variables.h"
#include "engine/engine.h"
#include "graphics/catalogue_pictures.h"
#include "graphics/layers.h"
#include "graphics/pixels.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "script/interpreter/interpreter.h"
#include "sound/engine_sound.h"

namespace velm {

namespace {

// Flag F27: the game-hook button may be hovered.
constexpr int kGameHookButtonFlag = 27;
// Looked up in the game directory by resolvePathIgnoringCase, so the case of the name on disk does
// not matter.
constexpr const char* kPanicFile = "PANIC.BMP";
// A panic picture larger than this is not a picture the engine shows.
constexpr std::uint64_t kPanicFileLimit = 256ull << 20;

Image emptyImage() { return Image{}; }

// A picture from the archives by name; an empty image when there is none.
// A picture the configuration asks for (`needed`) is reported when missing.
Image archivePicture(Engine& e, const std::string& name, bool needed = false) {
  // The `needed` flag only picks the loader's reporting mode; the lookup by name is the same
  // either way.
  std::optional<Image> image =
      catalogueLoader(e, needed ? MissingPicture::kSystemReport : MissingPicture::kQuiet)(name);
  // A loader result that has no pixels counts as missing, so callers only ever see either a real
  // picture or an empty one.
  if (!image || !hasPicture(*image)) return emptyImage();
  return std::move(*image);
}

// A plate of the size from "win_parts"; empty for a size no image can have.
Image plateOf(Engine& e, int width, int height) {
  // When buildPlate refuses the size, the result is an empty image, which drawPicture callers
  // receive like any other missing picture.
  std::optional<Image> plate = buildPlate(width, height, viewOf(e.text.window.window_parts));
  return plate ? std::move(*plate) : emptyImage();
}

// Keeps the picture when it has the size, else builds a plate of the size.
void fitOrBuild(Engine& e, Image& picture, int width, int height) {
  // The size must match exactly: an archive picture even one pixel off is dropped and replaced by
  // a plate built from the parts.
  if (hasPicture(picture) && picture.width == width && picture.height == height) return;
  picture = plateOf(e, width, height);
}

Image clearedImage(int width, int height) {
  // An empty image for a size makeImage refuses, so a zero name-text size in the configuration
  // simply gives no name picture.
  std::optional<Image> image = makeImage(width, height);
  return image ? std::move(*image) : emptyImage();
}

void deriveGrid(WindowLayout& set) {
  if (set.charWidth > 0) {
    // One column is kept in reserve. Example: a text area 600 wide with 24-pixel characters gives
    // 600 / 24 - 1 = 24 columns.
    set.lineColumns = static_cast<std::int16_t>(set.textAreaWidth / set.charWidth - 1);
  }
  if (set.lineHeight > 0) {
    // Ten pixels of the height are set aside before dividing. Example: height 130 and line height
    // 30 give (130 - 10) / 30 = 4 rows.
    set.lineRows = static_cast<std::int16_t>((set.textAreaHeight - 10) / set.lineHeight);
  }
}

// Full row width of layout set A: text-area width / character width - 1.
int fullColumnsOfSetA(const MessageWindow& w) {
  // Without a positive character width the division is skipped and the columns of the current
  // layout are kept.
  if (w.set_a.charWidth <= 0) return w.layout.lineColumns;
  return w.set_a.textAreaWidth / w.set_a.charWidth - 1;
}

TextImageView textViewOfImage(Image& image) {
  PixelView v = viewOf(image);
  return TextImageView{v.data, v.width, v.height, v.stride};
}

// The typing context from the engine, and the results back into it.
TypingContext typingContextOf(Engine& e) {
  // Must be paired with applyTypingContext after the typing call, which writes the moved text and
  // typing state back; skipping it would lose the script's current text.
  TypingContext ctx;
  ctx.overlay_mode = e.state.overlay_mode;
  ctx.skip_mode = e.state.skip_mode;
  ctx.auto_mode = e.state.auto_mode;
  ctx.auto_speed = settingValue(e.vars, kSettingAutoSpeed);
  ctx.chars_per_frame = e.text.window.chars_per_frame;
  ctx.line_already_read = e.interp.line_already_read != 0;
  ctx.read_colouring = settingValue(e.vars, kSettingNoReadTint) == 0;
  // The text is moved into the context and the source cleared, since a moved-from string has no
  // specified contents.
  ctx.current_text = std::move(e.interp.current_text);
  e.interp.current_text.clear();
  ctx.auto_countdown = e.state.auto_countdown;
  ctx.window_open = systemVariable(e.vars, kWindowOpen);
  ctx.window_open_request = e.interp.window_open_request;
  ctx.window_fade_style = e.text.window.window_fade_style;
  ctx.name_state = e.interp.name_state;
  // The typing state travels through the page rather than the context, and applyTypingContext
  // copies it back the same way.
  e.text.page.typing_state = e.interp.typing_state;
  return ctx;
}

void applyTypingContext(Engine& e, TypingContext& ctx) {
  e.interp.current_text = std::move(ctx.current_text);
  e.state.auto_countdown = ctx.auto_countdown;
  setSystemVariable(e.vars, kWindowOpen, ctx.window_open);
  e.interp.window_open_request = ctx.window_open_request;
  e.text.window.window_fade_style = ctx.window_fade_style;
  e.interp.name_state = ctx.name_state;
  // The typing code only reports that the kept name ended; the name string itself is cleared here
  // on the engine side.
  if (ctx.kept_name_cleared) e.interp.shown_name.clear();
  e.interp.typing_state = e.text.page.typing_state;
}

// Quick buttons are numbered by the quick action they run.
bool buttonHoverAllowed(Engine& e, int n) {
  // Saving needs save control other than 2 and story play mode; loading needs save control exactly
  // 0.
  const int s0 = systemVariable(e.vars, kSaveControl);
  const int play_mode = systemVariable(e.vars, kPlayMode);
  switch (n) {
    case kActionSkip:
      // Skip can be hovered when the skip setting allows unread text, or when the current line was
      // already read.
      return settingValue(e.vars, kSettingSkipMode) != 0 || e.interp.line_already_read == 1;
    case kActionQuickSave:
    case kActionSaveScreen:
      return s0 != 2 && play_mode == kPlayStory;
    case kActionQuickLoad:
    case kActionLoadScreen:
      return s0 == 0;
    case kActionGameHook:
      return flagBit(e.vars.f, kGameHookButtonFlag);
    default:
      // Every other quick action can always be hovered.
      return true;
  }
}

}  // namespace

// ------------------------------------------------------------ set-up

void recomputeTypingSpeed(Engine& e) {
  // Typing speed is derived from three settings and control 3 of the configuration, so it is
  // recomputed here whenever those may have changed.
  e.text.window.chars_per_frame = charsPerFrame(settingValue(e.vars, kSettingTextSpeed),
                                                configControlEnabled(e.config.controls, 3),
                                                settingValue(e.vars, kSettingTextSpeedSwitch));
}

// A variable reset can change the speed settings, so the derived speed is recomputed with them.
void variablesResetHook(Engine& e) { recomputeTypingSpeed(e); }

void layoutWindow(Engine& e) {
  MessageWindow& w = e.text.window;
  // Both layout sets are copied from the configuration every time, so a grid derived earlier is
  // recomputed from the configured values and never derived twice.
  w.set_a = e.config.window_a;
  w.set_b = e.config.window_b;
  if (e.config.derive_text_grid != 0) {
    deriveGrid(w.set_a);
    deriveGrid(w.set_b);
  }
  w.layout_set = e.config.window_style == 1 ? 1 : 0;
  // Window style 1 selects set B; any other value selects set A.
  w.layout = w.layout_set == 1 ? w.set_b : w.set_a;

  TextLayout& tl = e.text.text_layout;
  tl.char_width = w.layout.charWidth;
  tl.line_height = w.layout.lineHeight;
  tl.line_columns = w.layout.lineColumns;
  tl.indent_option = e.config.bracket_indent != 0;

  PageText& page = e.text.page;
  // The text image is reset first, so a text area of invalid size leaves an image with no pixels
  // instead of a stale one.
  page.text_image = FrameBuffer{};
  if (validImageSize(w.layout.textAreaWidth, w.layout.textAreaHeight)) {
    page.text_image.width = w.layout.textAreaWidth;
    page.text_image.height = w.layout.textAreaHeight;
    page.text_image.pixels.assign(
        static_cast<std::size_t>(page.text_image.width) * page.text_image.height * 4, 0);
  }
  page.text_changed = true;
  // Counts changes to the window's pictures; each step here that replaces a picture is preceded by
  // an increment.
  ++w.pictures_version;
  const NamePlateLayout& np = e.config.name_plate;
  // The name text image is always rebuilt empty, so a name drawn before the relayout must be drawn
  // again by setSpeakerName.
  w.name_text = clearedImage(np.nameTextWidth, np.nameTextHeight);
  fitOrBuild(e, w.window_picture, w.layout.windowWidth, w.layout.windowHeight);
  fitOrBuild(e, w.name_plate, np.namePlateWidth, np.namePlateHeight);
}

void initMessageWindow(Engine& e) {
  MessageWindow& w = e.text.window;
  ++w.pictures_version;
  w.window_picture = archivePicture(e, "sys_tw");
  // Without the window picture the window is built from its parts, which
  // must then be there.
  w.window_parts = archivePicture(e, "win_parts", !hasPicture(w.window_picture));
  w.name_plate = archivePicture(e, "sys_np");
  w.click_wait = archivePicture(e, "sys_clickw", e.config.click_wait.clickWaitCells != 0);
  // Buttons are indexed from 1, matching the quick action numbers, so the button array needs
  // kQuickButtonCount + 1 entries.
  for (int n = 1; n <= kQuickButtonCount; ++n) {
    char name[16];
    QuickButton& b = w.buttons[static_cast<std::size_t>(n)];
    std::snprintf(name, sizeof name, "SYS_QB%02dA", n);
    b.normal = archivePicture(e, name);
    std::snprintf(name, sizeof name, "SYS_QB%02dB", n);
    b.lit = archivePicture(e, name);
    std::snprintf(name, sizeof name, "SYS_QB%02dC", n);
    b.pressed = archivePicture(e, name);
    // A button without a normal picture gets state -1, which the drawing, hit testing and area
    // listing all skip.
    b.state = hasPicture(b.normal) ? 0 : -1;
  }
  w.choice_plate = archivePicture(e, "sys_sel");
  // The fallback choice plate is built from the window parts at 500 by 40 pixels.
  if (!hasPicture(w.choice_plate)) w.choice_plate = plateOf(e, 500, 40);
  w.choice_plate_lit = archivePicture(e, "sys_sel2");
  static constexpr const char* kBacklogParts[8] = {"sys_bl_bar", "sys_bl_cur",   "sys_bl_up1",
                                                   "sys_bl_up2", "sys_bl_down1", "sys_bl_down2",
                                                   "sys_bl_vr1", "sys_bl_vr2"};
  // The loop runs over the size of backlog_parts and indexes the eight names, so that array must
  // hold at most eight entries.
  for (std::size_t i = 0; i < w.backlog_parts.size(); ++i) {
    w.backlog_parts[i] = archivePicture(e, kBacklogParts[i]);
  }
  // Layout comes before pageBreak because pageBreak clears the text image that layoutWindow
  // allocates.
  layoutWindow(e);
  pageBreak(e);
  // A saved nonzero window style is applied after the default picture was loaded, replacing it.
  if (systemVariable(e.vars, kWindowStyle) != 0)
    setWindowStyle(e, systemVariable(e.vars, kWindowStyle));
  recomputeTypingSpeed(e);
}

void setWindowStyle(Engine& e, int style) {
  setSystemVariable(e.vars, kWindowStyle, style);
  // The picture replaces the window picture as it is, without a size check.
  ++e.text.window.pictures_version;
  // Any nonzero style selects the same second picture, so styles above 1 look like style 1.
  e.text.window.window_picture = archivePicture(e, style != 0 ? "sys_tw2" : "sys_tw");
}

void loadTextWindowFrame(Engine& e, int variant) { setWindowStyle(e, variant); }

void renderGlyphCache(Engine& e) {
  FontChoice font;
  font.name = e.font_name;
  font.size = e.font_size;
  font.bold = settingValue(e.vars, kSettingBoldFont) != 0;
  font.dpi = e.platform.dotsPerInchX();
  AtlasBuildOptions options;
  options.cache_dir = defaultAtlasCacheDir();
  AtlasBuildReport report;
  // The message is printed when the call returns true and the debug option is set; the report is
  // filled in but not read here.
  if (renderGlyphCache(e.text.atlas, e.glyph_cell, font, options, &report) && e.options.debug) {
    std::fprintf(stderr, "velm: no font for the message text\n");
  }
}

std::vector<std::string> installedFonts(Engine&) { return installedFonts(); }

std::string substituteNames(Engine& e, const std::string& text) {
  std::array<std::string, 4> names;
  // The four name strings are copied out of the interpreter because the substitution takes its own
  // array.
  for (std::size_t k = 0; k < names.size(); ++k) names[k] = e.interp.name_strings[k];
  return substituteNames(std::string_view(text), names);
}

void setFaceIndent(Engine& e, int face_width) {
  MessageWindow& w = e.text.window;
  w.face_shown = true;
  // A zero or negative face width removes the indent but leaves the column count as it was.
  if (face_width <= 0) {
    e.text.page.indent = 0;
    return;
  }
  e.text.page.indent = face_width;
  // Columns always come from set A, whichever set is active. Example: area 600, face 120,
  // characters 24 wide give (600 - 120) / 24 - 1 = 19 columns.
  if (w.set_a.charWidth > 0) {
    e.text.text_layout.line_columns = (w.set_a.textAreaWidth - face_width) / w.set_a.charWidth - 1;
  }
}

// ------------------------------------------------------------ typing and pages

void textFrame(Engine& e) {
  // A font chosen on the configuration screen comes into use once built.
  adoptRebuiltAtlas(e);
  // The context round trip brackets the typing call, so every result reaches the engine even when
  // typing stopped early.
  TypingContext ctx = typingContextOf(e);
  textFrame(e.text.page, e.text.atlas, e.text.text_layout, ctx);
  applyTypingContext(e, ctx);
}

void finishTyping(Engine& e) {
  // Only typing state 1 has text left to finish; in any other state nothing is touched.
  if (e.interp.typing_state != 1) return;
  TypingContext ctx = typingContextOf(e);
  finishTyping(e.text.page, e.text.atlas, e.text.text_layout, ctx);
  applyTypingContext(e, ctx);
}

void pageBreak(Engine& e) {
  PageText& page = e.text.page;
  // The page image and cursor are reset before recording, so the text lines are the only source of
  // the backlog entry.
  clearTextImage(page);
  page.column = 0;
  page.row = 0;

  // A page without text (the page end at start-up, a menu after a page that
  // was already recorded) leaves no empty entry in the backlog.
  BacklogStore& log = e.text.backlog;
  if (!page.lines.empty()) {
    std::string text;
    for (std::size_t i = 0; i < page.lines.size(); ++i) {
      if (i > 0) text += '\n';
      text += page.lines[i];
    }
    std::string scene = backgroundName(e);
    // The count is clamped to the names stored, so a count out of range can neither read past the
    // list nor go negative.
    const int sprites =
        std::clamp(e.interp.sprite_count, 0, static_cast<int>(e.interp.sprite_names.size()));
    for (int i = 0; i < sprites; ++i) {
      scene += ',';
      scene += e.interp.sprite_names[static_cast<std::size_t>(i)];
    }
    // The three backlog lists grow together, one entry each per page, so the same index names the
    // text, scene and voice of one page.
    log.backlog_text.push_back(std::move(text));
    log.backlog_scene.push_back(std::move(scene));
    log.backlog_voice.push_back(e.interp.speaker_name + "," + e.interp.voice_name);
    // Past kBacklogPages the oldest kBacklogDropped entries of every list are removed together,
    // keeping the lists aligned; min guards a list shorter than the drop count.
    if (log.backlog_text.size() > kBacklogPages) {
      for (auto* list : {&log.backlog_text, &log.backlog_scene, &log.backlog_voice}) {
        list->erase(list->begin(), list->begin() + static_cast<std::ptrdiff_t>(
                                                       std::min(kBacklogDropped, list->size())));
      }
    }
  }
  page.lines.clear();
  // The speaker and voice belong to the page just recorded, so they are cleared for the next one.
  page.read_position = 1;
  e.interp.speaker_name.clear();
  e.interp.voice_name.clear();

  // Without a plate, a name shown on this page is dropped at the page end; with a plate, state 1
  // becomes 2 and the name stays shown.
  if (e.config.name_plate.nameWithoutPlate != 0) {
    if (e.interp.name_state == 1) {
      e.interp.name_state = 0;
      e.interp.shown_name.clear();
    }
  } else if (e.interp.name_state == 1) {
    e.interp.name_state = 2;
  }

  // A face shown on the page is removed, which also restores the full column count.
  if (e.text.window.face_shown) removeFace(e);
}

void removeFace(Engine& e) {
  MessageWindow& w = e.text.window;
  setFace(e, "", 0);
  w.face_shown = false;
  e.text.page.indent = 0;
  // Restores the full row width of set A after a face had narrowed it.
  e.text.text_layout.line_columns = fullColumnsOfSetA(w);
}

void setSpeakerName(Engine& e, const std::string& name, int colour) {
  // An empty name hides the name instead of drawing nothing.
  if (name.empty()) {
    e.interp.name_state = 0;
    e.interp.shown_name.clear();
    return;
  }
  ++e.text.window.pictures_version;
  Image& image = e.text.window.name_text;
  std::fill(image.pixels.begin(), image.pixels.end(), 0);
  // A negative colour selects kNewTextColour; the top byte of any colour is masked off before
  // drawing.
  const std::uint32_t c = colour < 0 ? kNewTextColour : static_cast<std::uint32_t>(colour);
  // The name is drawn with the message text's character width, at the top left of the cleared name
  // image.
  drawString(e.text.atlas, name, textViewOfImage(image), 0, 0, c & 0xFFFFFF,
             e.text.text_layout.char_width);
  e.interp.name_state = 1;
  e.interp.shown_name = name;
}

// ------------------------------------------------------------ fades and drawing

WindowAlphas stepWindowFade(Engine& e) {
  MessageWindow& w = e.text.window;
  // Fade style 2 steps by 20, any other by 50. With 50 an opening shows text alphas 50, 100, 150,
  // 200 and 250, then the window counts as open; with 20 it takes twelve frames ending at 240.
  const int step = w.window_fade_style == 2 ? 20 : 50;
  // The window picture never exceeds the opacity setting, while the text fades over the full
  // range.
  const int cap = std::clamp(settingValue(e.vars, kSettingWindowOpacity), 0, 255);
  int& open = e.interp.window_open_request;
  int& close = e.interp.window_close_request;
  WindowAlphas a;
  if (open > 0) {
    a.text = std::min(step * open, 255);
    a.window = std::min(a.text, cap);
    ++open;
    if (open * step > 255) {
      open = 0;
      setSystemVariable(e.vars, kWindowOpen, 1);
    }
  } else if (close > 0) {
    a.text = std::max(255 - step * close, 0);
    a.window = std::min(a.text, cap);
    ++close;
    if (close * step > 255) {
      close = 0;
      setSystemVariable(e.vars, kWindowOpen, 0);
    }
  } else if (systemVariable(e.vars, kWindowOpen) == 1) {
    a.text = 255;
    a.window = cap;
  }
  // The alphas are kept on the window as well as returned, for drawing later in the same frame.
  w.alphas = a;
  return a;
}

void drawMessageWindowBack(Engine& e, PixelView target, const WindowAlphas& alphas) {
  MessageWindow& w = e.text.window;
  const WindowLayout& l = w.layout;
  // The window picture and the text image use separate alphas, so the text stays opaque under a
  // translucent window.
  drawPicture(target, l.windowX, l.windowY, w.window_picture, alphas.window, true);
  drawViewPart(target, l.windowX + l.textX, l.windowY + l.textY, viewOf(e.text.page.text_image),
               alphas.text, true);
}

void drawMessageWindowFront(Engine& e, PixelView target, const WindowAlphas& alphas) {
  MessageWindow& w = e.text.window;
  const WindowLayout& l = w.layout;
  const NamePlateLayout& np = e.config.name_plate;
  // The name is drawn only while the window counts as open, so it disappears at once when a
  // closing fade starts.
  if (systemVariable(e.vars, kWindowOpen) == 1 && e.interp.name_state != 0) {
    if (np.nameWithoutPlate != 0) {
      drawPicture(target, l.windowX + np.nameTextX, l.windowY + np.nameTextY, w.name_text,
                  alphas.text, true);
    } else {
      drawPicture(target, l.windowX + np.namePlateX, l.windowY + np.namePlateY, w.name_plate,
                  alphas.text, true);
      drawPicture(target, l.windowX + np.namePlateX + np.nameTextX,
                  l.windowY + np.namePlateY + np.nameTextY, w.name_text, alphas.text, true);
    }
  }
  const bool picture_origin = e.config.buttons.button_origin != 0;
  for (int n = 1; n <= kQuickButtonCount; ++n) {
    const QuickButton& b = w.buttons[static_cast<std::size_t>(n)];
    if (b.state < 0) continue;
    // Pressed and lit pictures are optional: a missing one falls back to the lit or normal
    // picture.
    const Image& picture = b.state == 2 && hasPicture(b.pressed) ? b.pressed
                           : b.state == 1 && hasPicture(b.lit)   ? b.lit
                                                                 : b.normal;
    int x = e.config.buttons.buttonX[static_cast<std::size_t>(n)];
    int y = e.config.buttons.buttonY[static_cast<std::size_t>(n)];
    // Button positions are relative to the window unless the configuration places them from the
    // picture origin.
    if (!picture_origin) {
      x += l.windowX;
      y += l.windowY;
    }
    drawPicture(target, x, y, picture, alphas.text, true);
  }
}

namespace {

bool clickWaitShown(const Engine& e) {
  const EngineState& s = e.state;
  // The icon shows only while the story scene waits for a click with no overlay and no skipping.
  if (s.overlay_mode != kOverlayNone || s.scene_state != kSceneStory || s.wait_kind == kWaitNone ||
      s.skip_mode != 0) {
    return false;
  }
  // A zero cell count hides the icon, which also keeps the later divisions by the cell count away
  // from zero.
  return e.config.click_wait.clickWaitCells != 0 && hasPicture(e.text.window.click_wait);
}

}  // namespace

void stepClickWaitIcon(Engine& e) {
  if (!clickWaitShown(e)) return;
  MessageWindow& w = e.text.window;
  const ClickWaitIcon& icon = e.config.click_wait;
  const int cells = icon.clickWaitCells;
  // The cell advances every clickWaitDelay frames. Example: delay 4 and 3 cells show cells 0, 1,
  // 2, 0 changing at frames 4, 8 and 12.
  if (++w.click_wait_frames >= icon.clickWaitDelay) {
    w.click_wait_frames = 0;
    w.click_wait_cell = (w.click_wait_cell + 1) % cells;
  }
  // Brings the cell back in range when the configured cell count became smaller than the current
  // cell.
  if (w.click_wait_cell >= cells) w.click_wait_cell = 0;
}

void drawClickWaitCell(Engine& e, PixelView target) {
  if (!clickWaitShown(e)) return;
  const MessageWindow& w = e.text.window;
  const ClickWaitIcon& icon = e.config.click_wait;
  const int cells = icon.clickWaitCells;
  const int cell = w.click_wait_cell < cells ? w.click_wait_cell : 0;
  // The icon picture is a horizontal strip of equal cells. Example: 96 pixels wide with 3 cells
  // gives 32-pixel cells, and cell 2 is drawn from x = 64.
  const int cell_width = w.click_wait.width / cells;
  drawPicturePart(target, w.layout.windowX + icon.clickWaitX, w.layout.windowY + icon.clickWaitY,
                  w.click_wait, cell_width * cell, 0, cell_width, w.click_wait.height, 255, true);
}

PictureRect clickWaitCellArea(const Engine& e) {
  // An empty rectangle when the icon is hidden, matching the drawing test.
  if (!clickWaitShown(e)) return PictureRect{};
  const MessageWindow& w = e.text.window;
  const ClickWaitIcon& icon = e.config.click_wait;
  return PictureRect{w.layout.windowX + icon.clickWaitX, w.layout.windowY + icon.clickWaitY,
                     w.click_wait.width / icon.clickWaitCells, w.click_wait.height};
}

void drawClickWaitIcon(Engine& e, PixelView target) {
  stepClickWaitIcon(e);
  drawClickWaitCell(e, target);
}

std::vector<PictureRect> windowButtonAreas(const Engine& e) {
  std::vector<PictureRect> areas;
  const EngineState& s = e.state;
  const MessageWindow& w = e.text.window;
  // No buttons are listed over an overlay, with the window closed or outside the story and choice
  // scenes.
  if (s.overlay_mode != kOverlayNone || systemVariable(e.vars, kWindowOpen) == 0) return areas;
  if (s.scene_state != kSceneStory && s.scene_state != kSceneChoice) return areas;
  for (int n = 1; n <= kQuickButtonCount; ++n) {
    const QuickButton& b = w.buttons[static_cast<std::size_t>(n)];
    // Hidden buttons and those whose normal picture has no size give no area.
    if (b.state < 0 || b.normal.width <= 0 || b.normal.height <= 0) continue;
    int x = e.config.buttons.buttonX[static_cast<std::size_t>(n)];
    int y = e.config.buttons.buttonY[static_cast<std::size_t>(n)];
    // Uses the same origin rule as drawMessageWindowFront, so the areas match where the buttons
    // are drawn.
    if (e.config.buttons.button_origin == 0) {
      x += w.layout.windowX;
      y += w.layout.windowY;
    }
    areas.push_back(PictureRect{x, y, b.normal.width, b.normal.height});
  }
  return areas;
}

void drawPanicPicture(Engine& e, PixelView target) {
  // Drawn at the top left at full alpha; an empty picture after a failed load is never shown since
  // the overlay was turned off.
  drawPicture(target, 0, 0, e.text.window.panic_picture, 255, false);
}

// ------------------------------------------------------------ buttons and actions

void windowButtonsRefresh(Engine& e) {
  MessageWindow& w = e.text.window;
  EngineState& s = e.state;
  for (int n = 1; n <= kQuickButtonCount; ++n) {
    QuickButton& b = w.buttons[static_cast<std::size_t>(n)];
    // Lit and pressed states go back to 0 while hidden buttons keep -1, so each call starts the
    // hover from scratch.
    if (b.state > 0) b.state = 0;
  }
  // Button 1 stays pressed while skipping or when a skip is requested, and button 4 while auto
  // mode is on.
  if (w.buttons[1].state >= 0 && (s.skip_mode != 0 || s.skip_requested != 0)) {
    w.buttons[1].state = 2;
  }
  if (w.buttons[4].state >= 0 && s.auto_mode != 0) w.buttons[4].state = 2;
  // Outside the story and choice scenes, or during an effect wait, no button is hovered; the
  // previous hovered button number is kept.
  if ((s.scene_state != kSceneStory && s.scene_state != kSceneChoice) ||
      s.effect_wait != kEffectNone) {
    return;
  }
  int mx = s.mouse_x;
  int my = s.mouse_y;
  // The pointer is moved into the buttons' coordinate space instead of moving every button, with
  // the same origin rule as drawing.
  if (e.config.buttons.button_origin == 0) {
    mx -= w.layout.windowX;
    my -= w.layout.windowY;
  }
  w.hovered_button = 0;
  for (int n = 1; n <= kQuickButtonCount; ++n) {
    QuickButton& b = w.buttons[static_cast<std::size_t>(n)];
    if (b.state < 0) continue;
    const int x = e.config.buttons.buttonX[static_cast<std::size_t>(n)];
    const int y = e.config.buttons.buttonY[static_cast<std::size_t>(n)];
    // The hit test uses the normal picture's size, and the first button hit that is allowed wins.
    if (mx < x || mx >= x + b.normal.width || my < y || my >= y + b.normal.height) continue;
    if (!buttonHoverAllowed(e, n)) continue;
    w.hovered_button = n;
    b.state = 1;
    break;
  }
}

bool clickButton(Engine& e) {
  MessageWindow& w = e.text.window;
  const EngineState& s = e.state;
  // Clicks count only in the story and choice scenes, never during an unskippable effect, and only
  // on a fully open window.
  if (s.scene_state != kSceneStory && s.scene_state != kSceneChoice) return false;
  if (s.effect_wait == kEffectUnskippable || systemVariable(e.vars, kWindowOpen) != 1) return false;
  const int n = w.hovered_button;
  if (n < 1 || n > kQuickButtonCount) return false;
  QuickButton& b = w.buttons[static_cast<std::size_t>(n)];
  // The pressed look is shown only when the button has a pressed picture.
  if (hasPicture(b.pressed)) b.state = 2;
  // The button number is the action number, as in buttonHoverAllowed.
  requestAction(e.state, static_cast<Action>(n));
  return true;
}

void windowButtonRelease(Engine& e) { windowButtonsRefresh(e); }

// Nonzero while a closing fade is running in stepWindowFade.
bool windowCloseRequestPending(Engine& e) { return e.interp.window_close_request != 0; }

void requestWindowOpen(Engine& e) {
  // Only a window the player hid opens again: one the script had closed
  // stays closed under the hiding.
  MessageWindow& w = e.text.window;
  if (w.hidden_open && systemVariable(e.vars, kWindowOpen) == 0) e.interp.window_open_request = 1;
  // The hidden flag is cleared whatever happened, so a second call opens nothing.
  w.hidden_open = false;
}

void snapshotMessageWindow(Engine& e, PixelView dst) {
  const MessageWindow& mw = e.text.window;
  const WindowLayout& l = mw.layout;
  // The snapshot composites at the pictures' own alpha, with no fade and no opacity cap.
  if (systemVariable(e.vars, kWindowOpen) != 0) {
    alphaComposite(dst, l.windowX, l.windowY, viewOf(mw.window_picture));
    alphaComposite(dst, l.windowX + l.textX, l.windowY + l.textY, viewOf(e.text.page.text_image));
  }
  // The name is composited whenever a name state is set, without the open-window test that
  // drawMessageWindowFront makes.
  if (e.interp.name_state != 0) {
    const NamePlateLayout& np = e.config.name_plate;
    if (np.nameWithoutPlate != 0) {
      alphaComposite(dst, l.windowX + np.nameTextX, l.windowY + np.nameTextY, viewOf(mw.name_text));
    } else {
      alphaComposite(dst, l.windowX + np.namePlateX, l.windowY + np.namePlateY,
                     viewOf(mw.name_plate));
      alphaComposite(dst, l.windowX + np.namePlateX + np.nameTextX,
                     l.windowY + np.namePlateY + np.nameTextY, viewOf(mw.name_text));
    }
  }
}

int typingState(Engine& e) { return e.interp.typing_state; }
void setTypingState(Engine& e, int value) { e.interp.typing_state = value; }

// Replacing the picture with an empty one frees its pixels.
void releaseEmergencyPicture(Engine& e) { e.text.window.panic_picture = Image{}; }

void showEmergencyPicture(Engine& e) {
  // Typing is finished first, so the page text is complete under the overlay.
  finishTyping(e);
  e.state.overlay_mode = kOverlayEmergency;
  // The overlay is set before loading and turned off again if the file is missing, over the limit
  // or not a decodable BMP.
  std::string path = resolvePathIgnoringCase(joinPath(e.game_dir, kPanicFile));
  std::optional<Bytes> file = readFile(path, kPanicFileLimit);
  std::optional<Image> picture;
  if (file) picture = decodeBmp(file->data(), file->size());
  if (!picture) {
    e.state.overlay_mode = kOverlayNone;
    return;
  }
  e.text.window.panic_picture = std::move(*picture);
}

bool endClickWait(Engine& e) {
  EngineState& s = e.state;
  if (s.wait_kind == kWaitNone) return false;
  // A page-end wait records the page and starts a new one before the wait is cleared; other waits
  // only end.
  if (s.wait_kind == kWaitPageEnd) pageBreak(e);
  s.wait_kind = kWaitNone;
  // True when a wait was ended, false when none was active.
  return true;
}

}  // namespace velm
