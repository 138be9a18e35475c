/*
 * The confirmation panel and the two popups, the right-click menu and the menu bar, as rows of the
 * screen table. showPanel loads the panel pictures, centres them, renders the question into a text
 * layer and sets dialog_open; panelClick answers yes or no, and closePanel drops the pictures, so
 * each showing loads them again. The name panel gathers typed text each frame, and the saved
 * notice fades by frame count until it closes itself. openPopup enables items from the save
 * control S0 and paints the popup image; tracking repaints it only when the lit item changes, and
 * popupClick runs the chosen item.
 */
#include "screens/system_panel.h"

#include <algorithm>

#include "core/keymap.h"
#include "core/system_texts.h"
#include "core/system_variables.h"
#include "debug/small_text.h"
#include "engine/engine.h"
#include "engine/frame_loop.h"
#include "engine/input.h"
#include "graphics/catalogue_pictures.h"
#include "graphics/picture_drawing.h"
#include "graphics/pixels.h"
#include "platform/cp932.h"
#include "screens/config_screen.h"
#include "screens/display_modes.h"
#include "screens/gallery.h"
#include "screens/save_data.h"
#include "screens/save_screen.h"
#include "script/interpreter/interpreter.h"
#include "text/message_window.h"
#include "text/text_renderer.h"

