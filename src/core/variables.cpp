/*
 * Maps each variable code onto its packed bank for reading and writing. bankValue is shared by
 * readOperand and readForExpression; they differ only in codes past the banks, which give a
 * constant or a random number. writeVariable narrows each value to its bank's element width. The S
 * and G accessors check the index themselves rather than going through codes. The random
 * generator's state lives in Variables, so expression reads change it.
 */
#include "core/variables.h"

#include "core/system_texts.h"

namespace velm {
namespace {

// Flag n is bit n % 8 of byte n / 8; n = 13 touches byte 1, mask 0x20.
void setFlagBit(std::span<std::uint8_t> bank, int n, bool on) {
  const auto bit = static_cast<std::uint8_t>(1u << (n % 8));
  if (on) {
    bank[n / 8] |= bit;
  } else {
    bank[n / 8] &= static_cast<std::uint8_t>(~bit);
  }
}

// The value of a bank element; nullopt when the code names no element.
std::optional<std::int32_t> bankValue(const Variables& vars, std::int32_t code) {
  // Each test relies on the earlier ones having excluded lower codes, so the bank starts must stay
  // in ascending order here. For example, 50999 lands in E as flag 999 (byte 124, bit 7).
  if (code < kCodeV) return std::nullopt;
  if (code < kCodeB) return vars.v[code - kCodeV];
  if (code < kCodeF) return vars.b[code - kCodeB];
  if (code < kCodeE) return flagBit(vars.f, code - kCodeF) ? 1 : 0;
  if (code < kCodeD) return flagBit(vars.e, code - kCodeE) ? 1 : 0;
  if (code < kCodeR) return vars.d[code - kCodeD];
  if (code < kCodeS) return vars.r[code - kCodeR];
  if (code < kCodeL) return vars.s[code - kCodeS];
  if (code < kCodeG) return vars.l[code - kCodeL];
  if (code < kCodeConstant) return vars.g[code - kCodeG];
  return std::nullopt;
}

// One step of a 64-bit SplitMix generator: small, fast, and every seed
// (including 0) gives a full-period sequence.
std::uint64_t nextRandom(std::uint64_t& state) {
  state += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

std::string_view reportText(VariableReport report) {
  return report == VariableReport::kOutOfRange ? kReportOutOfRange : kReportBadExpression;
}

void clearGameVariables(Variables& vars) {
  vars.v.fill(0);
  vars.b.fill(0);
  vars.f.fill(0);
  vars.d.fill(0);
  vars.r.fill(0);
  vars.s.fill(0);
  vars.l.fill(0);
}

void seedRandom(Variables& vars, std::uint64_t seed) { vars.random_state = seed; }

std::int32_t randomBelow(Variables& vars, std::int32_t bound) {
  // Q0 and negative bounds return before the generator steps, so they consume no number from the
  // sequence.
  if (bound <= 0) return 0;
  // The high 32 bits scaled onto 0 .. bound-1 (no modulo bias worth noting
  // for bounds this small).
  const std::uint64_t r = nextRandom(vars.random_state) >> 32;
  // Multiplying by bound and keeping the high 32 bits maps 0 .. 2^32-1 onto 0 .. bound-1. For
  // example, r = 0x80000000 with bound 10 gives 5.
  return static_cast<std::int32_t>((r * static_cast<std::uint64_t>(bound)) >> 32);
}

bool flagBit(std::span<const std::uint8_t> bank, int n) { return (bank[n / 8] >> (n % 8)) & 1; }

std::int32_t readOperand(const Variables& vars, std::int32_t code, const ReportSink& sink) {
  if (auto value = bankValue(vars, code)) return *value;
  // 55107 gives the constant 7, while 65100 and up fall through to the report.
  if (code >= kCodeConstant && code < kCodeConstantEnd) return code - kCodeConstant;
  sink(VariableReport::kOutOfRange);
  return 0;
}

std::int32_t readForExpression(Variables& vars, std::int32_t code, const ReportSink& sink) {
  if (auto value = bankValue(vars, code)) return *value;
  // 55106 yields 0..5. Unlike readOperand, this step advances random_state, which is why vars is
  // not const.
  if (code >= kCodeConstant && code < kCodeRandomEnd)
    return randomBelow(vars, code - kCodeConstant);
  sink(VariableReport::kOutOfRange);
  return 0;
}

bool writeVariable(Variables& vars, std::int32_t code, std::int32_t value, const ReportSink& sink) {
  // Narrowing keeps the low bits: two's complement conversion is defined in
  // C++20, so V1 = 40000 stores -25536 and B5 = 300 stores 44.
  if (code >= kCodeV && code < kCodeB) {
    vars.v[code - kCodeV] = static_cast<std::int16_t>(value);
  } else if (code >= kCodeB && code < kCodeF) {
    vars.b[code - kCodeB] = static_cast<std::uint8_t>(value);
  } else if (code >= kCodeF && code < kCodeE) {
    setFlagBit(vars.f, code - kCodeF, value != 0);
  } else if (code >= kCodeE && code < kCodeD) {
    // An E flag records that something happened once; 0 never clears it.
    if (value != 0) setFlagBit(vars.e, code - kCodeE, true);
  } else if (code >= kCodeD && code < kCodeR) {
    vars.d[code - kCodeD] = value;
  } else if (code >= kCodeR && code < kCodeS) {
    vars.r[code - kCodeR] = value;
  } else if (code >= kCodeS && code < kCodeL) {
    vars.s[code - kCodeS] = value;
  } else if (code >= kCodeL && code < kCodeG) {
    vars.l[code - kCodeL] = static_cast<std::int16_t>(value);
  } else if (code >= kCodeG && code < kCodeConstant) {
    vars.g[code - kCodeG] = value;
  } else {
    sink(VariableReport::kOutOfRange);
    // Nothing was stored, and true tells the caller the write failed.
    return true;
  }
  return false;
}

std::optional<std::int32_t> readOperandAt(const Variables& vars, std::span<const std::uint8_t> code,
                                          std::uint32_t& pc, const ReportSink& sink) {
  // Testing pc >= size first keeps the unsigned subtraction code.size() - pc from wrapping.
  if (pc >= code.size() || code.size() - pc < 2) return std::nullopt;
  // The bytes 0x10 0x27 give 10000, which is B0. kNoVariable (65535) lies past the constants and
  // so reports kOutOfRange and reads 0.
  const std::int32_t variable = code[pc] | (code[pc + 1] << 8);
  pc += 2;
  return readOperand(vars, variable, sink);
}

std::int32_t systemVariable(const Variables& vars, int index) {
  if (index < 0 || index >= kSCount) return 0;
  return vars.s[static_cast<std::size_t>(index)];
}

void setSystemVariable(Variables& vars, int index, std::int32_t value) {
  if (index < 0 || index >= kSCount) return;
  vars.s[static_cast<std::size_t>(index)] = value;
}

std::int32_t settingValue(const Variables& vars, int index) {
  if (index < 0 || index >= kGCount) return 0;
  return vars.g[static_cast<std::size_t>(index)];
}

void setSettingValue(Variables& vars, int index, std::int32_t value) {
  if (index < 0 || index >= kGCount) return;
  vars.g[static_cast<std::size_t>(index)] = value;
}

}  // namespace velm
