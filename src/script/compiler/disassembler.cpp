/*
 * Turns compiled script code back into text. disassembleCode walks the records one by one, and
 * each record's opcode picks a case in decodeOperands. That case pulls its operands through an
 * OperandReader bounded by the record's end, so an overrun is flagged instead of being read from
 * the next record. Expressions are rendered by expressionText and variable codes by variableName;
 * string indexes show as the quoted string, and jump targets show with any label at that address.
 * disassembleImage unpacks an image first, then puts a header line before the records and the
 * label and string tables after them.
 */
#include "script/compiler/disassembler.h"

#include <array>
#include <cstdio>

#include "script/compiler/command_table.h"

namespace velm {

std::string_view opcodeName(std::uint8_t opcode) {
  // No default: the compiler warns when an opcode has no name here.
  switch (static_cast<Opcode>(opcode)) {
    case Opcode::kNop:
      return "NOP";
    case Opcode::kText:
      return "TEXT";
    case Opcode::kComment:
      return "COMMENT";
    case Opcode::kEmptyLine:
      return "EMPTY";
    case Opcode::kPageWait:
      return "PAGE_WAIT";
    case Opcode::kClickWait:
      return "CLICK_WAIT";
    case Opcode::kAssign:
      return "ASSIGN";
    case Opcode::kLabel:
      return "LABEL";
    case Opcode::kBlockOpen:
      return "BLOCK";
    case Opcode::kBlockClose:
      return "BLOCK_END";
    case Opcode::kOption:
      return "OPTION";
    case Opcode::kPlayerName:
      return "NAME";
    case Opcode::kSpeaker:
      return "SPEAKER";
    case Opcode::kUnknown:
      return "UNKNOWN";
    case Opcode::kBg:
      return "BG";
    case Opcode::kBgKeep:
      return "BGKEEP";
    case Opcode::kSpr:
      return "SPR";
    case Opcode::kClearSprites:
      return "CLRS";
    case Opcode::kVoice:
      return "CV";
    case Opcode::kSound:
      return "SE";
    case Opcode::kSoundLoop:
      return "SELOOP";
    case Opcode::kSoundOff:
      return "SEOFF";
    case Opcode::kCrossFade:
      return "XFADE";
    case Opcode::kMusic:
      return "MUSIC";
    case Opcode::kJump:
      return "JMP";
    case Opcode::kCall:
      return "CALL";
    case Opcode::kGo:
      return "GO";
    case Opcode::kIf:
      return "IF";
    case Opcode::kElse:
      return "ELSE";
    case Opcode::kEnd:
      return "END";
    case Opcode::kStop:
      return "STOP";
    case Opcode::kSelect:
      return "SELECT";
    case Opcode::kClickMap:
      return "CLICKMAP";
    case Opcode::kShake:
      return "SHAKE";
    case Opcode::kWinOpen:
      return "WIN_OPEN";
    case Opcode::kWinClose:
      return "WIN_CLOSE";
    case Opcode::kSleep:
      return "SLEEP";
    case Opcode::kUntil:
      return "UNTIL";
    case Opcode::kGameInit:
      return "GAMEINIT";
    case Opcode::kLoop:
      return "LOOP";
    case Opcode::kSwitch:
      return "SWITCH";
    case Opcode::kBring:
      return "BRING";
    case Opcode::kTitle:
      return "TITLE";
    case Opcode::kSaveCtrl:
      return "SAVECTRL";
    case Opcode::kMask:
      return "MASK";
    case Opcode::kMap:
      return "MAP";
    case Opcode::kDebugMode:
      return "DBG_MODE";
    case Opcode::kGameClear:
      return "GAMECLR";
    case Opcode::kExitGame:
      return "EXITGAME";
    case Opcode::kLoad:
      return "LOAD";
    case Opcode::kWhipper:
      return "WHIPPER";
    case Opcode::kSetName:
      return "SETNAME";
    case Opcode::kConfig:
      return "CONFIG";
    case Opcode::kViewer:
      return "VIEWER";
    case Opcode::kOverlay:
      return "OVR";
    case Opcode::kWatch:
      return "WATCH";
    case Opcode::kObject:
      return "OBJECT";
    case Opcode::kObjLoad:
      return "OBJ_LOAD";
    case Opcode::kObjSetState:
    case Opcode::kObjSetValues:
      return "OBJ_SET";
    case Opcode::kObjPack:
      return "OBJ_PACK";
    case Opcode::kObjAnimState:
    case Opcode::kObjAnimValues:
      return "OBJ_ANIM";
    case Opcode::kAnim:
      return "ANIM";
    case Opcode::kMaintenance:
      return "MAINTENANCE";
    case Opcode::kBreak:
      return "BREAK";
    case Opcode::kMakeMask:
      return "MAKE_MASK";
    case Opcode::kTwSetNone:
      return "TW_SET";
    case Opcode::kWeb:
      return "WEB";
    case Opcode::kFace:
      return "FACE";
    case Opcode::kVsync:
      return "VSYNC";
    case Opcode::kObj:
      return "OBJ";
    case Opcode::kTextWindow:
      return "TW_FRAME";
  }
  // Reached for any byte that is none of the enumerators above, so an unknown opcode still gets a
  // printable name.
  return "OP?";
}

namespace {

// Prints at least four upper-case hex digits and more when needed: 26 gives "0x001A", 70000 gives
// "0x11170".
std::string hex4(std::size_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%04zX", v);
  return buf;
}

// Reads operands inside one record; any read past the record sets `bad`.
struct OperandReader {
  std::span<const std::uint8_t> code;
  // at is the next byte to read and end is one past the record's last byte; reads never pass end.
  std::size_t at;
  std::size_t end;
  // Once set it stays set, and later reads return 0, so a decoder can finish its text and the
  // caller checks the flag once afterwards.
  bool bad = false;

