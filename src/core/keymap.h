// The keymap: which key, window-menu item, right-click menu item and
// right-click setting runs which named action, as data. The window's quick
// buttons are numbered by the quick action they run (QuickAction), so button
// n runs quick action n. engine/actions.cpp carries every action out;
// engine/input.cpp routes the input to it.
//
// Routing order of one frame's input (engine/input.cpp, frameInput):
//   1. a dropped script file;
//   2. the window-menu items (kMenuBindings, in table order);
//   3. the pointer's move: the panel, else the open service screen, else
//      the popup and the view the story shows;
//   4. a press: the popup (while a story view is shown), the confirmation
//      panel, a click ending a transition, the open service screen, the
//      view the story shows, then the story's own click (left button);
//      an action a row asked for runs as soon as that row returns;
//   5. a release, 6. the wheel, 7. the keys (kKeyBindings), after the
//      debug toggle and the name entry, which takes every key.
#pragma once

#include <cstdint>

#include "core/engine_state.h"
#include "core/key_codes.h"
#include "core/state_names.h"
#include "core/system_texts.h"

namespace velm {

enum class Action : std::uint8_t {
  kNone = 0,
  // The quick actions, run with their refusals (no story, a screen open,
  // SAVECTRL): the same numbers as QuickAction.
  kSkip = kActionSkip,
  kHideWindow = kActionHideWindow,
  kBacklog = kActionBacklog,
  kAuto = kActionAuto,
  kQuickSave = kActionQuickSave,
  kQuickLoad = kActionQuickLoad,
  kSaveScreen = kActionSaveScreen,
  kLoadScreen = kActionLoadScreen,
  kConfig = kActionConfig,
  kReplayVoice = kActionReplayVoice,
  kGameHook = kActionGameHook,
  kQuit = kActionQuit,
  kEmergency = kActionEmergency,
  // The keys' own actions.
  kClickLeft = 32,    // as a left click
  kClickRight,        // as a right click
  kFocusNext,         // the pointer to the next plate or button (Shift: previous)
  kFullScreenToggle,  // full screen and back
  kSkipWhileHeld,     // skip read text while the key is down
  kWindowShowHide,    // hide the window, or show the hidden window
  kScrollUp,          // as a wheel turn up
  kScrollDown,        // as a wheel turn down
  // The window menu's and the menu bar's own.
  kOpenSaveScreen,  // the save screen, whatever SAVECTRL says
  kOpenLoadScreen,
  kOpenConfigScreen,
  kAskEndRecollection,
  kAskToTitle,
  kAskEndGame,
  kStandardSize,  // the window back to the picture size
  kMaximise,
  kLoadQuickSlot,  // the quick-save slot loaded at once
};

// What a key's action needs of the play mode (S1).
enum class PlayNeed : std::uint8_t {
  kAny,    // always
  kStory,  // a story or a recollection is playing
  kSave,   // a story is playing (not a recollection)
};

struct KeyBinding {
  int key;
  Action action;
  PlayNeed need;
};

// The keys. A key whose need is not met is not taken.
inline constexpr KeyBinding kKeyBindings[] = {
    {kKeyEscape, Action::kClickRight, PlayNeed::kAny},
    {kKeyReturn, Action::kClickLeft, PlayNeed::kAny},
    {kKeyPadEnter, Action::kClickLeft, PlayNeed::kAny},
    {kKeyTab, Action::kFocusNext, PlayNeed::kAny},
    {kKeyBack, Action::kBacklog, PlayNeed::kStory},
    {kKeyW, Action::kFullScreenToggle, PlayNeed::kAny},
    {kKeyR, Action::kReplayVoice, PlayNeed::kStory},
    {kKeyA, Action::kAuto, PlayNeed::kStory},
    {kKeyS, Action::kQuickSave, PlayNeed::kSave},  // the quick-save key
    {kKeyL, Action::kQuickLoad, PlayNeed::kAny},
    {kKeyLControl, Action::kSkipWhileHeld, PlayNeed::kAny},
    {kKeyRControl, Action::kSkipWhileHeld, PlayNeed::kAny},
    {kKeySpace, Action::kWindowShowHide, PlayNeed::kStory},
    {kKeyUp, Action::kScrollUp, PlayNeed::kStory},
    {kKeyDown, Action::kScrollDown, PlayNeed::kStory},
};

struct MenuBinding {
  const char* label;  // the item's CP932 label
  Action action;
};

// The window menu's items, asked in this order once a frame.
inline constexpr MenuBinding kMenuBindings[] = {
    {kMenuSave, Action::kOpenSaveScreen},       {kMenuLoad, Action::kOpenLoadScreen},
    {kMenuConfig, Action::kOpenConfigScreen},   {kMenuEndRecollection, Action::kAskEndRecollection},
    {kMenuToTitle, Action::kAskToTitle},        {kMenuEndGame, Action::kAskEndGame},
    {kMenuStandardSize, Action::kStandardSize}, {kMenuMaximise, Action::kMaximise},
};

// The right-click menu's six items, top first.
inline constexpr Action kContextMenuActions[6] = {
    Action::kHideWindow, Action::kSkip,      Action::kAuto,
    Action::kBacklog,    Action::kQuickSave, Action::kLoadQuickSlot,
};

// The right click by the setting G66: 0 opens the right-click menu, 1..4
// run these.
inline constexpr Action kRightClickSettingActions[5] = {
    Action::kNone, Action::kHideWindow, Action::kSkip, Action::kAuto, Action::kConfig,
};

// Asks the engine to run an action once the input being routed is done.
inline void requestAction(EngineState& s, Action action) {
  s.requested_action = static_cast<int>(action);
}

}  // namespace velm
