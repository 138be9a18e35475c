// Names for the small numbers the engine state holds: what scene is shown,
// which service screen is open, which confirmation the panel asks, which
// popup is open, and the quick actions shared by keys, window buttons and
// the right-click menu. The state fields stay plain ints (they are dumped,
// compared in input scripts and saved), so these are unscoped enumerators
// that compare with them directly.
#pragma once

namespace velm {

// scene_state: the view the story shows.
enum SceneState : int {
  kSceneStopped = 0,
  kSceneStory = 1,
  kSceneChoice = 2,
  kSceneClickMap = 3,
  kSceneTitle = 4,  // reserved for a game's own title module
  kSceneGallery = 5,
  kSceneStateCount = 6,
};

// overlay_mode: the service screen open over the story.
enum OverlayMode : int {
  kOverlayNone = 0,
  kOverlayWindowHidden = 1,
  kOverlayBacklogList = 2,
  kOverlayBacklogReplay = 3,
  kOverlayConfig = 4,
  kOverlaySaveLoad = 5,
  kOverlayGameScreen = 6,  // reserved for a game's own extra screen
  kOverlayEmergency = 7,
  kOverlayModeCount = 8,
};

// dialog_open: the confirmation panel's kind.
enum DialogKind : int {
  kDialogNone = 0,
  kDialogName = 1,
  kDialogEndGame = 2,
  kDialogToTitle = 3,
  kDialogOverwrite = 4,
  kDialogDelete = 5,
  kDialogSavedNotice = 6,
  kDialogLoad = 7,
  kDialogEndRecollection = 8,
  kDialogCopyOver = 9,
  kDialogNoSavePage = 10,
};

// The one popup open at a time.
enum PopupKind : int {
  kPopupNone = 0,
  kPopupContextMenu = 1,
  kPopupMenuBar = 2,
};

// wait_kind: what click the story waits for.
enum WaitKind : int {
  kWaitNone = 0,
  kWaitPageEnd = 1,
  kWaitClick = 2,
};

// effect_wait: what a running effect holds.
enum EffectWait : int {
  kEffectNone = 0,
  kEffectUnskippable = 1,
  kEffectClickEnds = 2,
  kEffectLayerChange = 3,
};

// Quick actions 1..16.
enum QuickAction : int {
  kActionSkip = 1,
  kActionHideWindow = 2,
  kActionBacklog = 3,
  kActionAuto = 4,
  kActionQuickSave = 5,
  kActionQuickLoad = 6,
  kActionSaveScreen = 7,
  kActionLoadScreen = 8,
  kActionConfig = 9,
  kActionReplayVoice = 10,
  kActionGameHook = 11,
  kActionQuit = 12,
  kActionEmergency = 16,
};

}  // namespace velm
