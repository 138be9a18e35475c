// The opcodes of compiled script records and the block kinds their '{' and
// '}' records carry: written by the compiler, executed by the interpreter,
// named by the disassembler. The numbers are the compiled image format.
//
// Line record: s16 line, u8 length (opcode included), u8 opcode, operands.
// The operand layout of each opcode is noted beside it.
#pragma once

#include <cstdint>

namespace velm {

enum class Opcode : std::uint8_t {
  kNop = 0,             // none (inserted wait turned off, error filler)
  kText = 1,            // string
  kComment = 2,         // string
  kEmptyLine = 3,       // none
  kPageWait = 4,        // none
  kClickWait = 5,       // none
  kAssign = 6,          // expression
  kLabel = 7,           // u8 label index
  kBlockOpen = 8,       // u8 kind, u16 end (record after the matching '}')
  kBlockClose = 9,      // u8 kind, u16 target (LOOP record, or first record inside)
  kOption = 10,         // string (0xFFFF none), expression (condition)
  kPlayerName = 12,     // u8 name number 0..3
  kSpeaker = 13,        // string
  kUnknown = 14,        // string: the unrecognised command line
  kBg = 16,             // transition, string
  kBgKeep = 17,         // transition, string
  kSpr = 18,            // transition, u8 n, n x string
  kClearSprites = 19,   // transition
  kVoice = 20,          // string
  kSound = 21,          // string
  kSoundLoop = 22,      // string
  kSoundOff = 23,       // none
  kCrossFade = 24,      // string
  kMusic = 25,          // s16
  kJump = 26,           // string
  kCall = 27,           // string
  kGo = 28,             // string
  kIf = 29,             // expression
  kElse = 30,           // none
  kEnd = 31,            // none
  kStop = 32,           // none
  kSelect = 33,         // variable, u8 n, n x u16 option, u16 end
  kClickMap = 34,       // string, u8 n, n x u16 option, u16 end
  kShake = 35,          // u8, s16, s16
  kWinOpen = 36,        // none
  kWinClose = 37,       // none
  kSleep = 38,          // s16 milliseconds
  kUntil = 39,          // u8: 0 nothing, 1 voice, 2 sound
  kGameInit = 40,       // none
  kLoop = 41,           // expression
  kSwitch = 42,         // u8 n, n x u16 option, u16 end
  kBring = 43,          // u8 speed, u8 n, n x u8
  kTitle = 44,          // string
  kSaveCtrl = 45,       // u8
  kMask = 46,           // string
  kMap = 47,            // none
  kDebugMode = 48,      // u8
  kGameClear = 49,      // none
  kExitGame = 50,       // none
  kLoad = 51,           // none
  kWhipper = 52,        // u8
  kSetName = 53,        // none
  kConfig = 54,         // none
  kViewer = 55,         // u8
  kOverlay = 56,        // transition, string
  kWatch = 57,          // u8 (255 on, 254 off) or u8 slot + variable
  kObject = 58,         // u8
  kObjLoad = 59,        // variable, string, u8
  kObjSetState = 60,    // u8 object, u8 state
  kObjSetValues = 61,   // u8 object, variable, variable
  kObjPack = 62,        // u8 object, u8 n, n x (s16, s16)
  kObjAnimState = 63,   // u8 object, u8 state
  kObjAnimValues = 64,  // u8 object, variable, variable
  kAnim = 65,           // string
  kMaintenance = 66,    // u8
  kBreak = 67,          // none
  kMakeMask = 68,       // u8
  kTwSetNone = 69,      // none (does nothing)
  kWeb = 70,            // string
  kFace = 71,           // u8 time, string
  kVsync = 72,          // none
  kObj = 73,            // u8 n (3..6), n x variable
  kTextWindow = 74,     // u8 frame set
};

// Block kinds carried by '{' and '}' records.
inline constexpr std::uint8_t kBlockPlain = 0;  // plain block or menu block
inline constexpr std::uint8_t kBlockIf = 1;     // after IF or ELSE
inline constexpr std::uint8_t kBlockLoop = 2;   // after LOOP

}  // namespace velm
