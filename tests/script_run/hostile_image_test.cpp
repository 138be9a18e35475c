// Compiled images are outside input: damaged or hostile code must give a
// report and a sound continuation, never a crash or a read outside the code.
#include <random>

#include "archive/script_archive.h"
#include "script_test_util.h"

namespace velm {
namespace {

// Replaces slot 0's code and runs it for a few frames.
void runCode(ScriptRun& t, std::vector<std::uint8_t> code, std::vector<std::string> strings = {}) {
  // Slot 0 gets the new code and string table, and resume_pc 0 makes it start at the first byte of
  // that code.
  InterpreterSlot& slot = t.e().interp.slots[0];
  slot.code = std::move(code);
  slot.strings = std::move(strings);
  slot.resume_pc = 0;
  // Runs at most 20 frames and stops as soon as scene_state is no longer 1. The three wait fields
  // are cleared before each frame so that a wait started by the code cannot hold it for the rest
  // of the run.
  for (int i = 0; i < 20 && t.e().state.scene_state == 1; ++i) {
    t.e().state.wait_kind = 0;
    t.e().state.wait_ms = 0;
    t.e().state.effect_wait = 0;
    t.run.runFrames(1);
  }
}

// Builds one record: two zero bytes, a length byte of operands + 1 (opcode plus operands), the
// opcode, then the operands. For example, record(52, {0}) gives {0, 0, 2, 52, 0}. The length byte
// wraps once there are more than 254 operands.
std::vector<std::uint8_t> record(int opcode, const std::vector<std::uint8_t>& operands) {
  std::vector<std::uint8_t> r;
  r.reserve(operands.size() + 4);
  r.push_back(0);
  r.push_back(0);
  r.push_back(static_cast<std::uint8_t>(operands.size() + 1));
  r.push_back(static_cast<std::uint8_t>(opcode));
  for (std::uint8_t b : operands) r.push_back(b);
  return r;
}

// Joins records, in order, into one block of code.
std::vector<std::uint8_t> join(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Each case starts a fresh run on "@STOP", swaps in the damaged code and checks only whether the
// story stopped, not which report was given.
TEST(HostileImage, TableOfDamagedRecords) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> code;
    bool story_stops;
  };
  // WHIPPER holds the story on its record: a story that survives stays there.
  const std::vector<std::uint8_t> stop = record(52, {0});
  // The first cases are written out by hand: {0, 0, 9, 6, 0xFF} declares 9 bytes but only two
  // follow its length byte, and {} has no record at all.
  const Case cases[] = {
      {"record running past the code", {0, 0, 9, 6, 0xFF}, true},
      {"zero-length record", {0, 0, 0, 6}, true},
      {"no end at all", {}, true},
      {"string index past the table", join({record(1, {50, 0}), stop}), false},
      {"label index past the table", join({record(28, {0xFF, 0x7F}), stop}), false},
      {"block end outside the code",
       join({record(29, {0xEB, 0, 0xFF}), record(8, {0, 0xF0, 0x7F}), stop}), true},
      {"loop target outside the code", join({record(8, {2, 0, 0}), record(9, {2, 0xF0, 0x7F})}),
       true},
      {"closing brace at depth 0", join({record(9, {0, 0, 0}), stop}), true},
      {"menu with 21 options",
       join({record(42,
                    [] {
                      std::vector<std::uint8_t> ops = {21};
                      for (int i = 0; i < 21; ++i) ops.insert(ops.end(), {0, 0});
                      ops.insert(ops.end(), {49, 0});  // the '}' record right after
                      return ops;
                    }()),
             record(9, {0, 0, 0}), stop}),
       false},
      {"menu option offsets outside the code",
       join({record(42, {2, 0xF0, 0x7F, 0xF1, 0x7F, 0, 0}), stop}), true},
      {"object number 40", join({record(60, {40, 1}), stop}), false},
      {"animation entry 25", join({record(63, {25, 1}), stop}), false},
      {"OBJ count past its record", join({record(73, {6, 0x9C, 0xD7}), stop}), false},
      {"OBJ_PACK pairs past its record", join({record(62, {1, 8, 1, 0, 2, 0}), stop}), false},
      {"WATCH slot 99", join({record(57, {99, 0, 0}), stop}), false},
      {"expression cut short", join({record(6, {0x00, 0x01, 0xF5}), stop}), false},
      {"opcode 200", join({record(200, {1, 2, 3}), stop}), false},
  };
  for (const auto& c : cases) {
    ScriptRun t("hostile");
    ASSERT_TRUE(t.start("@STOP\n"));
    runCode(t, c.code, {"A"});
    // Here scene_state 0 counts as a stopped story; any other value means it carried on.
    EXPECT_EQ(t.e().state.scene_state == 0, c.story_stops) << c.what;
    // The object and animation tables were not written outside their range.
    EXPECT_EQ(t.s(200 + 6 * 32), 0) << c.what;
  }
}

// Runs 400 rounds of random code; the fixed seed makes every run see the same bytes.
TEST(HostileImage, RandomCodeNeverCrashes) {
  ScriptRun t("fuzz");
  ASSERT_TRUE(t.start("@STOP\n"));
  std::mt19937 rng(12345);
  for (int round = 0; round < 400; ++round) {
    // Each block of code is between 1 and 120 bytes long.
    std::vector<std::uint8_t> code(1 + rng() % 120);
    for (auto& b : code) b = static_cast<std::uint8_t>(rng());
    // Keep the records' lengths plausible half of the time.
    if (round % 2 == 0 && code.size() > 4) code[2] = static_cast<std::uint8_t>(code.size() - 3);
    // The state and interpreter counters are reset every round so that garbage left by the
    // previous round cannot decide this one. Each round starts with a running scene on a 640×480
    // screen.
    t.e().state = EngineState{};
    t.e().state.scene_state = 1;
    t.e().state.screen_width = 640;
    t.e().state.screen_height = 480;
    t.e().interp.block_depth = 0;
    t.e().interp.call_depth = 0;
    t.e().interp.skip_state = 0;
    t.e().interp.typing_state = 0;
    t.e().interp.window_open_request = 0;
    t.e().interp.window_close_request = 0;
    runCode(t, code, {"X", "_START"});
    const Interpreter& in = t.e().interp;
    // Whatever the code did, both depths must still be valid indexes into their stacks.
    ASSERT_GE(in.block_depth, 0) << round;
    ASSERT_LT(in.block_depth, kBlockLevels) << round;
    ASSERT_GE(in.call_depth, 0) << round;
    ASSERT_LT(in.call_depth, kCallLevels) << round;
  }
}

}  // namespace
}  // namespace velm
