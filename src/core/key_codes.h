// The keyboard scan codes (DirectInput numbering) the engine reacts to.
#pragma once

namespace velm {

inline constexpr int kKeyEscape = 1;
inline constexpr int kKeyBack = 14;
inline constexpr int kKeyW = 17;
inline constexpr int kKeyR = 19;
inline constexpr int kKeyTab = 15;
inline constexpr int kKeyReturn = 28;
inline constexpr int kKeyLControl = 29;
inline constexpr int kKeyA = 30;
inline constexpr int kKeyS = 31;
inline constexpr int kKeyL = 38;
// Neither Shift has a binding; the Tab focus action reads Shift to step backwards.
inline constexpr int kKeyLShift = 42;
inline constexpr int kKeyRShift = 54;
inline constexpr int kKeySpace = 57;
// Codes from 128 up are extended keys: 156 is Return's 28 plus 128, and 157 is left Control's 29
// plus 128, so kKeyBindings maps each pair to the same action.
inline constexpr int kKeyPadEnter = 156;
inline constexpr int kKeyRControl = 157;
inline constexpr int kKeyUp = 200;
inline constexpr int kKeyDown = 208;

}  // namespace velm
