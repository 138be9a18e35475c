// The backlog's replay view (overlay_mode 3): each past page back in the
// message window with its background, sprites, name and voice, stepped
// back by the wheel up and forward by a click or the wheel down; a right
// click or stepping past the newest page returns to the story.
#include <algorithm>
#include <cstdint>

#include "core/system_variables.h"
#include "engine/engine.h"
#include "graphics/layers.h"
#include "screens/backlog.h"
#include "screens/system_panel.h"
#include "script/interpreter/interpreter.h"
#include "sound/engine_sound.h"
#include "text/message_window.h"

namespace velm {

namespace {

// Past pages and their speaker's name are shown in yellow.
constexpr std::uint32_t kReplayColour = 0xFFFF00;

// Puts entry N - back into the window: text and name in yellow, its
// background and sprites at once, its voice.
void showEntry(Engine& e) {
  const BacklogStore& log = e.text.backlog;
  const int k = backlogEntryCount(e) - e.backlog_view.back;
  if (k < 0) return;
  const auto at = [k](const std::vector<std::string>& list) {
    return static_cast<std::size_t>(k) < list.size() ? std::string_view(list[k])
                                                     : std::string_view();
  };
  redrawPage(e.text.page, e.text.atlas, e.text.text_layout, backlogPageLines(at(log.backlog_text)),
             kReplayColour);

  const BacklogScene scene = backlogScene(at(log.backlog_scene));
  setBackground(e, scene.background, 4);
  Interpreter& in = e.interp;
  const std::size_t sprites = std::min(scene.sprites.size(), in.sprite_names.size());
  for (std::size_t i = 0; i < sprites; ++i) in.sprite_names[i] = scene.sprites[i];
  in.sprite_count = static_cast<int>(sprites);
  setSprites(e, 4);

  const auto [speaker, voice] = backlogVoiceEntry(at(log.backlog_voice));
  if (!voice.empty()) playVoice(e, voice);
  setSpeakerName(e, speaker, static_cast<int>(kReplayColour));
}

void stepReplayBack(Engine& e) {
  if (backlogEntryCount(e) - e.backlog_view.back <= 0) return;
  ++e.backlog_view.back;
  showEntry(e);
}

void stepReplayForward(Engine& e) {
  if (e.backlog_view.back < 2) {
    closeBacklogReplay(e);
    return;
  }
  --e.backlog_view.back;
  showEntry(e);
}

Routed replayClick(Engine& e, int& buttons) {
  if ((buttons & kButtonRight) != 0) {
    closeBacklogReplay(e);
  } else if ((buttons & kButtonLeft) != 0) {
    stepReplayForward(e);
  }
  return Routed::kTaken;
}

Routed replayWheel(Engine& e) {
  if (e.state.wheel_delta > 0) {
    stepReplayBack(e);
  } else if (e.state.wheel_delta < 0) {
    stepReplayForward(e);
  }
  return Routed::kTaken;
}

}  // namespace

void openBacklogReplay(Engine& e) {
  refreshMenuItems(e, 3);
  finishTyping(e);
  e.state.overlay_mode = kOverlayBacklogReplay;
  ReplaySavedScene& s = e.backlog_view.saved;
  const Interpreter& in = e.interp;
  s.background = backgroundName(e);
  s.face = e.graphics.face.scriptName;
  s.sprite_count = in.sprite_count;
  s.sprites = in.sprite_names;
  s.name_state = in.name_state;
  s.shown_name = in.shown_name;
  s.name_text = e.text.window.name_text;
  s.page = e.text.page;
  s.line_columns = e.text.text_layout.line_columns;
  s.face_shown = e.text.window.face_shown;
  removeFace(e);
  e.backlog_view.back = 1;
  setSystemVariable(e.vars, kWindowOpen, 1);
  showEntry(e);
}

void closeBacklogReplay(Engine& e) {
  ReplaySavedScene& s = e.backlog_view.saved;
  Interpreter& in = e.interp;
  in.sprite_count = s.sprite_count;
  in.sprite_names = s.sprites;
  if (!s.face.empty()) setFace(e, s.face, -1);
  // The page comes back as it was left, colours, face indent and all.
  e.text.page = std::move(s.page);
  e.text.page.text_image.allRowsChanged();
  e.text.page.text_changed = true;
  e.text.text_layout.line_columns = s.line_columns;
  e.text.window.face_shown = s.face_shown;
  setBackground(e, s.background, 4);
  setSprites(e, 4);
  in.name_state = s.name_state;
  in.shown_name = s.shown_name;
  e.text.window.name_text = std::move(s.name_text);
  ++e.text.window.pictures_version;
  s = ReplaySavedScene{};
  e.state.overlay_mode = kOverlayNone;
  e.state.skip_mode = 0;
  refreshMenuItems(e, 0);
}

// The replay shows past pages in the message window itself.
const ScreenOps kBacklogReplayScreen{
    .name = "backlog replay",
    .holds_story = true,
    .click = replayClick,
    .wheel = replayWheel,
    .layer = ScreenLayer::kInWindow,
    .close = closeBacklogReplay,
};

}  // namespace velm