namespace velm {

namespace {

// Loaded in this order by showPanel, so entry i must be the picture that panel index i
// (kPanelBack, kPanelYes1 and the rest) names.
constexpr const char* kPictureNames[kPanelPictureCount] = {
    "sys_panel",    "sys_panel_o1", "sys_panel_o2", "sys_panel_y1", "sys_panel_y2",
    "sys_panel_n1", "sys_panel_n2", "sys_panel_d1", "sys_panel_d2",
};

// The popup background is grey at alpha 192, so the picture shows through it.
constexpr std::uint32_t kPopupGrey = makePixel(192, 192, 192, 192);
constexpr std::uint32_t kOpaqueBlackPixel = makePixel(0, 0, 0, 255);
constexpr std::uint32_t kDisabledGrey = makePixel(128, 128, 128, 255);
constexpr std::uint32_t kOpaqueWhite = makePixel(255, 255, 255, 255);
// The context menu is six rows of 20 pixels inside a one-pixel frame; the bar is six cells of
// kBarCell, 720 pixels across, kBarH high.
constexpr int kMenuW = 80;
constexpr int kMenuH = 122;
constexpr int kBarH = 24;
constexpr int kBarCell = 120;

// Half-open test: x from rx up to but not including rx + w, and likewise for y.
bool inside(int x, int y, int rx, int ry, int w, int h) {
  return x >= rx && x < rx + w && y >= ry && y < ry + h;
}

// Kinds from kDialogEndGame to kDialogCopyOver show yes and no, except the saved notice inside
// that range; any other kind gets a single OK button drawn at the no position.
bool hasYesNo(int kind) {
  return kind >= kDialogEndGame && kind <= kDialogCopyOver && kind != kDialogSavedNotice;
}

// Four bytes per pixel, rows packed with no padding.
TextImageView textView(Image& image) {
  return {image.pixels.data(), image.width, image.height,
          static_cast<std::ptrdiff_t>(image.width) * 4};
}

void drawLayer(PixelView target, int x, int y, const std::optional<Image>& image, int alpha) {
  if (image) drawPicture(target, x, y, *image, alpha, true);
}

// Finishing the name entry: names_changed and S6 say whether the name
// differs from the default.
void finishName(Engine& e) {
  // 1 when the interpreter's first name differs from the configured default; kept in both
  // names_changed and the system variable so scripts can read it.
  const int changed = e.interp.name_strings[0] != e.config.default_names[0] ? 1 : 0;
  e.state.names_changed = changed;
  setSystemVariable(e.vars, kNamesChanged, changed);
  closePanel(e);
}

void confirmName(Engine& e) {
  PanelState& p = e.panel;
  // An empty field stands for the default name, which then has to pass the same check.
  std::string name = p.name_field.empty() ? e.config.default_names[0] : p.name_field;
  if (!nameAcceptable(name)) {
    // Refused: the field is cleared and the panel stays.
    p.name_field.clear();
    // Text committed in the meantime is thrown away so it does not land in the cleared field on
    // the next frame.
    e.platform.takeCommittedText();
    return;
  }
  // The story text reads the names the interpreter holds (saved with the
  // slots); the configuration keeps the same name for the registry.
  e.config.names[0] = name;
  e.interp.name_strings[0] = name;
  finishName(e);
}

// hover 1 is yes, 2 is no, 0 neither; one-button panels draw OK at the no position, so hover 2
// also means OK.
void trackPanel(Engine& e) {
  PanelState& p = e.panel;
  const EngineState& s = e.state;
  const PanelGeometry& g = p.geometry;
  if (inside(s.mouse_x, s.mouse_y, g.yes_x, g.yes_y, p.button_w, p.button_h)) {
    p.hover = 1;
  } else if (inside(s.mouse_x, s.mouse_y, g.no_x, g.no_y, p.button_w, p.button_h)) {
    p.hover = 2;
  } else {
    p.hover = 0;
  }
}

Routed panelClick(Engine& e, int& buttons) {
  const int kind = e.state.dialog_open;
  // Tracked again so the hover matches the press point even if no pointer move came before it.
  trackPanel(e);
  const int hover = e.panel.hover;
  // A right press closes any panel as "no", the name panel included, without confirming the typed
  // name.
  if ((buttons & kButtonRight) != 0) {
    closePanel(e);
    return Routed::kTaken;
  }
  // Presses without the left button are taken and do nothing.
  if ((buttons & kButtonLeft) == 0) return Routed::kTaken;
  if (hover == 2) {
    if (kind == kDialogName) {
      confirmName(e);
    } else {
      closePanel(e);
    }
  } else if (hover == 1) {
    switch (kind) {
      // Yes does nothing on the name panel.
      case kDialogName:
        break;
      case kDialogEndGame:
        closePanel(e);
        returnToStory(e);
        // The quit is asked for only after the panel is closed and the story restored.
        e.state.quit_requested = 1;
        break;
      case kDialogToTitle:
        closePanel(e);
        returnToStory(e);
        jumpToScript(e, "stitle", 0);
        break;
      case kDialogEndRecollection:
        closePanel(e);
        returnToStory(e);
        endRecollection(e);
        break;
      case kDialogOverwrite:
      case kDialogDelete:
      case kDialogLoad:
      case kDialogCopyOver:
        // Closed first: the action may open a notice of its own.
        closePanel(e);
        runConfirmedSaveAction(e, kind);
        break;
      default:
        closePanel(e);
        break;
    }
  }
  // Every path takes the press, so nothing below the panel ever sees it.
  return Routed::kTaken;
}

// Once a frame while the name panel is open: the name field takes what was
// typed.
void panelFrame(Engine& e) {
  PanelState& p = e.panel;
  if (e.state.dialog_open != kDialogName) return;
  // Text input is started again if it stopped while the panel is open.
  if (!e.platform.textInputActive()) {
    const PanelGeometry& g = p.geometry;
    e.platform.startTextInput({g.ime_x, g.ime_y, 160, 24});
  }
  const std::string typed = e.platform.takeCommittedText();
  for (std::size_t i = 0; i < typed.size();) {
    const std::size_t n = charLength(typed, i);
    // Whole characters are added until the next would pass kNameFieldBytes; that character and the
    // rest of this frame's text are dropped, e.g. with two bytes left a double-byte character fits
    // and anything after it is lost.
    if (p.name_field.size() + n > kNameFieldBytes) break;
    p.name_field.append(typed, i, n);
    i += n;
  }
}

void drawPanel(Engine& e, PixelView target) {
  PanelState& p = e.panel;
  const EngineState& s = e.state;
  const int kind = s.dialog_open;
  const PanelGeometry& g = p.geometry;
  // The target is the picture area: positions are picture coordinates.
  if (kind == kDialogSavedNotice) {
    // The notice fades with notice_alpha and has no buttons.
    drawLayer(target, g.x, g.y, p.pictures[kPanelBack], p.notice_alpha);
    drawLayer(target, g.x, g.y, p.text_layer, p.notice_alpha);
    return;
  }
  drawLayer(target, g.x, g.y, p.pictures[kPanelBack], 255);
  drawLayer(target, g.x, g.y, p.text_layer, 255);
  if (hasYesNo(kind)) {
    drawLayer(target, g.yes_x, g.yes_y, p.pictures[p.hover == 1 ? kPanelYes2 : kPanelYes1], 255);
    drawLayer(target, g.no_x, g.no_y, p.pictures[p.hover == 2 ? kPanelNo2 : kPanelNo1], 255);
  } else {
    drawLayer(target, g.no_x, g.no_y, p.pictures[p.hover == 2 ? kPanelOk2 : kPanelOk1], 255);
  }
  if (kind != kDialogName) return;
  // The name field with its caret, and the composition in progress.
  TextImageView view{target.data, target.width, target.height, target.stride};
  const int cw = e.font_size;
  const int fx = g.field_x;
  const int fy = g.field_y;
  drawString(e.text.atlas, p.name_field, view, fx, fy, kOpaqueWhite, cw);
  // Each byte is half the font size wide, so a double-byte character takes a full cw: with cw 24
  // and four bytes typed, the caret sits 48 pixels right of the field start, 2 pixels wide and cw
  // tall.
  const int caret_x = fx + static_cast<int>(p.name_field.size()) * cw / 2;
  fillRect(target, caret_x, fy, caret_x + 2, fy + cw, kOpaqueWhite);
  const Composition c = e.platform.composition();
  if (!c.text.empty()) {
    drawString(e.text.atlas, c.text, view, g.ime_x, g.ime_y, kOpaqueWhite, cw);
  }
}

// ---------------------------------------------------------------- popups

void paintPopup(Engine& e) {
  PanelState& p = e.panel;
  if (!p.popup_image) return;
  Image& img = *p.popup_image;
  PixelView view = viewOf(img);
  // Repainted whole: grey background, the menu frame, then each of the six items.
  fillRect(view, 0, 0, img.width, img.height, kPopupGrey);
  const bool menu = p.popup_kind == kPopupContextMenu;
  if (menu) frameRect(view, 0, 0, kMenuW, kMenuH, kOpaqueBlackPixel);
  for (int i = 0; i < 6; ++i) {
    const bool lit = p.popup_hover == i + 1;
    // Row i of the menu spans y 20i+1 to 20i+21, just inside the one-pixel frame.
    if (lit && menu) fillRect(view, 1, 20 * i + 1, 79, 20 * i + 21, makePixel(48, 48, 255, 255));
    if (lit && !menu)
      fillRect(view, kBarCell * i, 0, kBarCell * i + kBarCell, kBarH, makePixel(48, 48, 192, 255));
    // Lit items are white, enabled ones black, disabled ones grey.
    const std::uint32_t colour = lit                                            ? kOpaqueWhite
                                 : p.popup_enabled[static_cast<std::size_t>(i)] ? kOpaqueBlackPixel
                                                                                : kDisabledGrey;
    const char* label = menu ? kPopupMenuLabels[i] : kMenuBarLabels[i];
    // During recollection the bar's second item reads as ending the viewing, matching what
    // popupClick runs for item 2.
    if (!menu && i == 1 && systemVariable(e.vars, kPlayMode) == kPlayRecollection)
      label = kMenuBarEndViewing;
    if (menu) {
      drawSmallText(e.small_glyphs, label, 8, 20 * i + 4, view, colour, 90);
    } else {
      drawSmallText(e.small_glyphs, label, kBarCell * i + 16, 4, view, colour, 118);
    }
  }
}

void trackPopup(Engine& e) {
  PanelState& p = e.panel;
  const EngineState& s = e.state;
  if (p.popup_kind == kPopupNone) {
    // With no popup open, the bar opens when the screen mode setting is not 0 and the cursor is
    // within the top kBarH rows.
    if (settingValue(e.vars, kSettingScreenMode) != 0 && s.cursor_y < kBarH)
      openPopup(e, kPopupMenuBar);
    if (p.popup_kind == kPopupNone) return;
  }
  int item = 0;
  if (p.popup_kind == kPopupContextMenu) {
    // The hit area is 120 tall, six rows of 20: an offset of 45 below popup_y gives item 3.
    if (inside(s.mouse_x, s.mouse_y, p.popup_x, p.popup_y, kMenuW, 120)) {
      item = (s.mouse_y - p.popup_y) / 20 + 1;
    }
  } else {
    // Leaving the bar's height closes it.
    if (s.cursor_y >= kBarH) {
      closePopup(e);
      return;
    }
    // The cell is counted from the view's left offset: with offset 0, cursor x 260 gives cell
    // 260/120 + 1 = 3.
    if (s.cursor_x >= 16 && s.cursor_x < 736) item = (s.cursor_x - s.view_offset_x) / kBarCell + 1;
  }
  // Out-of-range and disabled items light nothing.
  if (item < 1 || item > 6 || !p.popup_enabled[static_cast<std::size_t>(item - 1)]) item = 0;
  // Repainted only when the lit item changes, not on every move.
  if (item != p.popup_hover) {
    p.popup_hover = item;
    paintPopup(e);
  }
}

Routed popupClick(Engine& e, int& buttons) {
  PanelState& p = e.panel;
  const int play_mode = systemVariable(e.vars, kPlayMode);
  if (p.popup_kind == kPopupContextMenu) {
    const int item = p.popup_hover;
    // Any press closes the context menu; only a left press runs the lit item, through the action
    // table indexed from 0.
    closePopup(e);
    if ((buttons & kButtonLeft) == 0) return Routed::kTaken;
    if (item >= 1 && item <= 6) {
      requestAction(e.state, kContextMenuActions[static_cast<std::size_t>(item - 1)]);
    }
    return Routed::kTaken;
  }
  if (p.popup_kind == kPopupMenuBar) {
    const int item = p.popup_hover;
    // A press that is not left, or lands on no item, leaves the bar open and goes on below.
    if ((buttons & kButtonLeft) == 0 || item == 0) return Routed::kPassed;
    closePopup(e);
    switch (item) {
      case 1:
        showPanel(e, kAskEndGame, kDialogEndGame);
        break;
      case 2:
        if (play_mode == kPlayRecollection) {
          showPanel(e, kAskEndRecollection, kDialogEndRecollection);
        } else {
          showPanel(e, kAskToTitle, kDialogToTitle);
        }
        break;
      case 3:
        openSaveScreen(e, 1);
        break;
      case 4:
        openSaveScreen(e, 0);
        break;
      case 5:
        openConfigScreen(e);
        break;
      case 6:
        setScreenMode(e, 0);
        break;
      default:
        break;
    }
    // Even after an item is run the press is handed on.
    return Routed::kPassed;
  }
  // No popup opens under the confirmation panel: its right click is the
  // panel's "no".
  if (e.state.dialog_open != kDialogNone) return Routed::kPassed;
  // A right press while a play mode is set and no service screen is open is always taken: setting
  // 0 opens the context menu at the pointer, 1 to 4 request the action at that index of
  // kRightClickSettingActions, any other value does nothing.
  if ((buttons & kButtonRight) != 0 && play_mode != kPlayNone &&
      e.state.overlay_mode == kOverlayNone) {
    const int g66 = settingValue(e.vars, kSettingRightClick);
    if (g66 == 0) {
      openPopup(e, kPopupContextMenu);
    } else if (g66 >= 1 && g66 <= 4) {
      requestAction(e.state, kRightClickSettingActions[g66]);
    }
    return Routed::kTaken;
  }
  return Routed::kPassed;
}

void drawPopup(Engine& e, PixelView target) {
  const PanelState& p = e.panel;
  if (p.popup_kind == kPopupNone || !p.popup_image) return;
  // The target is the picture area, so the menu sits at its picture position
  // and the bar at the picture's top edge, whatever the view's offsets.
  const int x = p.popup_kind == kPopupContextMenu ? p.popup_x : 0;
  const int y = p.popup_kind == kPopupContextMenu ? p.popup_y : 0;
  drawPicture(target, x, y, *p.popup_image, 255, false);
}

}  // namespace

void noticeFrame(Engine& e) {
  // Only the saved notice is counted; other panels wait for an answer.
  if (e.state.dialog_open != kDialogSavedNotice) return;
  PanelState& p = e.panel;
  ++p.notice_frame;
  p.notice_alpha = noticeAlpha(p.notice_frame);
  // Closes by itself once the fade has gone back to 0.
  if (p.notice_alpha == 0) closePanel(e);
}

// Frames 1 to 7 fade in by 32 a frame (32 to 224), 8 to 23 stay at 255, 24 to 31 fade out (1023 -
// 768 = 255 down to 31), and from 32 on the result is 0, so noticeFrame closes the notice on its
// 32nd frame.
int noticeAlpha(int c) {
  if (c <= 7) return 32 * c;
  if (c <= 23) return 255;
  if (c <= 31) return 1023 - 32 * c;
  return 0;
}

// Every character must be double-byte: the walk goes two bytes at a time and fails on any byte
// that is not a lead byte; an odd length overshoots and fails the final check, and an empty name
// passes.
bool nameAcceptable(const std::string& name) {
  std::size_t i = 0;
  while (i < name.size()) {
    if (!isLeadByte(static_cast<unsigned char>(name[i]))) return false;
    i += 2;
  }
  return i == name.size();
}

// The panel is centred; yes is centred on a quarter of its width, no on three quarters, each moved
// by the configured offsets and raised 16 above the bottom. A 400x200 panel on 800x600 with 100x40
// buttons and zero offsets gives x 200, y 200, yes at (250, 344), no at (450, 344).
PanelGeometry panelGeometry(int screen_w, int screen_h, int pw, int ph, int bw, int bh,
                            const PanelOffsets& c) {
  PanelGeometry g;
  g.x = (screen_w - pw) / 2;
  g.y = (screen_h - ph) / 2;
  g.yes_x = g.x + pw / 4 + c.panel_yes_dx - bw / 2;
  g.yes_y = g.y + ph - bh + c.panel_yes_dy - 16;
  g.no_x = g.x + 3 * pw / 4 + c.panel_no_dx - bw / 2;
  g.no_y = g.y + ph - bh + c.panel_no_dy - 16;
  g.field_x = g.x + 80;
  g.field_y = g.y + 3 * ph / 4 - 20;
  g.ime_x = g.x + 30;
  g.ime_y = g.y + ph - 30;
  return g;
}

void showPanel(Engine& e, const std::string& text, int kind) {
  PanelState& p = e.panel;
  // Typing is finished and skip ended before the question shows.
  finishTyping(e);
  e.state.skip_mode = 0;
  const PictureLoader load = catalogueLoader(e);
  for (int i = 0; i < kPanelPictureCount; ++i)
    p.pictures[static_cast<std::size_t>(i)] = load(kPictureNames[i]);
  // Without the back picture the size is 0, no text layer is made and the question is not drawn.
  const int pw = p.pictures[kPanelBack] ? p.pictures[kPanelBack]->width : 0;
  const int ph = p.pictures[kPanelBack] ? p.pictures[kPanelBack]->height : 0;
  p.button_w = p.pictures[kPanelYes1] ? p.pictures[kPanelYes1]->width : 0;
  p.button_h = p.pictures[kPanelYes1] ? p.pictures[kPanelYes1]->height : 0;
  p.geometry = panelGeometry(e.state.screen_width, e.state.screen_height, pw, ph, p.button_w,
                             p.button_h, e.config.panel);
  p.text_layer = pw > 0 && ph > 0 ? makeImage(pw, ph) : std::nullopt;
  if (p.text_layer) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Split at each newline; a trailing newline gives an empty last line.
    while (true) {
      const std::size_t nl = text.find('\n', start);
      lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
    const int f = e.font_size;
    // A line wider than the panel (less a half character at each side) is
    // broken between whole characters, so that none is cut off; a line
    // that fits is drawn as before.
    const std::size_t fit_bytes =
        f > 0 ? static_cast<std::size_t>(std::max(2, (pw - f) * 2 / f)) : std::string::npos;
    std::vector<std::string> wrapped;
    for (const std::string& line : lines) {
      std::size_t start = 0;
      // A line longer than fit_bytes is cut at the last whole character that fits; with pw 400 and
      // f 24, fit_bytes is 376 * 2 / 24 = 31.
      while (line.size() - start > fit_bytes) {
        std::size_t end = start;
        while (end < line.size()) {
          const auto c = static_cast<unsigned char>(line[end]);
          // A lead byte at the very end of the line counts as one byte.
          const std::size_t len = isLeadByte(c) && end + 1 < line.size() ? 2 : 1;
          if (end + len - start > fit_bytes) break;
          end += len;
        }
        // Stops when not even one character fits, so the loop always advances.
        if (end == start) break;
        wrapped.push_back(line.substr(start, end - start));
        start = end;
      }
      wrapped.push_back(line.substr(start));
    }
    lines = std::move(wrapped);
    const int n = static_cast<int>(lines.size());
    for (int i = 0; i < n; ++i) {
      const std::string& line = lines[static_cast<std::size_t>(i)];
      // Centred at half the font size per byte.
      const int x = (pw - static_cast<int>(line.size()) * f / 2) / 2;
      // Wrapped lines that would start above the panel start at its top.
      const int y = std::max(0, ph / 4 - 16 * n + 16) + 32 * i;
      drawString(e.text.atlas, line, textView(*p.text_layer), x, y, kOpaqueWhite, f);
    }
  }
  e.state.dialog_open = kind;
  p.hover = 0;
  // The name panel and the notice start their frame count and fade from 0.
  if (kind == kDialogName || kind == kDialogSavedNotice) {
    p.notice_frame = 0;
    p.notice_alpha = 0;
  }
  if (kind == kDialogName) {
    p.name_field.clear();
    const PanelGeometry& g = p.geometry;
    e.platform.startTextInput({g.ime_x, g.ime_y, 160, 24});
    // Text committed before the panel opened is discarded.
    e.platform.takeCommittedText();
  }
}

void closePanel(Engine& e) {
  PanelState& p = e.panel;
  // Text input is stopped only for the name panel, the only kind that starts it.
  if (e.state.dialog_open == kDialogName) e.platform.stopTextInput();
  for (auto& picture : p.pictures) picture.reset();
  p.text_layer.reset();
  p.name_field.clear();
  p.hover = 0;
  e.state.dialog_open = kDialogNone;
}

void nameEntryKey(Engine& e, int code) {
  PanelState& p = e.panel;
  if (code == kKeyReturn) {
    // Return confirms the field exactly as the OK button does.
    confirmName(e);
  } else if (code == kKeyEscape) {
    // Escape keeps the current name, but an empty one falls back to the default.
    if (e.interp.name_strings[0].empty()) {
      e.config.names[0] = e.config.default_names[0];
      e.interp.name_strings[0] = e.config.default_names[0];
    }
    finishName(e);
  } else if (code == kKeyBack && !p.name_field.empty()) {
    // Removes the last character (two bytes when it is double-byte).
    std::size_t last = 0;
    // Walks from the start by character length, so a trailing double-byte character is removed
    // whole, never half.
    for (std::size_t i = 0; i < p.name_field.size(); i += charLength(p.name_field, i)) last = i;
    p.name_field.resize(last);
  }
}

void openPopup(Engine& e, int kind) {
  PanelState& p = e.panel;
  const EngineState& s = e.state;
  p.popup_kind = kind;
  // Everything starts enabled; the save control S0 then turns items off.
  p.popup_enabled.fill(true);
  const int s0 = systemVariable(e.vars, kSaveControl);
  if (kind == kPopupContextMenu) {
    if (s0 >= 1 && s0 <= 3) p.popup_enabled[4] = false;
    if (s0 >= 2 && s0 <= 3) p.popup_enabled[5] = false;
    // The menu's second item needs the current line already read or a skip mode setting of 2 or
    // more.
    if (!currentLineRead(e) && settingValue(e.vars, kSettingSkipMode) < 2)
      p.popup_enabled[1] = false;
    // Kept inside the screen: on an 800-wide screen a press at x 780 places the menu at 720.
    p.popup_x = std::clamp(s.mouse_x, 0, std::max(0, s.screen_width - kMenuW));
    p.popup_y = std::clamp(s.mouse_y, 0, std::max(0, s.screen_height - kMenuH));
    p.popup_image = makeImage(kMenuW, kMenuH);
  } else {
    // Save is off for S0 1 to 3, load for 2 to 3, configuration for 3, the same rule
    // refreshMenuItems applies to the window menu.
    if (s0 >= 1 && s0 <= 3) p.popup_enabled[2] = false;
    if (s0 >= 2 && s0 <= 3) p.popup_enabled[3] = false;
    if (s0 == 3) p.popup_enabled[4] = false;
    p.popup_image = makeImage(std::max(1, s.screen_width), kBarH);
  }
  p.popup_hover = 0;
  paintPopup(e);
}

void closePopup(Engine& e) {
  e.panel.popup_kind = kPopupNone;
  e.panel.popup_hover = 0;
  e.panel.popup_image.reset();
}

void refreshMenuItems(Engine& e, int mode) {
  Platform& p = e.platform;
  // Mode 3 turns all three items off, whatever S0 says.
  if (mode == 3) {
    p.enableMenuItem(kMenuSave, false);
    p.enableMenuItem(kMenuLoad, false);
    p.enableMenuItem(kMenuConfig, false);
    return;
  }
  // While a service screen is open the items are left as they are.
  if (e.state.overlay_mode != kOverlayNone) return;
  const int s0 = systemVariable(e.vars, kSaveControl);
  p.enableMenuItem(kMenuSave, s0 < 1 || s0 > 3);
  p.enableMenuItem(kMenuLoad, s0 < 2 || s0 > 3);
  p.enableMenuItem(kMenuConfig, s0 != 3);
}

// No release or wheel: those go on as if the panel were not open.
const ScreenOps kPanelScreen{
    .name = "panel",
    .frame = panelFrame,
    .track = trackPanel,
    .click = panelClick,
    .draw = drawPanel,
};

const ScreenOps kPopupScreen{
    .name = "popup",
    .track = trackPopup,
    .click = popupClick,
    .draw = drawPopup,
};

}  // namespace velm
