#include "script/interpreter/interpreter.h"

#include <algorithm>
#include <cstdio>

#include "core/state_names.h"
#include "core/system_texts.h"
#include "core/system_variables.h"
#include "engine/damage_report.h"
#include "engine/engine.h"
#include "platform/cp932.h"
#include "script/interpreter/expression.h"
#include "script/interpreter/script_reader.h"
#include "script/opcodes.h"

namespace velm {

namespace {

constexpr const char* kReportBreakOutside = "BREAK outside any loop or menu: ignored";

void stopStory(Engine& e, const char* why) {
  reportScriptLine(e, why);
  e.state.scene_state = kSceneStopped;
}

int commonEnd(Engine& e, ScriptReader& r) {
  e.interp.slots[0].resume_pc = r.pc;
  return systemVariable(e.vars, kYieldEveryRecord) != 0 ? 1 : 0;
}

// BREAK. At the level of a menu's options it goes to the menu's end (its
// '}' record). Anywhere else it leaves the innermost enclosing loop block
// (continuing after its '}') or menu, whichever is nearer; the levels below
// the current call belong to the caller's script and are not searched. With
// neither around it is reported and the story goes on with the next record.
int runBreak(Engine& e, ScriptReader& r, std::uint32_t record_end) {
  Interpreter& in = e.interp;
  const int depth = std::clamp(in.block_depth, 0, kBlockLevels);
  const int floor = std::clamp(
      in.call_block_depth[static_cast<std::size_t>(std::clamp(in.call_depth, 0, kCallLevels))], 0,
      kBlockLevels);
  for (int level = depth; level > floor; --level) {
    const auto at = static_cast<std::size_t>(level);
    if (in.block_opener[at] == BlockOpener::kLoop) {
      in.block_depth = level - 1;
      setSystemVariable(e.vars, kBlockDepth, in.block_depth);
      r.pc = in.block_close[at];
      return commonEnd(e, r);
    }
    if (in.block_opener[at] == BlockOpener::kMenu) {
      in.block_depth = level;  // the menu's '}' closes this level
      setSystemVariable(e.vars, kBlockDepth, in.block_depth);
      r.pc = in.block_end[at];
      return commonEnd(e, r);
    }
  }
  reportScriptLine(e, kReportBreakOutside);
  r.pc = record_end;
  return commonEnd(e, r);
}

// Menus: SELECT, CLICKMAP and SWITCH.
int runMenu(Engine& e, ScriptReader& r, Opcode opcode, std::uint32_t record_end, StepEvent& event) {
  Interpreter& in = e.interp;
  InterpreterSlot& slot = in.slots[0];
  if (in.block_depth + 1 > kBlockLevels - 1) {
    stopStory(e, kReportBlockTooDeep);
    return 1;
  }
  in.block_depth += 1;
  setSystemVariable(e.vars, kBlockDepth, in.block_depth);
  const int d = in.block_depth;
  in.block_opener[static_cast<std::size_t>(d)] = BlockOpener::kMenu;
  std::int32_t preselect = 0;
  std::string map_name;
  if (opcode == Opcode::kSelect) {
    std::uint16_t code = r.u16();
    if (code != kNoVariable) preselect = readForExpression(e.vars, code, reportSinkFor(e));
  } else if (opcode == Opcode::kClickMap) {
    map_name = r.string(slot.strings);
  }
  const int n = r.u8();
  std::array<std::uint16_t, 256> option_offsets{};
  for (int i = 0; i < n; ++i) option_offsets[static_cast<std::size_t>(i)] = r.u16();
  const std::uint16_t end_offset = r.u16();
  if (r.failed || r.pc > record_end) {
    stopStory(e, kReportBadRecord);
    return 1;
  }
  if (n > kMenuOptions) {
    // The option tables hold 20 entries: the menu is not offered and the
    // story goes on after it.
    reportScriptLine(e, kReportTooManyOptions);
    in.block_end[static_cast<std::size_t>(d)] = end_offset;
    slot.resume_pc = end_offset;
    return 0;
  }
  int offered = 0;
  int remembered = -1;
  std::uint32_t pc_after = r.pc;
  for (int i = 0; i < n; ++i) {
    ScriptReader o(slot.code, option_offsets[static_cast<std::size_t>(i)] + 4u);
    std::int16_t text_index = o.s16();
    std::string text;
    if (text_index >= 0 && static_cast<std::size_t>(text_index) < slot.strings.size()) {
      text = slot.strings[static_cast<std::size_t>(text_index)];
    }
    in.option_enabled[static_cast<std::size_t>(i)] = 1;
    if (o.failed || o.pc >= slot.code.size()) {
      in.option_enabled[static_cast<std::size_t>(i)] = 0;
      stopStory(e, kReportBadRecord);
      return 1;
    }
    bool offer = false;
    std::uint32_t body = 0;
    if (slot.code[o.pc] == expr::kEnd) {
      offer = true;
      body = o.pc + 1;
    } else if (evaluate(e.vars, slot.code, o.pc, EvalMode::kCondition, reportSinkFor(e))) {
      offer = true;
      body = o.pc;
      if (opcode == Opcode::kSwitch && remembered < 0) remembered = i;
    } else {
      in.option_enabled[static_cast<std::size_t>(i)] = 0;
    }
    if (offer) {
      in.choice_text[static_cast<std::size_t>(d)][static_cast<std::size_t>(offered)] = text;
      in.choice_target[static_cast<std::size_t>(d)][static_cast<std::size_t>(offered)] = body;
      ++offered;
    }
    pc_after = o.pc;
  }
  in.block_end[static_cast<std::size_t>(d)] = end_offset;
  if (opcode == Opcode::kSwitch) {
    if (remembered >= 0) {
      // The body of the remembered option: the record after its option record.
      ScriptReader o(slot.code, option_offsets[static_cast<std::size_t>(remembered)]);
      slot.resume_pc = o.recordEnd();
    } else {
      slot.resume_pc = end_offset;
    }
    return 0;
  }
  if (opcode == Opcode::kSelect && preselect != 0) {
    if (preselect >= 1 && preselect <= n) {
      slot.resume_pc =
          ScriptReader(slot.code, option_offsets[static_cast<std::size_t>(preselect - 1)])
              .recordEnd();
      return 0;
    }
    // A preselection beyond the options has no body to go to: the menu is
    // offered as if none had been made.
  }
  in.choice_count[static_cast<std::size_t>(d)] = offered;
  slot.resume_pc = pc_after;
  if (opcode == Opcode::kSelect) {
    event = StepEvent::kChoicesReady;
  } else {
    in.menu_map_name = map_name;
    event = StepEvent::kClickMapReady;
  }
  return 1;
}

}  // namespace

ReportSink reportSinkFor(Engine& e) {
  ReportSink sink;
  sink.context = &e;
  sink.report = [](void* ctx, VariableReport report) {
    reportScriptLine(*static_cast<Engine*>(ctx), std::string(reportText(report)));
  };
  return sink;
}

void reportScriptLine(Engine& e, const std::string& text, bool at_line) {
  const InterpreterSlot& s = e.interp.slots[0];
  reportScriptAt(e, at_line ? scriptReportText(s.current_script, s.line_index, text) : text);
}

void reportScriptAt(Engine& e, std::string report) {
  // Each report once: a missing picture asked for every frame, or a loop
  // through the same mistake, gives one line.
  if (std::find(e.reports.begin(), e.reports.end(), report) != e.reports.end()) return;
  e.script_report_count += 1;
  if (e.options.debug) std::fprintf(stderr, "%s\n", cp932ToUtf8Lossy(report).c_str());
  if (e.interp.bind.report) e.interp.bind.report(e, 1, report);
  if (e.reports.size() < 10000) e.reports.push_back(std::move(report));
}

std::string scriptReportText(const std::string& script, int line_index, const std::string& text) {
  // Outside any script (start-up, a system picture) the message stands alone.
  if (script.empty()) return text;
  // Records hold the source line counted from 0; authors count from 1.
  return script + ".S:" + std::to_string(line_index + 1) + ": " + text;
}

std::string scriptReportSummary(const Engine& e) {
  if (e.script_report_count == 0) return {};
  std::string out = "velm: " + std::to_string(e.script_report_count) + " script report" +
                    (e.script_report_count == 1 ? "" : "s") +
                    " (missing pictures, sounds, scripts or labels";
  out += e.options.debug ? ", listed above)" : "); run with --debug to see them";
  return out;
}

bool readTextBit(const Interpreter& in, std::int64_t n) {
  if (n < 0 || n >= static_cast<std::int64_t>(kReadTextBytes * 8)) return false;
  return (in.read_text_bits[static_cast<std::size_t>(n / 8)] >> (n % 8)) & 1;
}

bool loadScript(Engine& e, const std::string& name, int slot_index) {
  if (slot_index < 0 || slot_index >= kSlotCount) return true;
  std::string upper = upperAscii(name);
  CompiledScript image;
  std::int32_t read_base = 0;
  if (fetchCompiledScript(e, upper, slot_index, image, read_base)) {
    // A script to run is the story's; rule lists and tables loaded into the
    // other slots may be left out, and their readers say what they miss.
    if (slot_index == 0) reportScriptLine(e, "script '" + upper + "' not found");
    return true;
  }
  InterpreterSlot& slot = e.interp.slots[static_cast<std::size_t>(slot_index)];
  slot.code = std::move(image.code);
  slot.strings = std::move(image.strings);
  slot.label_names = std::move(image.label_names);
  slot.label_offsets.fill(0);
  for (std::size_t i = 0; i < image.label_addresses.size() && i < kSlotLabels; ++i) {
    slot.label_offsets[i] = image.label_addresses[i];
  }
  slot.resume_pc = 0;
  slot.current_script = upper;
  if (slot_index == 0) {
    e.interp.read_base = read_base;
    if (e.interp.bind.script_loaded) e.interp.bind.script_loaded(e);
  }
  return false;
}

namespace {

// The offset of a label of slot 0, or -1.
std::int64_t findLabel(const InterpreterSlot& slot, const std::string& label) {
  for (std::size_t i = 0; i < slot.label_names.size() && i < kSlotLabels; ++i) {
    if (equalsIgnoreAsciiCase(slot.label_names[i], label)) return slot.label_offsets[i];
  }
  return -1;
}

}  // namespace

void jumpToScript(Engine& e, const std::string& target_text, int call) {
  Interpreter& in = e.interp;
  InterpreterSlot& slot = in.slots[0];
  if (call != 0) {
    if (in.call_depth >= kCallLevels - 1) {
      // The call table is full: the call is not made; the story goes on
      // after it.
      reportScriptLine(e, kReportCallTooDeep);
      return;
    }
    in.call_names[static_cast<std::size_t>(in.call_depth)] = slot.current_script;
    in.call_return_pc[static_cast<std::size_t>(in.call_depth)] = slot.resume_pc;
    in.call_depth += 1;
    in.call_block_depth[static_cast<std::size_t>(in.call_depth)] = in.block_depth;
    setSystemVariable(e.vars, kCallDepth, in.call_depth);
  } else {
    in.block_depth = 0;
    in.call_depth = 0;
  }
  std::string target = upperAscii(target_text);
  std::string name = target;
  std::string label;
  if (auto colon = target.find(':'); colon != std::string::npos) {
    name = target.substr(0, colon);
    label = target.substr(colon + 1);
  }
  std::uint32_t return_pc = slot.resume_pc;
  // A label missing from the target is the jump's mistake: said at its line.
  const std::string from_script = slot.current_script;
  const int from_line = slot.line_index;
  if (loadScript(e, name, 0)) {
    if (call != 0) in.call_depth -= 1;
    slot.resume_pc = return_pc;
    return;
  }
  slot.resume_pc = 0;
  if (!label.empty()) {
    std::int64_t at = findLabel(slot, label);
    if (at < 0) {
      // An absent label starts the script from its beginning.
      reportScriptAt(e,
                     scriptReportText(from_script, from_line,
                                      "label '" + label + "' not found in script '" + name + "'"));
    } else {
      slot.resume_pc = static_cast<std::uint32_t>(at);
    }
  }
  e.state.wait_kind = kWaitNone;
}

namespace {

int stepRecord(Engine& e, StepEvent& event) {
  Interpreter& in = e.interp;
  InterpreterSlot& slot = in.slots[0];
  Variables& vars = e.vars;
  if (in.typing_state != 0) return 1;
  const std::int32_t effect_policy = systemVariable(vars, kEffectPolicy);
  if (effect_policy == 0 && e.state.effect_wait != kEffectNone) return 1;
  if (effect_policy == 1 && e.state.effect_wait < kEffectLayerChange) return 1;
  if (in.window_open_request != 0 || in.window_close_request != 0) return 1;

  ScriptReader r(slot.code, slot.resume_pc);
  in.pc = r.pc;
  setSystemVariable(vars, kRecordPc, static_cast<std::int32_t>(r.pc));
  const std::uint32_t record_pc = r.pc;
  slot.line_index = r.s16();
  const int length = r.u8();
  const Opcode opcode = static_cast<Opcode>(r.u8());
  if (r.failed || length == 0 ||
      record_pc + 3u + static_cast<std::uint32_t>(length) > slot.code.size()) {
    // Past the end of the code, or a record that does not fit in it.
    stopStory(e, kReportBadRecord);
    return 1;
  }
  const std::uint32_t record_end = record_pc + 3u + static_cast<std::uint32_t>(length);
  r.limit = record_end;

  if (in.skip_state == 1 && opcode != Opcode::kBlockOpen) {
    in.skip_state = 0;
    slot.resume_pc = record_end;
    return 0;
  }

  switch (opcode) {
    case Opcode::kLabel:
      r.pc = record_end;
      return commonEnd(e, r);
    case Opcode::kBlockOpen: {
      const int kind = r.u8();
      std::uint16_t end = r.u16();
      if (in.skip_state == 1) {
        r.pc = end;
        in.skip_state = 2;
        return commonEnd(e, r);
      }
      if (in.block_depth + 1 > kBlockLevels - 1) {
        stopStory(e, kReportBlockTooDeep);
        return 1;
      }
      in.block_depth += 1;
      in.block_opener[static_cast<std::size_t>(in.block_depth)] =
          kind == kBlockLoop ? BlockOpener::kLoop : BlockOpener::kBlock;
      in.block_close[static_cast<std::size_t>(in.block_depth)] = end;
      r.pc = record_end;
      return commonEnd(e, r);
    }
    case Opcode::kBlockClose: {
      int kind = r.u8();
      std::uint16_t target = r.u16();
      if (in.block_depth < 1) {
        stopStory(e, kReportBlockNest);
        in.block_depth = 0;
        setSystemVariable(e.vars, kBlockDepth, 0);
        r.pc = record_end;
        return commonEnd(e, r);
      }
      in.block_depth -= 1;
      setSystemVariable(vars, kBlockDepth, in.block_depth);
      r.pc = kind == kBlockLoop ? target : record_end;
      return commonEnd(e, r);
    }
    case Opcode::kOption:  // met by execution, it ends the body of the option before it
      r.pc = in.block_end[static_cast<std::size_t>(in.block_depth)];
      return commonEnd(e, r);
    case Opcode::kJump:
    case Opcode::kCall: {
      std::string target = r.string(slot.strings);
      slot.resume_pc = record_end;
      jumpToScript(e, target, opcode == Opcode::kCall ? 1 : 0);
      return 0;
    }
    case Opcode::kGo: {
      std::string label = r.string(slot.strings);
      std::int64_t at = findLabel(slot, label);
      if (at < 0) {
        reportScriptLine(e, "label '" + label + "' not found");
        r.pc = record_end;
      } else {
        r.pc = static_cast<std::uint32_t>(at);
        in.block_depth = in.call_block_depth[static_cast<std::size_t>(in.call_depth)];
      }
      return commonEnd(e, r);
    }
    case Opcode::kIf:
      in.skip_state =
          evaluate(vars, r.span(), r.pc, EvalMode::kCondition, reportSinkFor(e)) ? 0 : 1;
      r.pc = record_end;
      return commonEnd(e, r);
    case Opcode::kElse:
      in.skip_state = in.skip_state == 2 ? 0 : 1;
      r.pc = record_end;
      return commonEnd(e, r);
    case Opcode::kLoop:
      in.skip_state =
          evaluate(vars, r.span(), r.pc, EvalMode::kCondition, reportSinkFor(e)) ? 0 : 1;
      r.pc = record_end;
      return commonEnd(e, r);
    case Opcode::kEnd: {  // END and RETURN
      if (in.call_depth == 1 && systemVariable(vars, kPlayMode) == kPlayRecollection) {
        slot.resume_pc = record_end;
        event = StepEvent::kRecollectionEnded;
        return 1;
      }
      if (in.call_depth == 0) {
        // The end the compiler puts after a script's last line stops the
        // story quietly; an END or RETURN elsewhere without a CALL is a
        // nesting mistake.
        if (record_end + 1 >= slot.code.size()) {
          // The story stays on its last record: a later step ends it again
          // rather than reading past the code.
          e.state.scene_state = kSceneStopped;
          return 1;
        }
        stopStory(e, kReportReturnNest);
        r.pc = record_end;
        return commonEnd(e, r);
      }
      in.block_depth = in.call_block_depth[static_cast<std::size_t>(in.call_depth)];
      in.call_depth -= 1;
      const std::string caller = in.call_names[static_cast<std::size_t>(in.call_depth)];
      const std::uint32_t back = in.call_return_pc[static_cast<std::size_t>(in.call_depth)];
      if (loadScript(e, caller, 0)) {
        stopStory(e, kReportReturnNest);
        return 1;
      }
      if (in.bind.script_loaded) in.bind.script_loaded(e);
      slot.resume_pc = back;
      return 1;
    }
    case Opcode::kSelect:
    case Opcode::kClickMap:
    case Opcode::kSwitch:
      return runMenu(e, r, opcode, record_end, event);
    case Opcode::kBreak:
      return runBreak(e, r, record_end);
    case Opcode::kVsync:
      e.state.script_rerun = 0;
      slot.resume_pc = record_end;
      return 1;
    default:
      break;
  }
  // Every other command: its handler reads its operands from the record.
  CommandResult result = in.bind.command(e, r, opcode);
  if (result == CommandResult::kStay) {
    slot.resume_pc = record_pc;
    return 1;
  }
  if (result == CommandResult::kYield) {
    slot.resume_pc = record_end;
    return 1;
  }
  if (result == CommandResult::kResumeSet) return 0;
  r.pc = record_end;
  return commonEnd(e, r);
}

}  // namespace

StepResult interpreterStep(Engine& e) {
  StepResult result;
  result.status = stepRecord(e, result.event);
  return result;
}

bool currentLineRead(Engine& e) { return e.interp.line_already_read != 0; }

void resetScriptNesting(Engine& e) {
  e.interp.block_depth = 0;
  e.interp.call_depth = 0;
}

bool fetchCompiledScript(Engine& e, const std::string& name, int slot, CompiledScript& out,
                         std::int32_t& read_base) {
  std::vector<std::string> reports;
  auto loaded = loadCompiledScript(e.archives, name, slot, reports);
  for (auto& r : reports) {
    // A script that is not there is the caller's to report, at its line
    // (optional scripts are often absent); anything else is damage.
    if (!r.ends_with(" not found")) reportDamage(e, r);
  }
  if (!loaded) return true;
  out = std::move(loaded->script);
  if (loaded->read_base) read_base = static_cast<std::int32_t>(*loaded->read_base);
  return false;
}

}  // namespace velm
