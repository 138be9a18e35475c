// The bytecode interpreter: four slots of compiled script images, the step
// that executes one line record, blocks, conditions, labels, jumps and calls,
// menus, and the handlers of every other command.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/script_archive.h"
#include "core/variables.h"

namespace velm {

struct Engine;
struct ScriptReader;
enum class Opcode : std::uint8_t;

// How a command handler ends its record.
enum class CommandResult {
  kContinue,   // common end: the next record, yielding only when S10 is set
  kYield,      // go on at the next record in a later frame
  kStay,       // stay on this record (yield)
  kResumeSet,  // the handler set resume_pc itself; go on at once
};

// The operations of the modules above the interpreter that it hands work
// to, bound once by the engine when the Engine value is made: the handlers
// of every command that is not control flow, the notice that slot 0 loaded
// a script, and where a script report is shown.
struct InterpreterBindings {
  CommandResult (*command)(Engine&, ScriptReader&, Opcode) = nullptr;
  void (*script_loaded)(Engine&) = nullptr;
  void (*report)(Engine&, int level, const std::string& line) = nullptr;
};

// What a step did that a module above the interpreter carries out.
enum class StepEvent : std::uint8_t {
  kNone,
  kChoicesReady,       // a SELECT set its options: the plates are shown
  kClickMapReady,      // a CLICKMAP set its areas: the map menu_map_name is shown
  kRecollectionEnded,  // the replayed scene returned: the recollection ends
};

struct StepResult {
  int status = 0;  // 0 = go on, 1 = yield
  StepEvent event = StepEvent::kNone;
};

inline constexpr int kSlotCount = 4;
inline constexpr std::size_t kSlotCodeSize = 50000;
inline constexpr int kSlotLabels = 256;
inline constexpr int kCallLevels = 10;   // call_depth 0..9
inline constexpr int kBlockLevels = 10;  // block_depth 0..9
inline constexpr int kMenuOptions = 20;
inline constexpr int kWatchSlots = 22;
inline constexpr int kObjectCount = 32;
inline constexpr int kObjectAnimCount = 20;
// 65536 bytes: one bit per source line of every script.
inline constexpr std::size_t kReadTextBytes = 65536;

enum class BlockOpener : std::uint8_t { kNone, kBlock, kLoop, kMenu };

struct InterpreterSlot {
  std::vector<std::uint8_t> code;  // at most kSlotCodeSize bytes
  std::vector<std::string> strings;
  std::vector<std::string> label_names;
  std::array<std::uint32_t, kSlotLabels> label_offsets{};
  std::uint32_t resume_pc = 0;
  std::int16_t line_index = 0;
  std::string current_script;  // upper case
};

struct Interpreter {
  std::array<InterpreterSlot, kSlotCount> slots;
  std::uint32_t pc = 0;
  int call_depth = 0;
  std::array<std::string, kCallLevels> call_names;
  std::array<std::uint32_t, kCallLevels> call_return_pc{};
  std::array<int, kCallLevels + 1> call_block_depth{};
  int block_depth = 0;
  std::array<std::uint32_t, kBlockLevels + 1> block_end{};
  // What opened each block depth, so that BREAK knows what it leaves: a '{'
  // block (its end, the record after its '}', in block_close), a loop block
  // likewise, or a menu (its end in block_end).
  std::array<BlockOpener, kBlockLevels + 1> block_opener{};
  std::array<std::uint32_t, kBlockLevels + 1> block_close{};
  std::array<std::array<std::string, kMenuOptions>, kBlockLevels + 1> choice_text;
  std::array<std::array<std::uint32_t, kMenuOptions>, kBlockLevels + 1> choice_target{};
  std::array<int, kBlockLevels + 1> choice_count{};
  std::array<std::uint8_t, kMenuOptions> option_enabled{};
  int skip_state = 0;  // 0 none, 1 skip the next record, 2 a block was skipped
  int typing_state = 0;
  int window_open_request = 0;
  int window_close_request = 0;

  // State the command handlers keep.
  std::string current_text;
  std::string speaker_name;
  std::string last_voice;
  std::string voice_name;
  std::array<std::string, 5> sprite_names;
  int sprite_count = 0;
  int name_state = 0;
  std::string shown_name;
  int shake_kind = 0;
  int shake_amplitude = 0;
  int shake_timer = 0;
  int shake_period = 0;
  std::string mask_name;
  int debug_mode = 0;
  int watch_enabled = 0;
  std::array<std::int32_t, kWatchSlots> watch_codes{};
  int line_already_read = 0;
  int line_already_read_prev = 0;
  std::vector<std::uint8_t> read_text_bits = std::vector<std::uint8_t>(kReadTextBytes);
  std::int32_t read_base = 0;
  // Names of the object pictures; a name's picture number is its position.
  std::vector<std::string> object_picture_names;
  // Player-set names 0..3, and 9 the scene title; the others are free.
  std::array<std::string, 10> name_strings;
  // The map of the CLICKMAP whose areas the last step set.
  std::string menu_map_name;
  InterpreterBindings bind;
};

// Loads a compiled script by name into a slot. True = failed (reported).
bool loadScript(Engine& e, const std::string& name, int slot);
// Executes one record of slot 0; says whether to go on and what the engine
// is to carry out for it.
StepResult interpreterStep(Engine& e);
// Reports of variable access go to the script report.
ReportSink reportSinkFor(Engine& e);
// JMP/CHAIN (call = 0) and CALL (call = 1) to "NAME" or "NAME:LABEL".
void jumpToScript(Engine& e, const std::string& target, int call);
// Reports a run-time script diagnostic with the current script and line.
// Formatted "SCRIPT.S:LINE: text" (line counted from 1); each distinct
// report is kept once, and printed on stderr under --debug. Without
// `at_line` (a system picture, not the script's doing) the text stands alone.
void reportScriptLine(Engine& e, const std::string& cp932_text, bool at_line = true);
// Keeps a report already formatted (once each, printed under --debug).
void reportScriptAt(Engine& e, std::string report);
// The report line for a record of `script` at 0-based `line_index`.
std::string scriptReportText(const std::string& script, int line_index, const std::string& text);
// The one line said at exit when the run made script reports ("velm: 3
// script reports ..."); empty when it made none.
std::string scriptReportSummary(const Engine& e);
// True when bit n of the read-text table is set (n outside the table: false).
bool readTextBit(const Interpreter& in, std::int64_t n);
// True when the text line being shown was read before.
bool currentLineRead(Engine& e);
// Forgets every open CALL and block: the next jump starts the story afresh.
void resetScriptNesting(Engine& e);
// Finds a compiled script by name (upper case) in the script archives.
// True = not found.
bool fetchCompiledScript(Engine& e, const std::string& name, int slot, CompiledScript& out,
                         std::int32_t& read_base);

}  // namespace velm
