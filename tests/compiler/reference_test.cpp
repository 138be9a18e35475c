#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "script/compiler/checker.h"
#include "script/compiler/command_reference.h"
#include "script/compiler/command_table.h"
#include "script/compiler/compiler.h"

namespace velm {
namespace {

std::string readReference() {
  std::ifstream in(std::string(VELM_SOURCE_DIR) + "/docs/script-reference.md", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Opcode of the first record of a compiled one-line script.
int firstOpcode(const CompileResult& r) { return r.script.code.size() > 3 ? r.script.code[3] : -1; }

TEST(Reference, CommandListMatchesTheCommandTable) {
  ASSERT_EQ(commandHelp().size(), kCommandTable.size());
  for (std::size_t i = 0; i < kCommandTable.size(); ++i) {
    EXPECT_EQ(commandHelp()[i].keyword, kCommandTable[i].keyword) << "row " << i;
  }
  const std::string doc = readReference();
  ASSERT_FALSE(doc.empty()) << "docs/script-reference.md is missing";
  const std::size_t begin = doc.find(kReferenceBegin);
  const std::size_t end = doc.find(kReferenceEnd);
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(doc.substr(begin, end + kReferenceEnd.size() + 1 - begin), commandReferenceMarkdown())
      << "regenerate the list with: velmc reference";
}

// Each command's example compiles without a diagnostic into that command's
// record (OBJ_SET and OBJ_ANIM with variables use their second opcode; TW_SET
// with a number the frame-set opcode).
TEST(Reference, EveryCommandExampleCompilesToItsCommand) {
  for (std::size_t i = 0; i < commandHelp().size(); ++i) {
    const CommandHelp& h = commandHelp()[i];
    SCOPED_TRACE(std::string(h.example));
    CompileResult r = compileSource({std::string(h.example), ":AGAIN"}, {}, {});
    EXPECT_TRUE(r.diagnostics.empty()) << r.diagnostics.front().text;
    int expected = static_cast<int>(kCommandTable[i].opcode);
    if (kCommandTable[i].layout == CommandLayout::kTwSet)
      expected = static_cast<int>(Opcode::kTextWindow);
    if (kCommandTable[i].opcode == Opcode::kIf) expected = static_cast<int>(Opcode::kIf);
    EXPECT_EQ(firstOpcode(r), expected);
  }
}

// Every ```velm block of the reference is a script that compiles without a
// diagnostic.
TEST(Reference, EveryExampleBlockCompilesAndChecksClean) {
  const std::string doc = readReference();
  int blocks = 0;
  for (std::size_t at = doc.find("```velm\n"); at != std::string::npos;
       at = doc.find("```velm\n", at)) {
    at += 8;
    const std::size_t close = doc.find("```", at);
    ASSERT_NE(close, std::string::npos);
    const std::string block = doc.substr(at, close - at);
    at = close + 3;
    ++blocks;
    SCOPED_TRACE(block);
    CompileResult r = compileSource(splitSourceLines(block), {}, {});
    for (const CompileDiagnostic& d : r.diagnostics) ADD_FAILURE() << d.line + 1 << ": " << d.text;
  }
  EXPECT_GT(blocks, 0);
}

}  // namespace
}  // namespace velm
