/*
 * Tests the listing that turns a compiled script back into readable text. A helper compiles source
 * lines with no definitions or options, packs them with buildCompiledImage and lists the image
 * with disassembleImage. Other checks call disassembleCode on a CompiledScript directly,
 * optionally passing a flag that reports damage. The cases cover a full listing, operand decoding,
 * naming every command table row by its keyword, and how truncated or inconsistent code is
 * reported.
 */
#include "script/compiler/disassembler.h"

#include <gtest/gtest.h>

#include "script/compiler/command_table.h"
#include "script/compiler/compiled_image.h"
#include "script/compiler/compiler.h"

namespace velm {
namespace {

// Returns an empty string when listing fails, after recording the error text, so the caller's
// string match fails instead of throwing.
std::string listing(const std::vector<std::string>& lines) {
  Bytes image = buildCompiledImage(compileSource(lines, {}, {}).script);
  std::string error;
  std::optional<std::string> text = disassembleImage(image, error);
  EXPECT_TRUE(text) << error;
  return text.value_or("");
}

TEST(Disassembler, ListsTheWorkedExample) {
  // The compiler adds PAGE_WAIT and END after the three source lines. GO resolves to 0x0005, the
  // same offset the label table gives START, which is the IF record after the LABEL record. The
  // end marker sits at 0x0023 = 35, one byte short of the 36-byte code size.
  EXPECT_EQ(listing({":START", "@IF V1=1 @GO START", "Hello"}),
            "size 56, code 36, strings 2, labels 1, lines 3\n"
            "0x0000  L0  LABEL 0 :START\n"
            "0x0005  L1  IF V1 = 1\n"
            "0x000F  L1  GO \"START\" -> 0x0005\n"
            "0x0015  L2  TEXT \"Hello\"\n"
            "0x001B  L3  PAGE_WAIT\n"
            "0x001F  L3  END\n"
            "0x0023  end\n"
            "labels:\n"
            "  0 START -> 0x0005\n"
            "strings:\n"
            "  0 \"START\"\n"
            "  1 \"Hello\"\n");
}

TEST(Disassembler, DecodesOperands) {
  struct Case {
    std::string source;
    std::string record;  // the listing line of the source's first record, after "L0  "
  };
  const std::vector<Case> cases = {
      {"!V5=V1+2*3", "ASSIGN V5 = V1 + 2 * 3"},
      {"!B2=Q10-300&F1<>70000", "ASSIGN B2 = Q10 - 300 & F1 <> 70000"},
      {"@OBJ_SET 3,10,S5", "OBJ_SET 3 const 10 S5"},
      {"@SPR A,B,300", "SPR trans 300ms \"A\" \"B\""},
      {"@OBJ_PACK 1,2,-3", "OBJ_PACK 1 (2,-3)"},
      {"@WATCH 2,G7", "WATCH 2 G7"},
      {"@SELECT L3", "SELECT preselect L3 options 0 end 0x0009"},
      {">$2", "NAME $2"},
  };
  for (const Case& c : cases) {
    std::string text = listing({c.source});
    EXPECT_NE(text.find("0x0000  L0  " + c.record + "\n"), std::string::npos) << text;
  }
}

// Every command of the table compiles to its row's opcode, and the listing
// names that record by the command's first keyword.
TEST(Disassembler, NamesEveryCommandByItsKeyword) {
  // Gives each layout an argument text it accepts so every row compiles to a record; any layout
  // not named takes a single word.
  auto argumentsFor = [](CommandLayout layout) -> std::string {
    switch (layout) {
      case CommandLayout::kNone:
      case CommandLayout::kUntil:
      case CommandLayout::kTwSet:
        return "";
      case CommandLayout::kIf:
        return "V1=1 @STOP";
      case CommandLayout::kLoop:
        return "V1=1";
      case CommandLayout::kShake:
      case CommandLayout::kObjPack:
      case CommandLayout::kObj:
        return "1,2,3";
      case CommandLayout::kBring:
        return "FAST,1";
      case CommandLayout::kWatch:
      case CommandLayout::kObjectMode:
        return "ON";
      case CommandLayout::kObjLoad:
        return "V1,A";
      case CommandLayout::kObjSet:
        return "1,ON";
      case CommandLayout::kS16:
      case CommandLayout::kU8:
      case CommandLayout::kU8Text:
      case CommandLayout::kTransition:
        return "1";
      default:
        return "A";
    }
  };
  for (const CommandRow& row : kCommandTable) {
    std::string primary;
    // Rows that share an opcode are aliases; the first row with that opcode gives the name that
    // opcodeName and the listing use.
    for (const CommandRow& other : kCommandTable) {
      if (other.opcode == row.opcode) {
        primary = std::string(other.keyword);
        break;
      }
    }
    if (primary.ends_with(' ')) primary.pop_back();
    std::string keyword(row.keyword);
    // A keyword without a trailing space gets one so its arguments stay separate; keywords already
    // ending in a space are used as stored.
    if (!keyword.ends_with(' ')) keyword += ' ';
    const std::string source = "@" + keyword + argumentsFor(row.layout);
    CompiledScript s = compileSource({source}, {}, {}).script;
    // Byte 3 is the first record's opcode: two bytes come first, then the length byte at 2, as in
    // the hand-built records below.
    ASSERT_GE(s.code.size(), 4u) << source;
    EXPECT_EQ(s.code[3], static_cast<std::uint8_t>(row.opcode)) << source;
    EXPECT_EQ(opcodeName(s.code[3]), primary) << source;
    EXPECT_NE(disassembleCode(s).find("0x0000  L0  " + primary), std::string::npos) << source;
  }
}

TEST(Disassembler, DamagedImagesGiveErrorsOrMarkedRecords) {
  std::string error;
  // Ten zero bytes are no readable image, so nothing is returned and the error is set.
  EXPECT_FALSE(disassembleImage(Bytes(10, 0), error));
  EXPECT_FALSE(error.empty());
  // A record whose length runs past the code.
  CompiledScript s;
  // The length byte says 9, but only five code bytes exist, so the record runs past the code and
  // is flagged.
  s.code = {0, 0, 9, 1, 0};
  bool damaged = false;
  std::string text = disassembleCode(s, &damaged);
  EXPECT_TRUE(damaged);
  EXPECT_NE(text.find("damaged"), std::string::npos) << text;
  // An operand past the record: TEXT with length 2 (one operand byte).
  s.code = {0, 0, 2, 1, 0, 0};
  text = disassembleCode(s);
  EXPECT_NE(text.find("operands past the record"), std::string::npos) << text;
  // An expression without its end token.
  s.code = {0, 0, 3, 6, 0, 1, 0};
  damaged = false;
  text = disassembleCode(s, &damaged);
  EXPECT_TRUE(damaged);
  EXPECT_NE(text.find("ASSIGN V1 ?"), std::string::npos) << text;
}

}  // namespace
}  // namespace velm
