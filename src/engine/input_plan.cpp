/*
 * Turns the staged input-script format into an InputPlan, then plays it through InputPlanRunner.
 * Absolute-frame lines go to the plan's timed list. "+N" and "every" lines go to the stage opened
 * by the latest "wait", or to stage 0 before any wait. Each event line is passed to
 * parseInputScript by putting a frame number in front of it. The runner hands the timed events and
 * stage 0 to the platform up front. After each frame it tests only the next stage's conditions
 * against the engine; when they hold, it shifts that stage's relative frames to the current frame
 * and reissues its repeat every period.
 */
#include "engine/input_plan.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "engine/engine.h"
#include "platform/cp932.h"

namespace velm {
namespace {

// The whole string must be a base-10 number within ±2,000,000,000, so it fits an int: "12x" and ""
// fail.
bool parseNumber(const std::string& s, long long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (*end != '\0' || v < -2000000000LL || v > 2000000000LL) return false;
  out = v;
  return true;
}

bool isStateField(const std::string& f) {
  // These names must match the ones fieldValue reads.
  static const char* const kFields[] = {"scene_state", "overlay_mode", "dialog_open",
                                        "wait_kind",   "effect_wait",  "wait_ms",
                                        "skip_mode",   "auto_mode",    "typing_state"};
  return std::any_of(std::begin(kFields), std::end(kFields), [&](const char* k) { return f == k; });
}

int bankSize(char bank) {
  switch (bank) {
    case 'v':
      return kVCount;
    case 's':
      return kSCount;
    case 'g':
      return kGCount;
    case 'b':
      return kBCount;
    case 'd':
      return kDCount;
    case 'r':
      return kRCount;
    case 'l':
      return kLCount;
    case 'f':
      return kFCount;
    default:
      // A size of 0 marks a letter that is not a variable bank.
      return 0;
  }
}

std::optional<InputCondition> parseCondition(const std::string& word) {
  // Two-character operators come first, so "<=" is not read as "<" followed by a value "=4".
  static const std::pair<const char*, InputCondition::Op> kOps[] = {
      {"!=", InputCondition::Op::kNe}, {"<=", InputCondition::Op::kLe},
      {">=", InputCondition::Op::kGe}, {"=", InputCondition::Op::kEq},
      {"<", InputCondition::Op::kLt},  {">", InputCondition::Op::kGt}};
  // Example "V20>=4": at is 3, ">=" matches, the field becomes "v20" and the value "4". The bank
  // check then gives field "v" and index 20, provided 20 is below kVCount.
  std::size_t at = word.find_first_of("!<>=");
  // An operator at position 0 means there is no field name.
  if (at == std::string::npos || at == 0) return std::nullopt;
  InputCondition c;
  std::size_t op_len = 0;
  for (auto [text, op] : kOps) {
    std::string_view t(text);
    if (word.compare(at, t.size(), t) == 0) {
      c.op = op;
      op_len = t.size();
      break;
    }
  }
  // A lone "!" not followed by "=", as in "a!b", matches no operator and is rejected.
  if (op_len == 0) return std::nullopt;
  std::string field = word.substr(0, at);
  // Field names are lower-cased, so "V20" and "v20" are the same condition.
  std::transform(field.begin(), field.end(), field.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  const std::string value = word.substr(at + op_len);
  if (value.empty()) return std::nullopt;
  if (field == "script") {
    if (c.op != InputCondition::Op::kEq && c.op != InputCondition::Op::kNe) return std::nullopt;
    // The name is converted to CP932 and upper-cased so it compares with the running script's name
    // regardless of letter case; a name CP932 cannot hold is rejected.
    auto cp = utf8ToCp932(value);
    if (!cp) return std::nullopt;
    c.field = field;
    c.text = upperAscii(*cp);
    return c;
  }
  if (!parseNumber(value, c.value)) return std::nullopt;
  if (isStateField(field)) {
    c.field = field;
    return c;
  }
  long long n = 0;
  // The letter needs a number after it within the bank, so "v" alone, "vx" and "v-1" are all
  // rejected.
  if (field.size() >= 2 && bankSize(field[0]) > 0 && parseNumber(field.substr(1), n) && n >= 0 &&
      n < bankSize(field[0])) {
    c.field = field.substr(0, 1);
    c.index = static_cast<int>(n);
    return c;
  }
  return std::nullopt;
}

// The condition is expected to come from parseCondition, so the field is non-empty and the index
// lies within its bank.
long long fieldValue(const Engine& e, const InputCondition& c) {
  const EngineState& s = e.state;
  const Variables& v = e.vars;
  const auto i = static_cast<std::size_t>(c.index);
  const std::string& f = c.field;
  if (f == "scene_state") return s.scene_state;
  if (f == "overlay_mode") return s.overlay_mode;
  if (f == "dialog_open") return s.dialog_open;
  if (f == "wait_kind") return s.wait_kind;
  if (f == "effect_wait") return s.effect_wait;
  if (f == "wait_ms") return s.wait_ms;
  if (f == "skip_mode") return s.skip_mode;
  if (f == "auto_mode") return s.auto_mode;
  if (f == "typing_state") return e.interp.typing_state;
  switch (f[0]) {
    case 'v':
      return v.v[i];
    case 's':
      return v.s[i];
    case 'g':
      return v.g[i];
    case 'b':
      return v.b[i];
    case 'd':
      return v.d[i];
    case 'r':
      return v.r[i];
    case 'l':
      return v.l[i];
    case 'f':
      // Flags read as 0 or 1 whatever the bank's storage holds.
      return flagBit(v.f, c.index) ? 1 : 0;
    default:
      return 0;
  }
}

bool compare(InputCondition::Op op, long long a, long long b) {
  using Op = InputCondition::Op;
  switch (op) {
    case Op::kEq:
      return a == b;
    case Op::kNe:
      return a != b;
    case Op::kLt:
      return a < b;
    case Op::kLe:
      return a <= b;
    case Op::kGt:
      return a > b;
    case Op::kGe:
      return a >= b;
  }
  return false;
}

// The events of one event line given without its frame, at frame `frame`.
// On an error, `error` says what is wrong with it.
std::optional<std::vector<InputEvent>> parseEventAt(int frame, const std::string& rest,
                                                    std::string& error) {
  const std::string line = std::to_string(frame) + " " + rest;
  auto events = parseInputScript(line + "\n", error);
  if (!events) {
    // "input script line 1: WHY: LINE" -> "WHY"
    const std::string prefix = "input script line 1: ";
    const std::string suffix = ": " + line;
    if (error.starts_with(prefix)) error.erase(0, prefix.size());
    if (error.ends_with(suffix)) error.erase(error.size() - suffix.size());
  }
  return events;
}

void shiftInto(std::vector<InputEvent>& out, const std::vector<InputEvent>& events, int by) {
  // Each event is copied and moved by the offset. Example: frame 5 shifted by 120 becomes 125.
  for (InputEvent ev : events) {
    ev.frame += by;
    out.push_back(std::move(ev));
  }
}

}  // namespace

std::optional<InputPlan> parseInputPlan(const std::string& text, std::string& error) {
  InputPlan plan;
  // Stage 0 exists before any line and has no conditions, so it starts at once.
  plan.stages.emplace_back();
  std::istringstream in(text);
  std::string line;
  int line_no = 0;
  auto fail = [&](const std::string& why) {
    error = "input script line " + std::to_string(line_no) + ": " + why + ": " + line;
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    ++line_no;
    // A trailing CR is stripped, so CRLF files parse the same as LF files.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string head;
    // Blank lines and lines whose first word starts with '#' are skipped.
    if (!(words >> head) || head[0] == '#') continue;
    std::string rest;
    std::getline(words >> std::ws, rest);
    InputStage& stage = plan.stages.back();
    std::string sub_error;
    if (head == "wait") {
      InputStage next;
      next.line = line_no;
      std::istringstream conds(rest);
      std::string word;
      while (conds >> word) {
        auto c = parseCondition(word);
        if (!c) return fail("bad condition '" + word + "'");
        next.when.push_back(*c);
      }
      // A wait with no condition would start at once, so it is rejected.
      if (next.when.empty()) return fail("wait needs a condition");
      plan.stages.push_back(std::move(next));
    } else if (head[0] == '+') {
      long long n = 0;
      if (!parseNumber(head.substr(1), n) || n < 0 || n > 100000000) {
        return fail("bad relative frame");
      }
      auto ev = parseEventAt(static_cast<int>(n), rest, sub_error);
      if (!ev) return fail(sub_error);
      // Relative events are appended to the current stage in file order.
      stage.events.insert(stage.events.end(), ev->begin(), ev->end());
    } else if (head == "every") {
      std::istringstream r(rest);
      std::string period;
      r >> period;
      std::string event;
      std::getline(r >> std::ws, event);
      long long n = 0;
      if (!parseNumber(period, n) || n < 2 || n > 100000)
        return fail("every needs a period of 2 or more");
      if (stage.every != 0) return fail("one repeat per stage");
      auto ev = parseEventAt(0, event, sub_error);
      if (!ev) return fail(sub_error);
      for (const InputEvent& x : *ev) {
        // Every event the line yields must fall before the period. Example: with "every 10", an
        // event reaching frame 10 would overlap the next repetition.
        if (x.frame >= n) return fail("the repeated event is longer than its period");
      }
      stage.every = static_cast<int>(n);
      stage.repeat = std::move(*ev);
    } else {
      long long frame = 0;
      if (!parseNumber(head, frame) || frame < 0 || frame > 100000000) {
        return fail("expected FRAME EVENT, +N EVENT, every N EVENT or wait CONDITIONS");
      }
      auto ev = parseEventAt(static_cast<int>(frame), rest, sub_error);
      if (!ev) return fail(sub_error);
      // Absolute-frame events go to the plan's timed list, whatever stage is open at that point.
      plan.timed.insert(plan.timed.end(), ev->begin(), ev->end());
    }
  }
  return plan;
}

// All conditions must hold, and an empty list holds at once, as stage 0's does.
bool conditionsHold(const Engine& e, const std::vector<InputCondition>& when) {
  for (const InputCondition& c : when) {
    if (c.field == "script") {
      const bool same = upperAscii(e.interp.slots[0].current_script) == c.text;
      // same must agree with the operator: equal under "=", different under "!=".
      if (same != (c.op == InputCondition::Op::kEq)) return false;
    } else if (!compare(c.op, fieldValue(e, c), c.value)) {
      return false;
    }
  }
  return true;
}

InputPlanRunner::InputPlanRunner(InputPlan plan) : plan_(std::move(plan)) {
  // Stage 0 always exists, so stages[0] and active_ are always valid.
  if (plan_.stages.empty()) plan_.stages.emplace_back();
}

std::vector<InputEvent> InputPlanRunner::takeStartEvents() {
  // The timed list is cleared after the move, so a second call returns only stage 0's events.
  std::vector<InputEvent> out = std::move(plan_.timed);
  plan_.timed.clear();
  const InputStage& first = plan_.stages[0];
  shiftInto(out, first.events, 0);
  // Only the first repetition, at frame 0, is given here; later ones come from afterFrame with
  // anchor_ 0.
  if (first.every > 0) shiftInto(out, first.repeat, 0);
  // The sort is stable, so events on the same frame keep the order of the file.
  std::stable_sort(out.begin(), out.end(),
                   [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
  return out;
}

void InputPlanRunner::afterFrame(const Engine& e, HeadlessPlatform& platform) {
  // The platform has moved on to this frame; what is scheduled now applies
  // from it on.
  const int now = platform.frame();
  std::vector<InputEvent> due;
  // Stages start strictly in order: only the next one is tested, even if a later one's conditions
  // already hold.
  if (next_stage_ < plan_.stages.size() && conditionsHold(e, plan_.stages[next_stage_].when)) {
    active_ = next_stage_++;
    anchor_ = now;
    const InputStage& stage = plan_.stages[active_];
    shiftInto(due, stage.events, now);
    if (stage.every > 0) shiftInto(due, stage.repeat, now);
  } else {
    const InputStage& stage = plan_.stages[active_];
    // Example: period 10 and anchor 120 give repeats at 130, 140 and so on. now > anchor_ leaves
    // out the start frame, whose repetition was already scheduled.
    if (stage.every > 0 && now > anchor_ && (now - anchor_) % stage.every == 0) {
      shiftInto(due, stage.repeat, now);
    }
  }
  if (!due.empty()) {
    platform.addEvents(std::move(due));
    platform.applyEvents();
  }
}

int InputPlanRunner::waitingLine() const {
  // next_stage_ starts at 1, so stage 0's line of 0 is never reported.
  return next_stage_ < plan_.stages.size() ? plan_.stages[next_stage_].line : 0;
}

}  // namespace velm
