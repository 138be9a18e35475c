// Names for the elements of the S bank (the system variables the engine
// shares with scripts) and of the G bank (the player's settings) that the
// engine itself reads or writes. Scripts reach the same elements as S<n> and
// G<n>, the save files store the banks whole, and the state dump and input
// scripts name them by number, so the numbers are fixed. The enumerators are
// unscoped and convert to the plain indexes the banks take.
#pragma once

namespace velm {

// S bank elements.
enum SystemVar : int {
  kSaveControl = 0,            // SAVECTRL's value: which save, load and menu services are open
  kPlayMode = 1,               // 0 outside a story, 1 normal play, 2 recollection replay
  kLoopDucking = 2,            // ambient loop lowered under a voice: 0 none, 1..10
  kTransitionClickPolicy = 3,  // 0: a click may end a transition; 1: it may not
  kMouseButtons = 5,           // copy of mouse_buttons
  kNamesChanged = 6,           // copy of names_changed
  kYieldEveryRecord = 10,      // non-zero: the interpreter yields after each record
  kTransitionVariant = 11,     // speed variant of the next transition (0..4)
  kEffectPolicy = 12,          // how the interpreter waits for a running effect
  kWindowOpen = 14,            // the message window is open
  kTintColour = 15,            // 0x00RRGGBB tint of pictures loaded while non-zero
  kTransitionClicked = 19,     // 1 when a click ended the last transition
  kSpriteOrder = 50,           // sprite drawing order; 5 and up: the explicit order below
  kBringCount = 52,            // number of values of the last BRING
  kSpriteExplicitOrder = 55,   // S55..S59: sprite drawn k-th, with kSpriteOrder 5 or more
  kSpriteCentres = 70,         // S70..S84: sprite x positions for 1..5 sprites side by side
  kObjectMode = 199,           // objects: 0 off, 1 on, 2 map
  kObjectTable = 200,          // S200..S391: 32 objects of kObjectFields elements
  kObjectAnimTable = 400,      // S400..S799: 20 animation entries of kObjectAnimFields elements

  // The resume record of a saved game, S800..S849.
  kResumeFirst = 800,
  kCallDepth = 800,         // copy of call_depth
  kBlockDepth = 801,        // copy of block_depth
  kRecordPc = 802,          // code offset of the record being executed
  kWindowLayoutSet = 803,   // message-window layout set (A or B)
  kSavedNameState = 804,    // name_state of the name plate
  kSavedSceneState = 805,   // scene_state (stored, not used)
  kSavedWaitKind = 806,     // wait_kind (stored, not used)
  kSavedSpriteCount = 807,  // sprite count
  kMusicTrack = 808,        // the music track playing, kept current by the sound module
  kLineAlreadyRead = 809,   // the current text line was read before
  kBlockSideTable = 810,    // S810..S819
  kCallReturnPcs = 820,     // S820..S829: call_return_pc
  kCallBlockDepths = 830,   // S830..S839: call_block_depth
  kBlockEnds = 840,         // S840..S849: block_end entries 0..9
  kResumeLast = 849,

  kWindowStyle = 990,  // message-window frame: 0 "sys_tw", non-zero "sys_tw2"
};

// Values of kPlayMode.
enum PlayMode : int {
  kPlayNone = 0,
  kPlayStory = 1,
  kPlayRecollection = 2,
};

// Elements per entry of the object and object-animation tables.
inline constexpr int kObjectFields = 6;
inline constexpr int kObjectAnimFields = 20;
// Entries of the sprite centre table S70..S84.
inline constexpr int kSpriteCentreCount = 15;

// The S index of element `field` of object n, and of animation entry n.
constexpr int objectVariable(int n, int field) { return kObjectTable + kObjectFields * n + field; }
constexpr int objectAnimVariable(int n, int field) {
  return kObjectAnimTable + kObjectAnimFields * n + field;
}

// G bank elements: the settings of the configuration screen, G52..G98.
enum Setting : int {
  kSettingFirst = 52,
  kSettingBoldFont = 52,              // bold message font
  kSettingFontSize = 53,              // 0 normal, 1 two points larger, 2 two smaller
  kSettingNoReadTint = 54,            // 1: lines read before are not tinted
  kSettingSwitch55 = 55,              // switch kept for the game; the engine reads none
  kSettingWheelOpensList = 56,        // wheel up opens the backlog list (1) or replay (0)
  kSettingSwitch57 = 57,              // switch kept for the game
  kSettingTextSpeed = 58,             // text speed slider 0..255
  kSettingSecondVoiceFolderOff = 59,  // non-zero: the second voice folder is not searched
  kSettingScreenMode = 60,            // display mode 0..3
  kSettingTextSpeedSwitch = 61,       // the two-way text speed of control 3
  kSettingTransitionsOff = 62,        // background transitions replaced by effect 4
  kSettingVoicesContinue = 63,        // 0: a click stops the voice; 1: voices play on
  kSettingLowMemory = 64,             // smaller picture store budget
  kSettingSkipMode = 65,              // 0, 1 or 2: how skipping treats unread text
  kSettingRightClick = 66,            // right-click action 0..4
  kSettingWindowOpacity = 67,         // message window opacity 0..255
  kSettingSwitch68 = 68,              // switch kept for the game
  kSettingAutoSpeed = 69,             // auto speed 0..255
  kSettingVoiceMuted = 70,            // G70..G85: 1 mutes the voices of character 0..15
  kSettingGameOptions = 86,           // G86..G89: the four game-defined options
  kSettingMasterVolume = 90,
  kSettingMusicVolume = 91,
  kSettingVoiceVolume = 92,
  kSettingEffectVolume = 93,
  kSettingLoopVolume = 94,
  kSettingMusicOff = 95,
  kSettingVoicesOff = 96,
  kSettingEffectsOff = 97,
  kSettingLoopOff = 98,
  kSettingLast = 98,
};

}  // namespace velm
