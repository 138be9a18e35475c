/*
 * Runs one decoded script record: executeCommand reads the operands from the ScriptReader
 * according to the opcode and applies them to the engine. It returns whether the interpreter goes
 * on to the next record (kContinue), gives up the frame (kYield) or stays on this record (kStay).
 * Text lines keep the read-text bit table and the skip state in step. Object and animation
 * commands store their fields in system variables. bindModules installs executeCommand and the
 * other callbacks, so it must run before scriptStep. scriptStep then runs the interpreter and
 * handles choices, click maps and the end of a recollection.
 */
#include "engine/commands.h"

#include <algorithm>

#include "core/state_names.h"
#include "core/system_texts.h"
#include "core/system_variables.h"
#include "debug/debug_window.h"
#include "engine/damage_report.h"
#include "engine/engine.h"
#include "engine/engine_glue.h"
#include "graphics/layers.h"
#include "graphics/transitions.h"
#include "platform/cp932.h"
#include "screens/config_screen.h"
#include "screens/display_modes.h"
#include "screens/gallery.h"
#include "screens/game_hooks.h"
#include "screens/movies.h"
#include "screens/save_data.h"
#include "screens/save_screen.h"
#include "screens/system_panel.h"
#include "script/interpreter/expression.h"
#include "script/interpreter/interpreter.h"
#include "script/interpreter/script_reader.h"
#include "script/opcodes.h"
#include "sound/engine_sound.h"
#include "text/choices.h"
#include "text/message_window.h"