  std::uint32_t u8() {
    if (at + 1 > end) {
      bad = true;
      return 0;
    }
    return code[at++];
  }
  // Little-endian: bytes 0x34 then 0x12 give 0x1234.
  std::uint32_t u16() {
    std::uint32_t lo = u8();
    std::uint32_t hi = u8();
    return lo | (hi << 8);
  }
  // Sign-extends the 16-bit value, so 0xFFFF reads as -1.
  std::int32_t s16() { return static_cast<std::int16_t>(static_cast<std::uint16_t>(u16())); }
};

// kNoString shows as none, and an index past the table shows as "#N?", so a bad index is visible
// without reading out of range.
std::string quoted(const CompiledScript& s, std::uint32_t index) {
  if (index == kNoString) return "none";
  if (index >= s.strings.size()) return "#" + std::to_string(index) + "?";
  return "\"" + s.strings[index] + "\"";
}

// Values below 128 are a transition number; 128 and above are a duration in steps of 100 ms, so
// 128 gives 100ms and 130 gives 300ms.
std::string transitionText(std::uint32_t t) {
  if (t < 128) return "trans " + std::to_string(t);
  return "trans " + std::to_string((t - 127) * 100) + "ms";
}

// Appends every label whose address equals the target, so two labels at one address both appear.
std::string targetText(const CompiledScript& s, std::uint32_t target) {
  std::string out = "-> " + hex4(target);
  for (std::size_t i = 0; i < s.label_addresses.size() && i < s.label_names.size(); ++i) {
    if (s.label_addresses[i] == target) out += " :" + s.label_names[i];
  }
  return out;
}

// A menu operand is a one-byte option count, that many two-byte targets, then one more target for
// the end; the loop stops early once a read overruns the record.
void menuTargets(const CompiledScript& s, OperandReader& r, std::string& out) {
  std::uint32_t n = r.u8();
  out += " options " + std::to_string(n);
  for (std::uint32_t i = 0; i < n && !r.bad; ++i) out += " " + hex4(r.u16());
  out += " end " + hex4(r.u16());
  (void)s;
}

// Each case reads the operands in the order the record stores them; if it reads fewer bytes than
// the record holds, disassembleCode lists the rest as extra bytes and counts them as damage.
std::string decodeOperands(const CompiledScript& s, std::uint8_t opcode, OperandReader& r) {
  std::string out;
  auto add = [&](const std::string& t) { out += " " + t; };
  auto expr = [&] {
    std::string e = expressionText(r.code, r.at, r.end);
    if (e.ends_with("?")) r.bad = true;  // no end token inside the record
    add(e);
  };
  switch (static_cast<Opcode>(opcode)) {
    case Opcode::kText:
    case Opcode::kComment:
    case Opcode::kSpeaker:
    case Opcode::kUnknown:
    case Opcode::kVoice:
    case Opcode::kSound:
    case Opcode::kSoundLoop:
    case Opcode::kCrossFade:
    case Opcode::kJump:
    case Opcode::kCall:
    case Opcode::kTitle:
    case Opcode::kMask:
    case Opcode::kAnim:
    case Opcode::kWeb:
      add(quoted(s, r.u16()));
      break;
    // Go names its target by string: each label whose name equals that string is listed with its
    // address.
    case Opcode::kGo: {
      std::uint32_t index = r.u16();
      add(quoted(s, index));
      if (index < s.strings.size()) {
        for (std::size_t i = 0; i < s.label_names.size() && i < s.label_addresses.size(); ++i) {
          if (s.label_names[i] == s.strings[index]) add("-> " + hex4(s.label_addresses[i]));
        }
      }
      break;
    }
    case Opcode::kAssign:
    case Opcode::kIf:
    case Opcode::kLoop:
      expr();
      break;
    // The label index is one byte and is shown with its name when it lies inside the table.
    case Opcode::kLabel: {
      std::uint32_t index = r.u8();
      add(std::to_string(index));
      if (index < s.label_names.size()) add(":" + s.label_names[index]);
      break;
    }
    // Block open shows its end address as raw hex, while block close resolves its target to label
    // names.
    case Opcode::kBlockOpen: {
      add("kind " + std::to_string(r.u8()));
      add("end " + hex4(r.u16()));
      break;
    }
    case Opcode::kBlockClose: {
      add("kind " + std::to_string(r.u8()));
      add(targetText(s, r.u16()));
      break;
    }
    case Opcode::kOption:
      add(quoted(s, r.u16()));
      add("if");
      expr();
      break;
    case Opcode::kPlayerName:
      add("$" + std::to_string(r.u8()));
      break;
    case Opcode::kBg:
    case Opcode::kBgKeep:
    case Opcode::kOverlay: {
      add(transitionText(r.u8()));
      add(quoted(s, r.u16()));
      break;
    }
    case Opcode::kSpr: {
      add(transitionText(r.u8()));
      // A one-byte count is followed by that many string indexes.
      std::uint32_t n = r.u8();
      for (std::uint32_t i = 0; i < n && !r.bad; ++i) add(quoted(s, r.u16()));
      break;
    }
    case Opcode::kClearSprites:
      add(transitionText(r.u8()));
      break;
    case Opcode::kMusic:
    case Opcode::kSleep:
      add(std::to_string(r.s16()));
      break;
    case Opcode::kSelect:
      // The preselect code is decoded as inside an expression, so a value in the random range
      // shows as Q rather than const.
      add("preselect " + variableName(static_cast<std::uint16_t>(r.u16()), true));
      menuTargets(s, r, out);
      break;
    case Opcode::kClickMap:
      add(quoted(s, r.u16()));
      menuTargets(s, r, out);
      break;
    case Opcode::kSwitch:
      menuTargets(s, r, out);
      break;
    case Opcode::kShake: {
      add(std::to_string(r.u8()));
      add(std::to_string(r.s16()));
      add(std::to_string(r.s16()));
      break;
    }
    case Opcode::kUntil:
    case Opcode::kSaveCtrl:
    case Opcode::kDebugMode:
    case Opcode::kWhipper:
    case Opcode::kViewer:
    case Opcode::kObject:
    case Opcode::kMaintenance:
    case Opcode::kMakeMask:
    case Opcode::kTextWindow:
      add(std::to_string(r.u8()));
      break;
    case Opcode::kBring: {
      add("speed " + std::to_string(r.u8()));
      std::uint32_t n = r.u8();
      for (std::uint32_t i = 0; i < n && !r.bad; ++i) add(std::to_string(r.u8()));
      break;
    }
    // 255 and 254 are switches with no further operand; any other value is followed by a variable
    // code.
    case Opcode::kWatch: {
      std::uint32_t v = r.u8();
      if (v == 255) {
        add("ON");
      } else if (v == 254) {
        add("OFF");
      } else {
        add(std::to_string(v));
        add(variableName(static_cast<std::uint16_t>(r.u16()), false));
      }
      break;
    }
    case Opcode::kObjLoad: {
      add(variableName(static_cast<std::uint16_t>(r.u16()), false));
      add(quoted(s, r.u16()));
      add(std::to_string(r.u8()));
      break;
    }
    case Opcode::kObjSetState:
    case Opcode::kObjAnimState: {
      add(std::to_string(r.u8()));
      std::uint32_t state = r.u8();
      // States 0, 1 and 2 have names; other values print as numbers.
      add(state == 0 ? "OFF" : state == 1 ? "ON" : state == 2 ? "PRI" : std::to_string(state));
      break;
    }
    case Opcode::kObjSetValues:
    case Opcode::kObjAnimValues: {
      add(std::to_string(r.u8()));
      add(variableName(static_cast<std::uint16_t>(r.u16()), false));
      add(variableName(static_cast<std::uint16_t>(r.u16()), false));
      break;
    }
    // A one-byte value, then a count of signed 16-bit pairs, each shown as (a,b).
    case Opcode::kObjPack: {
      add(std::to_string(r.u8()));
      std::uint32_t n = r.u8();
      for (std::uint32_t i = 0; i < n && !r.bad; ++i) {
        std::int32_t a = r.s16();
        std::int32_t b = r.s16();
        add("(" + std::to_string(a) + "," + std::to_string(b) + ")");
      }
      break;
    }
    case Opcode::kFace: {
      add("time " + std::to_string(r.u8()));
      add(quoted(s, r.u16()));
      break;
    }
    case Opcode::kObj: {
      std::uint32_t n = r.u8();
      for (std::uint32_t i = 0; i < n && !r.bad; ++i) {
        add(variableName(static_cast<std::uint16_t>(r.u16()), false));
      }
      break;
    }
    default:
      break;  // no operands
  }
  return out;
}

}  // namespace

// Banks are tried from last to first. Bank i covers codes from its base up to the next bank's
// base, and the last bank reaches up to kConstantBase. The offset from the base becomes the
// number, so a code 12 above the base of the bank with letter 'V' gives "V12".
std::string variableName(std::uint16_t code, bool in_expression) {
  if (code == kNoVariable) return "none";
  for (std::size_t i = kVariableBanks.size(); i-- > 0;) {
    const VariableBank& b = kVariableBanks[i];
    std::size_t limit = i + 1 < kVariableBanks.size() ? kVariableBanks[i + 1].base : kConstantBase;
    if (code >= b.base && code < limit)
      return std::string(1, b.letter) + std::to_string(code - b.base);
  }
  // Above the banks, an expression shows codes up to kConstantBase + kRandomMax inclusive as Q
  // plus the offset, while a command operand shows codes below kConstantBase + 10000 as a
  // constant; anything else is printed raw.
  if (in_expression) {
    if (code <= kConstantBase + kRandomMax) return "Q" + std::to_string(code - kConstantBase);
  } else if (code < kConstantBase + 10000) {
    return "const " + std::to_string(code - kConstantBase);
  }
  return "code " + std::to_string(code);
}

// A token below kTokenByte is the high byte of a two-byte variable code whose low byte follows.
// kTokenByte, kTokenShort and kTokenLong introduce a little-endian literal of 1, 2 or 4 bytes,
// kTokenEnd stops, and any other token is an operator.
std::string expressionText(std::span<const std::uint8_t> code, std::size_t& at, std::size_t end) {
  std::string out;
  auto put = [&](const std::string& t) {
    if (!out.empty()) out += ' ';
    out += t;
  };
  auto byte = [&](std::uint8_t& b) {
    if (at >= end) return false;
    b = code[at++];
    return true;
  };
  for (;;) {
    std::uint8_t t = 0;
    // Running out of bytes before kTokenEnd appends "?" and leaves at equal to end.
    if (!byte(t)) {
      put("?");
      return out;
    }
    if (t == kTokenEnd) return out;
    if (t < kTokenByte) {
      std::uint8_t lo = 0;
      if (!byte(lo)) {
        put("?");
        return out;
      }
      put(variableName(static_cast<std::uint16_t>(t << 8 | lo), true));
      continue;
    }
    if (t == kTokenByte || t == kTokenShort || t == kTokenLong) {
      int n = t == kTokenByte ? 1 : t == kTokenShort ? 2 : 4;
      std::uint32_t v = 0;
      for (int i = 0; i < n; ++i) {
        std::uint8_t b = 0;
        if (!byte(b)) {
          put("?");
          return out;
        }
        v |= static_cast<std::uint32_t>(b) << (8 * i);
      }
      // A one-byte literal stays unsigned (0 to 255), a two-byte one is sign-extended (0xFE 0xFF
      // gives -2), and a four-byte one is reinterpreted as a signed 32-bit value.
      std::int32_t value = n == 1   ? static_cast<std::int32_t>(v)
                           : n == 2 ? static_cast<std::int16_t>(static_cast<std::uint16_t>(v))
                                    : static_cast<std::int32_t>(v);
      put(std::to_string(value));
      continue;
    }
    static constexpr std::array<std::string_view, 19> kOps = {
        "+", "-", "*", "/", "AND", "OR", "%", "=", "<>", ">", ">=", "<", "<=", "&", "|", "[", "]"};
    // Operator tokens run consecutively from kTokenAdd, so kTokenAdd prints "+", kTokenAdd + 1
    // prints "-", and so on.
    put(std::string(kOps[t - kTokenAdd]));
  }
}

// Each record is a signed 16-bit little-endian source line, a one-byte length, and that many bytes
// starting with the opcode; the code must end with a single zero byte. A record at 0x0010 with
// length 5 ends before 0x0018, where the next one starts.
std::string disassembleCode(const CompiledScript& s, bool* damaged) {
  std::string out;
  bool bad = false;
  std::span<const std::uint8_t> code(s.code);
  std::size_t at = 0;
  while (at < code.size()) {
    // Only a zero as the very last byte ends the listing, and the damage flag then reports what
    // earlier records showed.
    if (code[at] == 0 && at + 1 == code.size()) {
      out += hex4(at) + "  end\n";
      if (damaged) *damaged = bad;
      return out;
    }
    // Fewer than four bytes left (line, length, opcode), when they are not the end byte, cannot
    // hold a record, so the listing stops here as damaged.
    if (at + 4 > code.size()) {
      out += hex4(at) + "  damaged: record header past the code\n";
      if (damaged) *damaged = true;
      return out;
    }
    std::int16_t line = static_cast<std::int16_t>(code[at] | (code[at + 1] << 8));
    std::size_t length = code[at + 2];
    std::size_t next = at + 3 + length;
    // A length reaching past the code leaves no reliable place for the next record, so the listing
    // stops instead of guessing one.
    if (next > code.size()) {
      out +=
          hex4(at) + "  damaged: record of length " + std::to_string(length) + " past the code\n";
      if (damaged) *damaged = true;
      return out;
    }
    out += hex4(at) + "  L" + std::to_string(line) + "  ";
    // A zero-length record has no opcode; it is marked and skipped, because its length still
    // locates the next record.
    if (length == 0) {
      bad = true;
      out += "(no opcode)\n";
      at = next;
      continue;
    }
    std::uint8_t opcode = code[at + 3];
    // The reader starts after the opcode and is bounded by next, so a decoder cannot consume the
    // following record's bytes.
    OperandReader r{code, at + 4, next};
    out += std::string(opcodeName(opcode));
    out += decodeOperands(s, opcode, r);
    if (r.bad) out += "  [damaged: operands past the record]";
    // Unread bytes mean the record is longer than its opcode's operands; they are listed and
    // counted as damage.
    if (!r.bad && r.at != next) out += "  [" + std::to_string(next - r.at) + " extra bytes]";
    bad = bad || r.bad || r.at != next || length == 0;
    out += "\n";
    at = next;
  }
  // Reaching the end of the code without the final zero byte counts as damage, and so does empty
  // code.
  out += hex4(at) + "  damaged: no end byte\n";
  if (damaged) *damaged = true;
  return out;
}

std::optional<std::string> disassembleImage(std::span<const std::uint8_t> image,
                                            std::string& error) {
  std::optional<CompiledScript> s = unpackCompiledScript(image, error);
  if (!s) return std::nullopt;
  std::string out;
  // The size shown is the image size without its header.
  out += "size " + std::to_string(image.size() - kScriptImageHeaderSize) + ", code " +
         std::to_string(s->code.size()) + ", strings " + std::to_string(s->strings.size()) +
         ", labels " + std::to_string(s->label_names.size()) + ", lines " +
         std::to_string(s->line_count) + "\n";
  out += disassembleCode(*s);
  out += "labels:\n";
  for (std::size_t i = 0; i < s->label_names.size(); ++i) {
    out += "  " + std::to_string(i) + " " + s->label_names[i] + " -> " +
           hex4(i < s->label_addresses.size() ? s->label_addresses[i] : 0) + "\n";
  }
  out += "strings:\n";
  for (std::size_t i = 0; i < s->strings.size(); ++i) {
    out += "  " + std::to_string(i) + " \"" + s->strings[i] + "\"\n";
  }
  return out;
}

}  // namespace velm
