// The compiled script image as a file: a 16-byte header (size after the
// header, code length, string count, label count, source line count, 0), the
// code, the 16-bit label offsets, the strings and the label names, each
// string and name ending with a zero byte. The same bytes are stored in the
// script archive; unpackCompiledScript (archive/script_archive.h) reads them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/script_archive.h"
#include "platform/files.h"

namespace velm {

// Limits of an image that the interpreter reads back correctly: string
// indexes and block or menu targets are read as signed 16-bit values, label
// indexes are one byte, line numbers are signed 16-bit.
inline constexpr std::size_t kMaxImageStrings = 32767;
inline constexpr std::size_t kMaxBlockTarget = 32767;
inline constexpr std::size_t kMaxSourceLines = 32767;

// Writes the image of a compiled script: header, code, label offsets,
// strings, label names. The caller keeps the parts within the limits above;
// counts are written at their field widths.
Bytes buildCompiledImage(const CompiledScript& script);

}  // namespace velm