namespace velm {

namespace {

// Caps kObjPack at eight pairs, which fill animation fields 4 through 19.
constexpr int kPackMaxPairs = 8;

void textLine(Engine& e, ScriptReader& r) {
  Interpreter& in = e.interp;
  std::string text = r.string(in.slots[0].strings);
  in.current_text = substituteNames(e, text);
  // The record's end position is stored, so the current line can be found again.
  setSystemVariable(e.vars, kRecordPc, static_cast<std::int32_t>(r.limit));
  // With no read base, every line counts as already read.
  if (in.read_base < 0) {
    in.line_already_read = 1;
  } else {
    const std::int64_t b = static_cast<std::int64_t>(in.read_base) + in.slots[0].line_index;
    const int skip_setting = settingValue(e.vars, kSettingSkipMode);
    if (readTextBit(in, b)) {
      in.line_already_read = 1;
      // With skip setting 1, a read line brings back the skip the player asked for.
      if (skip_setting == 1) e.state.skip_mode = e.state.skip_requested;
    } else {
      in.line_already_read = 0;
      // Settings 0 and 1 stop skipping at an unread line; setting 2 skips through unread text.
      if (skip_setting < 2) e.state.skip_mode = 0;
    }
    // Buttons are refreshed only when the read state changes between lines.
    if (in.line_already_read != in.line_already_read_prev) {
      windowButtonsRefresh(e);
      in.line_already_read_prev = in.line_already_read;
    }
    // The bit is set after it was tested, so a line is unread the first time and read on every
    // later pass. Indexes outside the table are left unmarked.
    if (b >= 0 && b < static_cast<std::int64_t>(kReadTextBytes * 8)) {
      in.read_text_bits[static_cast<std::size_t>(b / 8)] |=
          static_cast<std::uint8_t>(1u << (b % 8));
    }
  }
  setSystemVariable(e.vars, kLineAlreadyRead, in.line_already_read);
}

// Picture commands BG/GRA and BGKEEP.
CommandResult background(Engine& e, ScriptReader& r, Opcode opcode) {
  Interpreter& in = e.interp;
  in.name_state = 0;
  in.shown_name.clear();
  int t = r.u8();
  std::string name = r.string(in.slots[0].strings);
  // When transitions are turned off, a non-zero transition becomes 4, unless the click policy
  // variable is non-zero.
  if (settingValue(e.vars, kSettingTransitionsOff) != 0 && t != 0 &&
      systemVariable(e.vars, kTransitionClickPolicy) == 0) {
    t = 4;
  }
  // BG clears the sprites and, for a transition above 1, marks the window closed; BGKEEP keeps
  // both.
  if (opcode == Opcode::kBg) {
    clearSprites(e, 0);
    if (t > 1) setSystemVariable(e.vars, kWindowOpen, 0);
  }
  setBackground(e, name, t);
  // Only a transition gives up the frame.
  return t != 0 ? CommandResult::kYield : CommandResult::kContinue;
}

void sprites(Engine& e, ScriptReader& r) {
  Interpreter& in = e.interp;
  in.name_state = 0;
  in.shown_name.clear();
  int t = r.u8();
  int n = r.u8();
  in.sprite_count = n;
  for (int i = 0; i < n; ++i) {
    std::string name;
    // Every name is read even past the table's size, so the reader stays in step. A missing name
    // clears the slot, and "-" keeps the previous name.
    bool present = r.stringPresent(in.slots[0].strings, name);
    if (r.failed) break;
    if (i >= static_cast<int>(in.sprite_names.size())) continue;
    auto& slot = in.sprite_names[static_cast<std::size_t>(i)];
    if (!present) {
      slot.clear();
    } else if (name != "-") {
      slot = name;
    }
  }
  in.sprite_count = std::min(n, static_cast<int>(in.sprite_names.size()));
  setSprites(e, t);
}

void shake(Engine& e, ScriptReader& r) {
  Interpreter& in = e.interp;
  int kind = r.u8();
  // Only the low byte is used. An amplitude of 0 becomes 10, and a period of 0 becomes 80 before
  // it is divided by 10: 80 gives 8 ticks, or 4 while skipping. A result of 0 (such as 15 while
  // skipping) is raised to 2.
  int amplitude = r.s16() & 0xFF;
  int period = r.s16() & 0xFF;
  in.shake_kind = kind + 1;
  in.shake_amplitude = amplitude == 0 ? 10 : amplitude;
  if (period == 0) period = 80;
  period /= 10;
  if (e.state.skip_mode != 0) period /= 2;
  if (period == 0) period = 2;
  in.shake_timer = period;
  in.shake_period = period;
  e.state.effect_wait = kEffectUnskippable;
}

// Reports the script line when the object number is out of range.
bool objectOk(Engine& e, std::int32_t n, int count) {
  if (n >= 0 && n < count) return true;
  reportScriptLine(e, kReportBadObject);
  return false;
}

std::int32_t objectField(const Engine& e, int n, int field) {
  return systemVariable(e.vars, objectVariable(n, field));
}

void setObjectField(Engine& e, int n, int field, std::int32_t value) {
  setSystemVariable(e.vars, objectVariable(n, field), value);
}

std::int32_t animField(const Engine& e, int n, int field) {
  return systemVariable(e.vars, objectAnimVariable(n, field));
}

void setAnimField(Engine& e, int n, int field, std::int32_t value) {
  setSystemVariable(e.vars, objectAnimVariable(n, field), value);
}

void objectCommand(Engine& e, ScriptReader& r, Opcode opcode) {
  Interpreter& in = e.interp;
  const ReportSink sink = reportSinkFor(e);
  switch (opcode) {
    case Opcode::kObject: {
      int v = r.u8();
      // Values 0 and 1 also ask for the script to be run again.
      if (v < 2) e.state.script_rerun = 1;
      // Above 2, the picture names, the drawables and every object variable are cleared, and the
      // mode goes back to 0.
      if (v > 2) {
        in.object_picture_names.clear();
        releaseObjectDrawables(e);
        for (int i = kObjectTable; i < objectVariable(kObjectCount, 0); ++i) {
          setSystemVariable(e.vars, i, 0);
        }
        setSystemVariable(e.vars, kObjectMode, 0);
      } else {
        setSystemVariable(e.vars, kObjectMode, v);
      }
      break;
    }
    case Opcode::kObjLoad: {
      std::int32_t n = readOperand(e.vars, r.u16(), sink);
      std::string name;
      r.stringPresent(in.slots[0].strings, name);
      // Names are uppercased, so the same picture under a different ASCII case reuses one number.
      name = upperAscii(name);
      int plane = r.u8();
      if (r.failed || !objectOk(e, n, kObjectCount)) return;
      auto& list = in.object_picture_names;
      auto it = std::find(list.begin(), list.end(), name);
      int number = static_cast<int>(it - list.begin());
      // A new name is rendered once and gets the next number; a full table is reported and nothing
      // is set.
      if (it == list.end()) {
        if (list.size() >= static_cast<std::size_t>(kObjectCount)) {
          reportScriptLine(e, kReportBadObject);
          return;
        }
        number = static_cast<int>(list.size());
        list.push_back(name);
        renderObjectPicture(e, number, name);
      }
      // Field 0 packs the plane in the high part and the picture number in the low byte; fields 3
      // to 5 are reset to fixed values.
      setObjectField(e, n, 0, plane * 256 + number);
      setObjectField(e, n, 3, 255);
      setObjectField(e, n, 4, 256);
      setObjectField(e, n, 5, 0);
      break;
    }
    case Opcode::kObjSetState: {  // the plane
      int n = r.u8();
      int state = r.u8();
      if (r.failed || !objectOk(e, n, kObjectCount)) return;
      // Replaces the plane and keeps the picture number: 0x0203 with state 5 becomes 0x0503.
      setObjectField(e, n, 0, state * 256 + (objectField(e, n, 0) & 0xFF));
      break;
    }
    case Opcode::kObjSetValues: {  // the position
      int n = r.u8();
      std::uint16_t xc = r.u16();
      std::uint16_t yc = r.u16();
      if (r.failed || !objectOk(e, n, kObjectCount)) return;
      setObjectField(e, n, 1, readOperand(e.vars, xc, sink));
      setObjectField(e, n, 2, readOperand(e.vars, yc, sink));
      break;
    }
    case Opcode::kObj: {
      int count = r.u8();
      std::uint16_t first = r.u16();
      if (r.failed) return;
      std::int32_t n = readOperand(e.vars, first, sink);
      if (!objectOk(e, n, kObjectCount)) return;
      // The first operand names the object, so the count includes it; the fields set are 1 through
      // count - 1, and never field kObjectFields or above.
      for (int i = 1; i < count && i < kObjectFields; ++i) {
        std::uint16_t code = r.u16();
        if (r.failed) return;  // a count beyond the record stops at its end
        setObjectField(e, n, i, readOperand(e.vars, code, sink));
      }
      break;
    }
    case Opcode::kObjAnimState: {
      int n = r.u8();
      int state = r.u8();
      if (r.failed || !objectOk(e, n, kObjectAnimCount)) return;
      setAnimField(e, n, 0, state);
      break;
    }
    case Opcode::kObjAnimValues: {
      int n = r.u8();
      std::uint16_t a = r.u16();
      std::uint16_t b = r.u16();
      if (r.failed || !objectOk(e, n, kObjectAnimCount)) return;
      // Giving values to an animation with state 0 moves it to state 1.
      if (animField(e, n, 0) == 0) setAnimField(e, n, 0, 1);
      setAnimField(e, n, 1, readOperand(e.vars, a, sink));
      setAnimField(e, n, 2, readOperand(e.vars, b, sink));
      break;
    }
    case Opcode::kObjPack: {  // pairs of two signed 16-bit values, as the compiler writes them
      int n = r.u8();
      int c = r.u8();
      if (r.failed || !objectOk(e, n, kObjectAnimCount)) return;
      c = std::min(c, kPackMaxPairs);
      int stored = 0;
      for (int i = 0; i < c; ++i) {
        int a = r.s16();
        int b = r.s16();
        if (r.failed) break;
        setAnimField(e, n, 4 + 2 * i, a);
        setAnimField(e, n, 5 + 2 * i, b);
        ++stored;
      }
      // Field 3 holds the number of pairs actually stored, which is fewer when the record ends
      // early.
      setAnimField(e, n, 3, stored);
      break;
    }
    default:
      break;
  }
}

}  // namespace

CommandResult executeCommand(Engine& e, ScriptReader& r, Opcode opcode) {
  Interpreter& in = e.interp;
  EngineState& s = e.state;
  const auto& strings = in.slots[0].strings;
  switch (opcode) {
    case Opcode::kText:
      textLine(e, r);
      return CommandResult::kYield;
    case Opcode::kPageWait:
      s.wait_kind = kWaitPageEnd;
      return CommandResult::kYield;
    case Opcode::kClickWait:
      s.wait_kind = kWaitClick;
      // 20 / 15 is 1, so the countdown is 6 * (auto_mode + 1).
      if (s.auto_mode != 0) s.auto_countdown = (20 / 15 + 5) * (s.auto_mode + 1);
      return CommandResult::kYield;
    case Opcode::kAssign:
      evaluate(e.vars, r.span(), r.pc, EvalMode::kAssignment, reportSinkFor(e));
      return CommandResult::kContinue;
    case Opcode::kPlayerName:
    case Opcode::kSpeaker: {
      std::string name;
      if (opcode == Opcode::kPlayerName) {
        int n = r.u8();
        // An index out of range leaves the name empty.
        if (n >= 0 && n < static_cast<int>(in.name_strings.size())) {
          name = in.name_strings[static_cast<std::size_t>(n)];
        }
      } else {
        name = r.string(strings);
      }
      setSpeakerName(e, name, -1);
      in.speaker_name = name;
      return CommandResult::kContinue;
    }
    case Opcode::kBg:
    case Opcode::kBgKeep:
      return background(e, r, opcode);
    case Opcode::kSpr:
      sprites(e, r);
      return CommandResult::kContinue;
    case Opcode::kClearSprites:
      clearSprites(e, r.u8());
      return CommandResult::kContinue;
    case Opcode::kVoice: {
      std::string name = r.string(strings);
      // A voice is not played while skipping, but it is still kept for replay.
      if (s.skip_mode == 0) playVoice(e, name);
      in.last_voice = name;
      in.voice_name = name;
      return CommandResult::kContinue;
    }
    case Opcode::kSound:
      playSE(e, r.string(strings));
      return CommandResult::kContinue;
    case Opcode::kSoundLoop:
      playLoopSE(e, r.string(strings));
      return CommandResult::kContinue;
    case Opcode::kSoundOff:
      stopLoopSE(e);
      return CommandResult::kContinue;
    case Opcode::kMusic: {
      int n = r.s16();
      // A negative number fades the music out over -n; any other number plays track n.
      if (n < 0) {
        fadeOutMusic(e, -n);
      } else {
        playMusic(e, n);
      }
      return CommandResult::kContinue;
    }
    case Opcode::kStop:
      s.skip_mode = 0;
      return CommandResult::kYield;
    case Opcode::kShake:
      shake(e, r);
      return CommandResult::kContinue;
    case Opcode::kWinOpen:
      if (systemVariable(e.vars, kWindowOpen) == 0) in.window_open_request = 1;
      return CommandResult::kYield;
    case Opcode::kWinClose:
      if (systemVariable(e.vars, kWindowOpen) != 0) in.window_close_request = 1;
      return CommandResult::kYield;
    case Opcode::kSleep: {
      int ms = r.s16();
      // A sleep is dropped while skipping, and a negative time counts as 0.
      if (s.skip_mode == 0) s.wait_ms = ms < 0 ? 0 : ms;
      return CommandResult::kYield;
    }
    case Opcode::kGameInit:
      resetVariables(e);
      return CommandResult::kContinue;
    case Opcode::kBring: {
      // The first byte is read and ignored; a count of 0 leaves kBringCount as it was.
      r.u8();
      int count = r.u8();
      if (count != 0) setSystemVariable(e.vars, kBringCount, count);
      return CommandResult::kContinue;
    }
    case Opcode::kTitle:
      // Slot 9 holds the title; resetVariables clears it.
      in.name_strings[9] = r.string(strings);
      return CommandResult::kContinue;
    case Opcode::kSaveCtrl:
      setSystemVariable(e.vars, kSaveControl, r.u8());
      refreshMenuItems(e, 0);
      return CommandResult::kContinue;
    case Opcode::kMask: {
      std::string name;
      if (!r.stringPresent(strings, name)) {
        in.mask_name.clear();
        setMaskPicture(e, "");
      } else {
        in.mask_name = name;
        setMaskPicture(e, name);
      }
      return CommandResult::kYield;
    }
    case Opcode::kMap:
      titleMapHook(e);
      return CommandResult::kYield;
    case Opcode::kDebugMode:
      in.debug_mode = r.u8();
      return CommandResult::kContinue;
    case Opcode::kGameClear:
      // Sets the cleared flag as a bit in e.vars.e, then saves slot 0 to keep it.
      e.vars.e[kGameClearedFlag / 8] |= static_cast<std::uint8_t>(1u << (kGameClearedFlag % 8));
      saveGame(e, 0);
      return CommandResult::kContinue;
    case Opcode::kExitGame:
      saveGame(e, 0);
      showPanel(e, kAskEndGame, kDialogEndGame);
      return CommandResult::kYield;
    case Opcode::kLoad:
      openSaveScreen(e, 0);
      return CommandResult::kYield;
    case Opcode::kWhipper:
      // kStay keeps the interpreter on this record.
      return CommandResult::kStay;
    case Opcode::kSetName:
      showPanel(e, kAskChangeName, kDialogName);
      return CommandResult::kYield;
    case Opcode::kConfig:
      openConfigScreen(e);
      return CommandResult::kYield;
    case Opcode::kViewer:
      // The view remembers where the story goes on when it closes after a
      // recollection: the record after this one.
      e.interp.slots[0].resume_pc = r.limit;
      openView(e, r.u8());
      return CommandResult::kYield;
    case Opcode::kOverlay: {
      int t = r.u8();
      std::string name = r.string(strings);
      setOverlay(e, name, t);
      return CommandResult::kContinue;
    }
    case Opcode::kWatch: {
      int v = r.u8();
      if (v == 255) {
        in.watch_enabled = 1;
      } else if (v == 254) {
        in.watch_enabled = 0;
      } else {
        std::uint16_t code = r.u16();
        // 255 and 254 turn watching on and off. Any other value is a slot number followed by a
        // code, which is stored one above itself, so a stored 0 can only mean an empty slot.
        if (v >= kWatchSlots) {
          reportScriptLine(e, kReportBadWatch);
        } else if (!r.failed) {
          in.watch_codes[static_cast<std::size_t>(v)] = code + 1;
        }
      }
      return CommandResult::kContinue;
    }
    case Opcode::kObject:
    case Opcode::kObjLoad:
    case Opcode::kObjSetState:
    case Opcode::kObjSetValues:
    case Opcode::kObjPack:
    case Opcode::kObjAnimState:
    case Opcode::kObjAnimValues:
    case Opcode::kObj:
      objectCommand(e, r, opcode);
      return CommandResult::kContinue;
    case Opcode::kAnim: {
      // A name with '#' in front is taken from the game directory, any other
      // from the animation folder; neither may leave the game's folders.
      std::string name = r.string(strings);
      if (name.empty()) return CommandResult::kContinue;
      const std::string path = name[0] == '#' ? name.substr(1) : e.archives.animation_prefix + name;
      // A movie that starts holds the script until it has played to its end
      // (the frame step plays it); one that cannot is reported and skipped.
      if (playAnimation(e, path)) return CommandResult::kContinue;
      return CommandResult::kYield;
    }
    case Opcode::kMaintenance:
      // The running engine never compiles: maintenance does nothing.
      return CommandResult::kYield;
    case Opcode::kMakeMask:
      makeMask(e, r.u8());
      return CommandResult::kContinue;
    case Opcode::kWeb: {
      std::string address = r.string(strings);
      if (!address.empty()) openWebAddress(e, address);
      return CommandResult::kYield;
    }
    case Opcode::kFace: {
      int t = r.u8();
      std::string name = r.string(strings);
      setFace(e, name, t);
      // A face set with no transition asks for the script to be run again.
      if (t == 0) s.script_rerun = 1;
      return CommandResult::kContinue;
    }
    case Opcode::kTextWindow: {
      int v = r.u8();
      setSystemVariable(e.vars, kWindowStyle, v);
      loadTextWindowFrame(e, v);
      return CommandResult::kContinue;
    }
    case Opcode::kNop:
    case Opcode::kComment:
    case Opcode::kEmptyLine:
      return CommandResult::kContinue;
    case Opcode::kUnknown:
      // A command the compiler did not know (built with --allow-unknown):
      // it does nothing, and says so.
      reportScriptLine(e, "unknown command '@" + r.string(strings) + "' does nothing");
      return CommandResult::kContinue;
    case Opcode::kCrossFade:
    case Opcode::kUntil:
    case Opcode::kTwSetNone:
      return CommandResult::kContinue;
    default:
      // Control flow is the interpreter's own; numbers no record uses do
      // nothing.
      return CommandResult::kContinue;
  }
}

// Clears the game variables, keeps the names-changed flag, and sets the fifteen sprite centres. At
// width 640 the centre is 320, so two sprites stand at 120 and 520. At width 800 the centre is
// 400, so two stand at 250 and 550.
void resetVariables(Engine& e) {
  clearGameVariables(e.vars);
  e.interp.name_strings[9].clear();
  setSystemVariable(e.vars, kNamesChanged, e.state.names_changed);
  // Sprite centre positions: 1, 2, 3, 4 and 5 sprites side by side, offsets
  // from the picture's centre; 800-pixel pictures use narrower steps.
  static constexpr std::int32_t kOffsets800[kSpriteCentreCount] = {
      0, -150, 150, -250, 0, 250, -250, -100, 100, 250, -300, -150, 0, 150, 300};
  static constexpr std::int32_t kOffsetsOther[kSpriteCentreCount] = {
      0, -200, 200, -320, 0, 320, -450, -150, 150, 450, -500, -250, 0, 250, 500};
  const auto& offsets = e.state.screen_width == 800 ? kOffsets800 : kOffsetsOther;
  const std::int32_t c = e.state.screen_width / 2;
  for (int i = 0; i < kSpriteCentreCount; ++i) {
    setSystemVariable(e.vars, kSpriteCentres + i, c + offsets[i]);
  }
  variablesResetHook(e);
}

// Must run before scriptStep, because the interpreter and graphics call back through these
// bindings.
void bindModules(Engine& e) {
  InterpreterBindings& b = e.interp.bind;
  b.command = executeCommand;
  b.script_loaded = debugScriptChanged;
  b.report = debugReport;
  GraphicsBindings& g = e.graphics.bind;
  g.background_shown = markPictureSeen;
  g.face_width = setFaceIndent;
}

int scriptStep(Engine& e) {
  const StepResult step = interpreterStep(e);
  switch (step.event) {
    case StepEvent::kNone:
      break;
    case StepEvent::kChoicesReady:
      // The automatic save keeps the page the menu is asked on.
      prepareChoices(e);
      autoSave(e);
      presentChoices(e);
      break;
    case StepEvent::kClickMapReady:
      // A click map is a point the story can be resumed from.
      if (systemVariable(e.vars, kPlayMode) == kPlayStory) autoSave(e);
      showClickMap(e, e.interp.menu_map_name);
      break;
    case StepEvent::kRecollectionEnded:
      endRecollection(e);
      break;
  }
  // The interpreter's status is passed through unchanged.
  return step.status;
}

}  // namespace velm
