/*
 * Turns a compiled script into its byte image. The total size after the header is computed first,
 * a zero-filled buffer of header plus that size is allocated, and the parts are then copied in at
 * a running offset. Multi-byte fields are written little-endian.
 */
#include "script/compiler/compiled_image.h"

#include <cstring>

namespace velm {

namespace {

// Writes the low 16 bits of v, low byte first; putU32 writes two such halves.
void putU16(Bytes& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void putU32(Bytes& out, std::size_t at, std::uint32_t v) {
  putU16(out, at, v & 0xFFFF);
  putU16(out, at + 2, v >> 16);
}

// Copies a string and its terminating zero to out[at]; returns the next position.
std::size_t putZeroTerminated(Bytes& out, std::size_t at, const std::string& text) {
  if (!text.empty()) std::memcpy(out.data() + at, text.data(), text.size());
  out[at + text.size()] = 0;
  return at + text.size() + 1;
}

}  // namespace

Bytes buildCompiledImage(const CompiledScript& script) {
  // Code bytes, two per label offset, and each string and label name plus its zero byte: 10 code
  // bytes, one label "L" and strings "A" and "BC" give 10 + 2 + 2 + 3 + 2 = 19.
  std::size_t size = script.code.size() + 2 * script.label_addresses.size();
  for (const std::string& s : script.strings) size += s.size() + 1;
  for (const std::string& s : script.label_names) size += s.size() + 1;
  Bytes out(kScriptImageHeaderSize + size, 0);
  putU32(out, 0, static_cast<std::uint32_t>(size));
  putU32(out, 4, static_cast<std::uint32_t>(script.code.size()));
  putU16(out, 8, static_cast<std::uint32_t>(script.strings.size()));
  putU16(out, 10, static_cast<std::uint32_t>(script.label_addresses.size()));
  putU16(out, 12, script.line_count);
  std::size_t at = kScriptImageHeaderSize;
  if (!script.code.empty()) std::memcpy(out.data() + at, script.code.data(), script.code.size());
  at += script.code.size();
  for (std::uint16_t offset : script.label_addresses) {
    putU16(out, at, offset);
    at += 2;
  }
  for (const std::string& s : script.strings) at = putZeroTerminated(out, at, s);
  for (const std::string& s : script.label_names) at = putZeroTerminated(out, at, s);
  return out;
}

}  // namespace velm
