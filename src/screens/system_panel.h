// The system panel: the confirmation panel (kinds in dialog_open), the
// right-click menu and the menu bar, and the enabling of the window menu's
// items. The panel and the popups are the modal layer above every screen:
// input goes to them first and they draw last.
//
// Operations: showPanel, closePanel, nameEntryKey, panelGeometry, openPopup,
// closePopup, refreshMenuItems; the rows kPanelScreen and kPopupScreen of
// the screen table.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "graphics/image.h"
#include "screens/screen_ops.h"

namespace velm {

struct Engine;
struct PanelOffsets;

// The panel's pictures, loaded by name each time a panel opens.
enum PanelPicture : int {
  kPanelBack,
  kPanelOk1,
  kPanelOk2,
  kPanelYes1,
  kPanelYes2,
  kPanelNo1,
  kPanelNo2,
  kPanelD1,
  kPanelD2,
  kPanelPictureCount,
};

// Where the panel's parts go, in picture coordinates.
struct PanelGeometry {
  int x = 0, y = 0;              // panel and text layer
  int yes_x = 0, yes_y = 0;      // left button
  int no_x = 0, no_y = 0;        // right button (no, or OK)
  int field_x = 0, field_y = 0;  // name field
  int ime_x = 0, ime_y = 0;      // input-method composition text
};

// The state of the panel and the popups, one record of the Engine.
struct PanelState {
  std::array<std::optional<Image>, kPanelPictureCount> pictures{};
  std::optional<Image> text_layer;
  PanelGeometry geometry;
  int button_w = 0, button_h = 0;
  int hover = 0;         // 1 left button, 2 right button, 0 none
  int notice_frame = 0;  // frames the notice has been shown
  int notice_alpha = 0;
  std::string name_field;  // the name being typed (CP932, at most 8 bytes)

  int popup_kind = 0;  // PopupKind
  int popup_x = 0, popup_y = 0;
  int popup_hover = 0;
  std::array<bool, 6> popup_enabled{};
  std::optional<Image> popup_image;
};

inline constexpr int kNameFieldBytes = 8;

// Opens the confirmation panel with a question or notice of the given kind.
void showPanel(Engine& e, const std::string& text, int kind);
void closePanel(Engine& e);
// A key pressed while the name entry is open (Return, Escape, Backspace).
void nameEntryKey(Engine& e, int code);
// The notice's opacity on its c-th frame (c counted from 1).
int noticeAlpha(int c);
// Every frame, just before the picture is composed: the notice's counter
// rises first, so the frame that opened it already shows alpha 32, and it
// closes on the frame its alpha reaches 0.
void noticeFrame(Engine& e);
// True when the name consists of whole double-byte characters only.
bool nameAcceptable(const std::string& name);
PanelGeometry panelGeometry(int screen_w, int screen_h, int pw, int ph, int bw, int bh,
                            const PanelOffsets& offsets);

// Opens popup kind 1 (right-click menu at the pointer) or 2 (menu bar).
void openPopup(Engine& e, int kind);
void closePopup(Engine& e);

// Enables the window menu's items: mode 3 while a service screen opens
// (all disabled), 0 otherwise (by the save control S0).
void refreshMenuItems(Engine& e, int mode);

extern const ScreenOps kPanelScreen;
extern const ScreenOps kPopupScreen;

}  // namespace velm
