/*
 * Checks the script compiler by feeding it source lines and comparing the bytes it emits against
 * hex written out by hand. The helpers turn hex text into bytes and back. They strip the record
 * that every story script gets appended at its end, and they flatten diagnostics into one string,
 * so each case can be stated as short text. The tests cover the packed image layout and a round
 * trip through unpacking. They also cover each kind of line and command, menus and blocks, rule
 * sections, the size limits that make a script rejected, line splitting, and upper-casing of
 * double-byte text.
 */
#include "script/compiler/compiler.h"

#include <gtest/gtest.h>

#include "script/compiler/compiled_image.h"
#include "script/compiler/disassembler.h"

namespace velm {
namespace {

// Diagnostics and the rejected flag are dropped here, so this suits only tests that look at the
// packed bytes alone.
Bytes compileImage(const std::vector<std::string>& lines, const Definitions& defs = {},
                   CompileOptions options = {}) {
  CompileResult r = compileSource(lines, defs, options);
  return buildCompiledImage(r.script);
}

// "0000 03 01" -> bytes; blanks are ignored.
Bytes fromHex(std::string_view hex) {
  Bytes out;
  std::string digits;
  for (char c : hex) {
    if (c != ' ') digits.push_back(c);
  }
  // Digits are taken in pairs after blanks are removed, so a trailing odd digit is ignored and a
  // non-hex pair makes std::stoi throw.
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Upper-case digits with no separators, so passing expected hex through fromHex and then here
// makes spacing and letter case in the test tables irrelevant.
std::string toHex(const Bytes& bytes) {
  std::string out;
  char buf[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    out += buf;
  }
  return out;
}

// The code of a compiled story script without the record of the appended
// "@end" line and the end byte, which every story script ends with.
std::string codeBeforeEnd(const CompileResult& r) {
  const Bytes& code = r.script.code;
  // Failures come back as readable text instead of throwing, so a mismatch shows up as an ordinary
  // EXPECT_EQ difference.
  if (code.size() < 5) return "short code " + toHex(code);
  Bytes tail(code.end() - 5, code.end());
  // Only the last three of the five bytes are checked, because the first two hold the appended
  // line's number. That number changes with the source length, for example "0100" after a single
  // source line.
  if (tail[2] != 0x01 || tail[3] != 0x1F || tail[4] != 0x00)
    return "no END at the end " + toHex(code);
  return toHex(Bytes(code.begin(), code.end() - 5));
}

std::string joinDiagnostics(const CompileResult& r) {
  std::string out;
  for (const CompileDiagnostic& d : r.diagnostics) {
    if (!out.empty()) out += " | ";
    // Lines are zero-based: a problem on the first source line prints as "0:" and one on the
    // second as "1:".
    out += std::to_string(d.line) + ":" + d.text;
  }
  return out;
}

TEST(CompiledImage, WorkedExampleIsByteIdentical) {
  Bytes image = compileImage({":START", "@IF V1=1 @GO START", "Hello"});
  // The bytes after the header add up to 36 code bytes, 2 label-offset bytes, 12 string bytes and
  // 6 label-name bytes. That is 56 (0x38) in all, and the code part matches the 0x24 in the
  // header.
  const Bytes expected = {
      0x38, 0x00, 0x00, 0x00, 0x24, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x03, 0x00, 0x00,
      0x00,                                                                 // header
      0x00, 0x00, 0x02, 0x07, 0x00,                                         // label 0
      0x01, 0x00, 0x07, 0x1D, 0x00, 0x01, 0xF5, 0xEB, 0x01, 0xFF,           // IF V1 = 1
      0x01, 0x00, 0x03, 0x1C, 0x00, 0x00,                                   // GO string 0
      0x02, 0x00, 0x03, 0x01, 0x01, 0x00,                                   // text string 1
      0x03, 0x00, 0x01, 0x04,                                               // page-end wait
      0x03, 0x00, 0x01, 0x1F,                                               // END
      0x00,                                                                 // end byte
      0x05, 0x00,                                                           // label offset
      'S',  'T',  'A',  'R',  'T',  0,    'H',  'e',  'l',  'l',  'o',  0,  // strings
      'S',  'T',  'A',  'R',  'T',  0,                                      // label name
  };
  // The label offset 0x05 points just past the five-byte label record, at the IF record.
  EXPECT_EQ(image, expected);
}

TEST(CompiledImage, WrittenImageUnpacksToTheSameParts) {
  CompileResult r = compileSource({":L1", "Hello", "@SE boom", ":L2", "#RULE_ETC", "a,b"}, {}, {});
  Bytes image = buildCompiledImage(r.script);
  std::string error;
  // On failure the error text is attached to the assertion message.
  std::optional<CompiledScript> back = unpackCompiledScript(image, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->code, r.script.code);
  EXPECT_EQ(back->strings, r.script.strings);
  EXPECT_EQ(back->label_names, r.script.label_names);
  EXPECT_EQ(back->label_addresses, r.script.label_addresses);
  // Six is the source line count; the "@end" the compiler appends is not counted.
  EXPECT_EQ(back->line_count, 6);
  // Rebuilding from the unpacked parts must give the same bytes, so packing and unpacking lose
  // nothing.
  EXPECT_EQ(buildCompiledImage(*back), image);
}

// In the expected hex, each record starts with a two-byte little-endian source line number and a
// byte counting the bytes that follow it. For example, "0000 04 10 01 0000" has four bytes after
// the count.
struct LineCase {
  std::vector<std::string> lines;
  std::string code;                  // records before the appended END, hex
  // An empty list leaves the string table unchecked, so cases that expect no strings cannot assert
  // an empty table this way.
  std::vector<std::string> strings;  // string table, when checked
  std::string diagnostics;           // "line:text | ..."
};

// Multi-byte operands are little-endian. 300 is written 2C01, and 70000 is 0x00011170, written
// 70110100. A value past 32 bits, like 99999999999, keeps only its low 32 bits, FFE77648.
TEST(Compiler, LineKindsAndCommandsGiveTheirRecords) {
  const std::vector<LineCase> cases = {
      // text, the automatic wait before the next line, and its suppression
      {{"A"}, "0000 03 01 0000  0100 01 04", {"A"}, ""},
      {{"line\\", "more"}, "0000 03 01 0000  0100 03 01 0100  0200 01 04", {"line", "more"}, ""},
      {{"A\x81\x8F", "B"}, "0000 03 01 0000  0100 03 01 0100  0200 01 04", {"A", "B"}, ""},
      // ソ ends in the byte 0x5C, which is no backslash here
      {{"\x83\x5C", "B"},
       "0000 03 01 0000  0100 01 04  0100 03 01 0100  0200 01 04",
       {"\x83\x5C", "B"},
       ""},
      {{"text ;; note"}, "0000 03 01 0000  0100 01 04", {"text "}, ""},
      {{";; note"}, "0000 03 02 0000", {";; note"}, ""},
      {{"/ note"}, "0000 03 02 0000", {"/ note"}, ""},
      {{""}, "0000 01 03", {}, ""},
      {{" \t "}, "0000 01 03", {}, ""},
      {{"\\", "="}, "0000 01 04  0100 01 05", {}, ""},
      // speaker names
      {{">$1"}, "0000 02 0C 01", {}, ""},
      {{">\x81\x90\x82Q"}, "0000 02 0C 02", {}, ""},
      {{">Taro"}, "0000 03 0D 0000", {"Taro"}, ""},
      // pictures, transitions
      {{"@BG X"}, "0000 04 10 01 0000", {"X"}, ""},
      {{"@GRA X"}, "0000 04 10 01 0000", {"X"}, ""},
      {{"@gra bg01"}, "0000 04 10 01 0000", {"BG01"}, ""},
      {{"*GRA bg01"}, "0000 04 10 01 0000", {"BG01"}, ""},
      {{"@GRA bg ;; note"}, "0000 04 10 01 0000", {"BG "}, ""},
      {{"@BGKEEP X,300"}, "0000 04 11 82 0000", {"X"}, ""},
      {{"@GRA "}, "0000 01 00", {}, "0:\x83p\x83\x89\x83\x81\x81[\x83^\x95s\x90\xB3"},
      {{"@CLRS 100"}, "0000 02 13 64", {}, ""},
      {{"@CLRB 129"}, "0000 02 13 80", {}, ""},
      {{"@CLRS 200"}, "0000 02 13 81", {}, ""},
      {{"@CLRS 300"}, "0000 02 13 82", {}, ""},
      {{"@CLRS 100000"}, "0000 02 13 FF", {}, ""},
      {{"@CLRS"}, "0000 02 13 01", {}, ""},
      {{"@SPR A,B,300"}, "0000 07 12 82 02 0000 0100", {"A", "B"}, ""},
      {{"@SPR A,,B"}, "0000 09 12 01 03 0000 FFFF 0100", {"A", "B"}, ""},
      {{"@OVR OFF"}, "0000 04 38 01 FFFF", {"OFF"}, ""},
      {{"@FACE F1,0"}, "0000 04 47 00 0000", {"F1"}, ""},
      {{"@FACE ,5"}, "0000 04 47 05 FFFF", {}, ""},
      // keyword matching
      {{"@GRAbg01"}, "0000 03 0E 0000", {"GRAbg01"}, "0:Syntax: GRABG01"},
      {{"@ENDING"}, "0000 01 1F", {}, ""},
      {{"@RETURN"}, "0000 01 1F", {}, ""},
      {{"@MASKPIC1"}, "0000 03 2E 0000", {"PIC1"}, ""},
      {{"@MASK"}, "0000 03 2E FFFF", {""}, ""},
      {{"@OBJ_LOAD 1,X"}, "0000 06 3B 3DD7 0000 01", {"X"}, ""},
      {{"@OBJ_SET 3,ON"}, "0000 03 3C 03 01", {}, ""},
      {{"@OBJ_SET 3,10,V5"}, "0000 06 3D 03 46D7 0500", {}, ""},
      {{"@OBJ_ANIM 2,PRI"}, "0000 03 3F 02 02", {}, ""},
      {{"@OBJ 1,2,S3,4"}, "0000 0A 49 04 3DD7 3ED7 0BCF 40D7", {}, ""},
      {{"@OBJ_PACK 2,1,300,4,-5"}, "0000 0B 3E 02 02 0100 2C01 0400 FBFF", {}, ""},
      {{"@WATCH ON"}, "0000 02 39 FF", {}, ""},
      {{"@WATCH 3,S1"}, "0000 04 39 03 09CF", {}, ""},
      {{"@OBJECT CLR"}, "0000 02 3A FF", {}, ""},
      {{"@BRING FAST,2,3"}, "0000 05 2B 00 02 02 03", {}, ""},
      {{"@SHAKE 1,-2,300"}, "0000 06 23 01 FEFF 2C01", {}, ""},
      {{"@MUSIC 5"}, "0000 03 19 0500", {}, ""},
      {{"@SLEEP $10"}, "0000 03 26 1000", {}, ""},
      {{"@JMP a:b"}, "0000 03 1A 0000", {"A:B"}, ""},
      {{"@CHAIN a:b"}, "0000 03 1A 0000", {"A:B"}, ""},
      {{"@CALL x"}, "0000 03 1B 0000", {"X"}, ""},
      {{"@WEB http://x.jp/A"}, "0000 03 46 0000", {"http:"}, ""},
      {{"@WEB Site"}, "0000 03 46 0000", {"Site"}, ""},
      {{"@MAINTENANCE 3"}, "0000 02 42 03", {}, ""},
      {{"@MAKE_MASK 7"}, "0000 02 44 07", {}, ""},
      {{"@UNTIL"}, "0000 02 27 00", {}, ""},
      {{"@UNTIL CV"}, "0000 02 27 01", {}, ""},
      {{"@UNTIL SE"}, "0000 02 27 02", {}, ""},
      {{"@UNTIL X"}, "0000 02 27 00", {}, "0:\x83p\x83\x89\x83\x81\x81[\x83^\x95s\x90\xB3"},
      {{"@TW_SET"}, "0000 01 45", {}, ""},
      {{"@TW_SET 1"}, "0000 02 4A 01", {}, ""},
      // assignments and expressions
      {{"!V1=300"}, "0000 08 06 0001 F5 EC2C01 FF", {}, ""},
      {{"!V1=70000"}, "0000 0A 06 0001 F5 ED70110100 FF", {}, ""},
      {{"!V1=$ff"}, "0000 07 06 0001 F5 EBFF FF", {}, ""},
      {{"!B5=V1+2*3%4/5-6"},
       "0000 16 06 2715 F5 0001 EE EB02 F0 EB03 F4 EB04 F1 EB05 EF EB06 FF",
       {},
       ""},
      {{"!V1=V2[V3]"}, "0000 0B 06 0001 F5 0002 FD 0003 FE FF", {}, ""},
      {{"!V1=Q1900"}, "0000 07 06 0001 F5 DEA8 FF", {}, ""},
      {{"!V10000=1"},
       "0000 07 06 EAFF F5 EB01 FF",
       {},
       "0:\x95\xCF\x90\x94\x94\xCD\x88\xCD\x8AO V10000"},
      {{"!V1=Q0"}, "0000 07 06 0001 F5 EAFF FF", {}, "0:\x95\xCF\x90\x94\x94\xCD\x88\xCD\x8AO Q0"},
      {{"!L100=G99"},
       "0000 07 06 EAFF F5 D73B FF",
       {},
       "0:\x95\xCF\x90\x94\x94\xCD\x88\xCD\x8AO L100"},
      {{"!V123456=1"},
       "0000 09 06 EAFF EB06 F5 EB01 FF",
       {},
       "0:\x95\xCF\x90\x94\x94\xCD\x88\xCD\x8AO V12345"},
      // numbers beyond 32 bits keep their low 32 bits and are reported; an
      // assignment whose first operand is no variable is reported
      {{"!V9=99999999999"},
       "0000 0A 06 0009 F5 EDFFE77648 FF",
       {},
       "0:number does not fit in 32 bits: 99999999999"},
      {{"!V1=$100000000"},
       "0000 07 06 0001 F5 EB00 FF",
       {},
       "0:number does not fit in 32 bits: $100000000"},
      {{"!V1=4294967295"}, "0000 08 06 0001 F5 ECFFFF FF", {}, ""},
      {{"!V-1=1"},
       "0000 0A 06 0000 EF EB01 F5 EB01 FF",
       {},
       "0:assignment target is not a variable: V-1=1"},
      {{"!Z1=1"}, "0000 07 06 EB01 F5 EB01 FF", {}, "0:assignment target is not a variable: Z1=1"},
      {{"!Q5=1"}, "0000 07 06 D741 F5 EB01 FF", {}, "0:assignment target is not a variable: Q5=1"},
      {{"!V1[V2]=1"}, "0000 0B 06 0001 FD 0002 FE F5 EB01 FF", {}, ""},
      {{"@IF V1<>2 && V3>=4 || V5=<6 !V7=Q10"},
       "0000 13 1D 0001 F6 EB02 FB 0003 F8 EB04 FC 0005 FA EB06 FF  0000 07 06 0007 F5 D746 FF",
       {},
       ""},
      {{"@IF V1=1 !3=V1"},
       "0000 07 1D 0001 F5 EB01 FF  0000 07 06 EB03 F5 0001 FF",
       {},
       "0:assignment target is not a variable: 3=V1"},
      {{"@IF (V1 => 2) @SE a"}, "0000 07 1D 0001 F8 EB02 FF  0000 03 15 0000", {"A"}, ""},
      // labels
      {{":A", ":a"},
       "0000 02 07 00  0100 02 07 00",
       {},
       "1:\x8F"
       "d\x95\xA1\x92\xE8\x8B`a"},
      // blocks
      {{"}"},
       "0000 01 00",
       {},
       "0:\x83u\x83\x8D\x83"
       "b\x83N { } \x82\xAA\x82\xA8\x82\xA9\x82\xB5\x82\xA2\x81"
       "B}"},
      {{"@LOOP V1<3", "{", "!V1=V1+1", "}"},
       "0000 07 29 0001 F9 EB03 FF  0100 04 08 02 2500  0200 0A 06 0001 F5 0001 EE EB01 FF  "
       "0300 04 09 02 0000",
       {},
       ""},
      {{"@LOOP"}, "0000 07 29 0000 F5 0000 FF", {}, ""},
      {{"@IF V1=1", "{", "}", "@ELSE", "{", "}"},
       "0000 07 1D 0001 F5 EB01 FF  0100 04 08 01 1800  0200 04 09 01 1100  0300 01 1E  "
       "0400 04 08 01 2A00  0500 04 09 01 2300",
       {},
       ""},
      // local definitions and '#' comments
      {{"#N\tTaro", "Hi #N #N"},
       "0000 03 02 0000  0100 03 01 0100  0200 01 04",
       {"#N\tTaro", "Hi Taro #N"},
       ""},
      {{"#N Taro", "#N"}, "0000 03 02 0000  0100 03 02 0100", {"#N Taro", "#N"}, ""},
  };
  // Every case compiles with no global definitions and default options, so page waits stay on.
  for (const LineCase& c : cases) {
    // The first source line labels any failure; the guard keeps an empty line list from indexing
    // out of range.
    std::string where = c.lines.empty() ? "" : c.lines[0];
    CompileResult r = compileSource(c.lines, {}, {});
    EXPECT_EQ(codeBeforeEnd(r), toHex(fromHex(c.code))) << where;
    if (!c.strings.empty()) {
      EXPECT_EQ(r.script.strings, c.strings) << where;
    }
    EXPECT_EQ(joinDiagnostics(r), c.diagnostics) << where;
    // None of these cases may be rejected, even those that produce diagnostics.
    EXPECT_FALSE(r.rejected) << where;
  }
}

TEST(Compiler, GlobalDefinitionsReplaceTheFirstOccurrencePerLine) {
  Definitions defs = readDefinitions(
      {"#SKIPPED\tnever", "#HERO\tTaro", "#HERO2 Jiro", "x#Y\tZ", "#PLACE\tthe #HERO house"});
  // Of the five lines, only two become pairs; a name and value separated by a blank or preceded by
  // other text do not count.
  ASSERT_EQ(defs.pairs.size(), 2u);
  EXPECT_EQ(defs.pairs[0], (std::pair<std::string, std::string>("#HERO", "Taro")));
  // Each definition replaces only its first occurrence in a line, so the second "#HERO" on line
  // one stays as written.
  CompileResult r = compileSource({"#HERO and #HERO", "at #PLACE"}, defs, {});
  // Definitions apply in order: #HERO first (absent), then #PLACE brings it in.
  EXPECT_EQ(r.script.strings, (std::vector<std::string>{"Taro and #HERO", "at the #HERO house"}));
}

TEST(Compiler, WaitBeforeSelectAndWithTheConfigurationSwitchIsANoOperation) {
  // The six-byte text record comes first, so bytes 6 to 9 are the record in the wait position
  // after it. Before a menu it holds 01 00 instead of the 01 04 seen after ordinary text.
  CompileResult before_menu = compileSource({"Q", "@SELECT", "{", "<A", "}"}, {}, {});
  EXPECT_EQ(toHex(Bytes(before_menu.script.code.begin() + 6, before_menu.script.code.begin() + 10)),
            "01000100");
  CompileOptions no_wait;
  no_wait.no_page_wait = true;
  // With the switch set, each wait slot still produces a record, but with the same 01 00 body, so
  // record positions do not shift.
  CompileResult r = compileSource({"A", "B"}, {}, no_wait);
  EXPECT_EQ(codeBeforeEnd(r),
            toHex(fromHex("0000 03 01 0000  0100 01 00  0100 03 01 0100  0200 01 00")));
}

TEST(Compiler, SelectMenuWithConditionsNestedBlocksAndTabbedOptions) {
  CompileResult r = compileSource({"Question", "@SELECT V5", "{", "<(F10=1)Go back", "!V1=1",
                                   "<Stay", "{", "<not an option", "}", "\t<Tabbed", "}"},
                                  {}, {});
  // A condition in parentheses, a nested block and a tab-indented option must all compile without
  // any diagnostic.
  EXPECT_EQ(joinDiagnostics(r), "");
  EXPECT_EQ(codeBeforeEnd(r), toHex(fromHex("0000 03 01 0000"
                                            "0100 01 00"
                                            "0100 0C 21 0500 03 2000 3600 5C00 6800"
                                            "0200 04 08 00 6F00"
                                            "0300 09 0A 0100 9C4A F5 EB01 FF"
                                            "0400 07 06 0001 F5 EB01 FF"
                                            "0500 09 0A 0200 0000 F5 0000 FF"
                                            "0600 04 08 00 5C00"
                                            "0700 09 0A 0300 0000 F5 0000 FF"
                                            "0800 04 09 00 4900"
                                            "0900 09 0A 0400 0000 F5 0000 FF"
                                            "0A00 04 09 00 2000")));
  // Option texts enter the string table in source order after the question, without their leading
  // marks or conditions.
  EXPECT_EQ(r.script.strings,
            (std::vector<std::string>{"Question", "Go back", "Stay", "not an option", "Tabbed"}));
}

TEST(Compiler, OtherMenus) {
  struct Case {
    std::vector<std::string> lines;
    std::string code;
    std::string diagnostics;
  };
  const std::vector<Case> cases = {
      // options indented with spaces are not found by the option scan
      {{"@SWITCH", "{", "  <A", "}"},
       "0000 04 2A 00 1A00  0100 04 08 00 2100  0200 09 0A 0000 0000F50000FF  0300 04 09 00 0E00",
       ""},
      {{"@CLICKMAP map1", "{", "<(V1)A", "}"},
       "0000 08 22 0000 01 1200 1B00  0100 04 08 00 2200  0200 06 0A 0100 0001 FF  0300 04 09 00 "
       "1200",
       ""},
      // "●" is an option mark too; empty option text gives no string
      {{"@SELECT", "{", "\x81\x9C", "}"},
       "0000 08 21 FFFF 01 1200 1E00  0100 04 08 00 2500  0200 09 0A FFFF 0000F50000FF  0300 04 09 "
       "00 1200",
       ""},
  };
  // The first line names the failing case; it is never empty in this table.
  for (const Case& c : cases) {
    CompileResult r = compileSource(c.lines, {}, {});
    EXPECT_EQ(codeBeforeEnd(r), toHex(fromHex(c.code))) << c.lines[0];
    EXPECT_EQ(joinDiagnostics(r), c.diagnostics) << c.lines[0];
  }
}

TEST(Compiler, MenuWithoutBlockAndUnclosedBlocksPointAtTheFinalEnd) {
  // All three source lines are compiled, and the end record's offset is patched into every
  // unresolved jump. The SELECT record is 9 bytes, the option record 12 and the brace record 7, so
  // END starts at 28, or 0x1C.
  CompileResult r = compileSource({"@SELECT", "<A", "{"}, {}, {});
  // SELECT (no options, end -> END record at 0x1C), option, '{' (end -> 0x1C), END
  EXPECT_EQ(
      toHex(r.script.code),
      toHex(fromHex("0000 06 21 FFFF 00 1C00  0100 09 0A 0000 0000F50000FF  0200 04 08 00 1C00"
                    "0300 01 1F 00")));
  ASSERT_EQ(r.diagnostics.size(), 2u);
  EXPECT_EQ(r.diagnostics[1].line, 3);
  EXPECT_FALSE(r.rejected);
}

TEST(Compiler, NestingBeyondNineBlocksIsReported) {
  // Ten opening braces with no closing ones.
  std::vector<std::string> lines(10, "{");
  CompileResult r = compileSource(lines, {}, {});
  ASSERT_EQ(r.diagnostics.size(), 2u);
  EXPECT_EQ(r.diagnostics[0].line, 9);
  EXPECT_EQ(r.diagnostics[0].text,
            "\x83u\x83\x8D\x83"
            "b\x83N\x83l\x83X\x83g\x82\xAA"
            "10\x92i\x82\xF0\x92\xB4\x82\xA6\x82\xBD\x81"
            "B{");
  // The tenth '{' is a no-operation record.
  EXPECT_EQ(toHex(Bytes(r.script.code.begin() + 63, r.script.code.begin() + 67)), "09000100");
}

// A script that opens with a rule header compiles to just the end byte. Its lines go to the string
// table upper-cased, with tabs removed, text cut at a comment, and some blank or comment lines
// dropped.
TEST(Compiler, RuleSections) {
  struct Case {
    std::vector<std::string> lines;
    std::string code;
    std::vector<std::string> strings;
  };
  const std::vector<Case> cases = {
      {{"#RULE_SPR", "#HERO", "hero_a , 10 ,20 ;; note"}, "00", {"#HERO", "HERO_A , 10 ,20 "}},
      {{"#RULE_MAP_OLD", ":map1", "*1,2//x"}, "00", {"#RULE_MAP_OLD", ":MAP1", "*1,2"}},
      {{"#RULE_BG", "  ;x", ";y", "", "a\tb", "//", "a\tb"}, "00", {"  ;X", "AB", "AB"}},
      // lower case is no header: a '#' comment, and the script gets its END
      {{"#rule_spr"}, "0000 03 02 0000  0100 01 1F 00", {"#rule_spr"}},
      // a header after story lines; the appended END is still compiled
      {{"Hi", "#RULE_ETC", "x"},
       "0000 03 01 0000  0300 01 04  0300 01 1F 00",
       {"Hi", "#RULE_ETC", "X"}},
  };
  for (const Case& c : cases) {
    CompileResult r = compileSource(c.lines, {}, {});
    EXPECT_EQ(toHex(r.script.code), toHex(fromHex(c.code))) << c.lines[0];
    EXPECT_EQ(r.script.strings, c.strings) << c.lines[0];
    // No rule-section case may produce labels or diagnostics.
    EXPECT_TRUE(r.script.label_names.empty());
    EXPECT_TRUE(r.diagnostics.empty()) << joinDiagnostics(r);
  }
}

// Every case must be both rejected and carry at least one fatal diagnostic, so a non-fatal warning
// alone does not pass.
TEST(Compiler, ScriptsTheInterpreterCannotReadBackAreRejected) {
  struct Case {
    std::string what;
    std::vector<std::string> lines;
  };
  std::vector<Case> cases;
  {
    Case c{"257 labels", {}};
    // 257 distinct labels go one past the 256 accepted below.
    for (int i = 0; i < 257; ++i) c.lines.push_back(":L" + std::to_string(i));
    cases.push_back(c);
  }
  {
    std::string e = "!V1=1";
    for (int i = 0; i < 130; ++i) e += "+1";
    cases.push_back({"record of 256 bytes", {e}});
  }
  // 12500 such lines are rejected, while 12498 are accepted below, which brackets the limit
  // closely.
  cases.push_back({"code over 50000 bytes", std::vector<std::string>(12500, "@SEOFF")});
  {
    Case c{"block target at 32768", std::vector<std::string>(8200, "@SEOFF")};
    c.lines.push_back("{");
    c.lines.push_back("}");
    cases.push_back(c);
  }
  {
    Case c{"32768 strings", {"#RULE_ETC"}};
    for (int i = 0; i < 32768; ++i) c.lines.push_back(std::to_string(i));
    cases.push_back(c);
  }
  {
    Case c{"32768 lines", {"#RULE_ETC"}};
    // The resized lines are empty strings, so together with the header the source has 32769 lines.
    c.lines.resize(32768);
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    CompileResult r = compileSource(c.lines, {}, {});
    EXPECT_TRUE(r.rejected) << c.what;
    bool fatal = false;
    // A single fatal diagnostic is enough.
    for (const CompileDiagnostic& d : r.diagnostics) fatal = fatal || d.fatal;
    EXPECT_TRUE(fatal) << c.what;
  }
  // Right at the limits the scripts are accepted.
  std::vector<std::string> labels;
  for (int i = 0; i < 256; ++i) labels.push_back(":L" + std::to_string(i));
  // Exactly 256 labels must still compile without rejection.
  EXPECT_FALSE(compileSource(labels, {}, {}).rejected);
  EXPECT_FALSE(compileSource(std::vector<std::string>(12498, "@SEOFF"), {}, {}).rejected);
}

TEST(Compiler, SourceLinesSplitAtEveryLineEnd) {
  // "\r\n", "\n" and "\r" each end a line, and "\r\n" counts as one line end, not two.
  EXPECT_EQ(splitSourceLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  // A final line end adds no empty line, but an empty line between two line ends is kept.
  EXPECT_EQ(splitSourceLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
  EXPECT_TRUE(splitSourceLines("").empty());
  // The header carries the source line count without the appended "@end".
  EXPECT_EQ(compileSource(splitSourceLines("A\r\nB\r\n"), {}, {}).script.line_count, 2);
}

TEST(Compiler, UpperCaseLeavesDoubleByteCharactersWhole) {
  // 0x83 0x61 is one character whose second byte is the letter 'a'.
  EXPECT_EQ(upperCp932("ab\x83\x61"
                       "c"),
            "AB\x83\x61"
            "C");
  // Command operands go through the same upper-casing, so the string table keeps the double-byte
  // character as written.
  CompileResult r = compileSource({"@SE a\x83\x61"}, {}, {});
  EXPECT_EQ(r.script.strings, (std::vector<std::string>{"A\x83\x61"}));
}

TEST(Compiler, NulBytesBecomeBlanksWithADiagnostic) {
  // The three-character string is built with an explicit length, so the NUL byte is kept instead
  // of ending the literal.
  CompileResult r = compileSource({std::string("A\0B", 3)}, {}, {});
  EXPECT_EQ(r.script.strings, (std::vector<std::string>{"A B"}));
  EXPECT_EQ(r.diagnostics.size(), 1u);
}

}  // namespace
}  // namespace velm
