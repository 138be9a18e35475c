// Readable listings of compiled script images, for authors and tests: the
// header fields, one line per record (offset, line number, opcode name and
// decoded operands), then the labels and the strings. Damaged images give an
// error text instead; a damaged record is listed as such and the listing goes
// on at the next record its length names.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "archive/script_archive.h"

namespace velm {

// Name of a variable code: "V12", "S1", "G5"; "const 5" for a command
// operand constant; "Q5" for the random operand of an expression; "none"
// for 0xFFFF; "code N" for any other code.
std::string variableName(std::uint16_t code, bool in_expression);

// Infix text of the expression starting at `at` in `code`, bounded by
// `end`; `at` is left after the end token. "?" marks a truncated stream.
std::string expressionText(std::span<const std::uint8_t> code, std::size_t& at, std::size_t end);

// The record lines of an unpacked script (one per record, '\n'-separated).
// `damaged`, when given, is set when any record is damaged.
std::string disassembleCode(const CompiledScript& script, bool* damaged = nullptr);

// The whole listing of an image (code page 932 text); nullopt with a message
// in `error` when the image cannot be unpacked.
std::optional<std::string> disassembleImage(std::span<const std::uint8_t> image,
                                            std::string& error);

}  // namespace velm
