// The screen table: every overlay mode and scene state walked through the
// routing of input, the frame step, the composition and the return to the
// story with recording rows, and the engine's own rows checked for the
// shape the routing relies on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/system_variables.h"
#include "engine/compose_frame.h"
#include "engine/engine.h"
#include "engine/frame_loop.h"
#include "engine/input.h"
#include "platform/headless/headless_platform.h"
#include "screens/screen_ops.h"

namespace velm {
namespace {

// Row tags: 0 panel, 1 popup, 2..8 overlay modes 1..7, 9..13 scene states 1..5.
constexpr const char* kTags[] = {"panel", "popup", "o1", "o2", "o3", "o4", "o5",
                                 "o6",    "o7",    "s1", "s2", "s3", "s4", "s5"};
constexpr int kPanelTag = 0;
constexpr int kPopupTag = 1;
constexpr int overlayTag(int mode) { return 1 + mode; }
constexpr int sceneTag(int state) { return 8 + state; }

// The rows write what was called into the engine's report list.
void note(Engine& e, int tag, const char* op) {
  e.reports.push_back(std::string(kTags[tag]) + "." + op);
}

// A recording row with every operation; clicks and wheel turns fare as R.
template <int T, Routed R>
struct Recorder {
  static void frame(Engine& e) { note(e, T, "frame"); }
  static void track(Engine& e) { note(e, T, "track"); }
  static Routed click(Engine& e, int&) {
    note(e, T, "click");
    return R;
  }
  static Routed release(Engine& e, int) {
    note(e, T, "release");
    return R;
  }
  static Routed wheel(Engine& e) {
    note(e, T, "wheel");
    return R;
  }
  static void draw(Engine& e, PixelView) { note(e, T, "draw"); }
  static void rebuild(Engine& e) { note(e, T, "rebuild"); }
  static void close(Engine& e) { note(e, T, "close"); }
  static constexpr ScreenOps row(ScreenLayer layer = ScreenLayer::kOverScene,
                                 bool holds_story = true) {
    return ScreenOps{kTags[T], holds_story, frame, track,   click, release,
                     wheel,    layer,       draw,  rebuild, close};
  }
};

template <Routed R>
struct RecordingTable {
  // Overlay rows hold the story; the emergency picture (7) draws alone, as
  // the engine's own row does.
  static constexpr ScreenOps kOverlays[] = {Recorder<overlayTag(1), R>::row(),
                                            Recorder<overlayTag(2), R>::row(),
                                            Recorder<overlayTag(3), R>::row(),
                                            Recorder<overlayTag(4), R>::row(),
                                            Recorder<overlayTag(5), R>::row(),
                                            Recorder<overlayTag(6), R>::row(),
                                            Recorder<overlayTag(7), R>::row(ScreenLayer::kAlone)};
  static constexpr ScreenOps kScenes[] = {
      Recorder<sceneTag(1), R>::row(), Recorder<sceneTag(2), R>::row(),
      Recorder<sceneTag(3), R>::row(), Recorder<sceneTag(4), R>::row(),
      Recorder<sceneTag(5), R>::row()};
  static constexpr ScreenOps kPanel = Recorder<kPanelTag, Routed::kTaken>::row();
  // A popup that takes nothing, so the layers below it are seen.
  static constexpr ScreenOps kPopup = Recorder<kPopupTag, Routed::kPassed>::row();

  static ScreenTable table() {
    ScreenTable t;
    t.panel = &kPanel;
    t.popup = &kPopup;
    for (int m = 1; m < kOverlayModeCount; ++m) {
      t.overlays[static_cast<std::size_t>(m)] = &kOverlays[m - 1];
    }
    for (int s = 1; s < kSceneStateCount; ++s) {
      t.scenes[static_cast<std::size_t>(s)] = &kScenes[s - 1];
    }
    return t;
  }
};

struct Rig {
  HeadlessPlatform platform;
  Engine engine{platform};
  Rig(const ScreenTable& table, int overlay, int scene, const std::string& script = "") {
    std::string err;
    auto ev = parseInputScript(script, err);
    EXPECT_TRUE(ev) << err;
    if (ev) platform.setEvents(*ev);
    platform.openWindow({640, 480});
    engine.screens = table;
    engine.state.screen_width = 640;
    engine.state.screen_height = 480;
    engine.state.overlay_mode = overlay;
    engine.state.scene_state = scene;
    engine.vars.s[kPlayMode] = kPlayStory;
  }
  std::vector<std::string> input() {
    engine.reports.clear();
    frameInput(engine);
    platform.presentFrame();
    return engine.reports;
  }
};

using Log = std::vector<std::string>;

// The pointer moves in one frame, the button goes down in the next.
constexpr const char* kClickScript = "0 move 10 10\n1 press left\n2 release left\n";

std::string tagOf(int overlay, int scene, const char* op) {
  return std::string(kTags[overlay != 0 ? overlayTag(overlay) : sceneTag(scene)]) + "." + op;
}

TEST(ScreenTable, PointerGoesToThePanelThenTheOpenScreenThenPopupAndView) {
  const ScreenTable table = RecordingTable<Routed::kTaken>::table();
  for (int overlay = 0; overlay < kOverlayModeCount; ++overlay) {
    for (int scene = 1; scene < kSceneStateCount; ++scene) {
      Rig r(table, overlay, scene, "0 move 10 10\n1 move 20 20\n");
      const Log expected = overlay != 0 ? Log{tagOf(overlay, 0, "track")}
                                        : Log{"popup.track", tagOf(0, scene, "track")};
      EXPECT_EQ(r.input(), expected) << overlay << "/" << scene;
      r.engine.state.dialog_open = kDialogEndGame;
      EXPECT_EQ(r.input(), Log{"panel.track"}) << overlay << "/" << scene;
    }
  }
}

TEST(ScreenTable, ClicksFallThroughTheLayersUntilOneTakesThem) {
  for (int overlay = 0; overlay < kOverlayModeCount; ++overlay) {
    for (int scene = 1; scene < kSceneStateCount; ++scene) {
      // A taking screen ends the click.
      {
        Rig r(RecordingTable<Routed::kTaken>::table(), overlay, scene, kClickScript);
        r.input();  // the pointer moves onto the picture
        r.engine.state.wait_kind = kWaitClick;
        const Log expected = {"popup.click", tagOf(overlay, scene, "click")};
        EXPECT_EQ(r.input(), expected) << overlay << "/" << scene;
        EXPECT_EQ(r.engine.state.wait_kind, kWaitClick);
      }
      // Passing screens hand it down to the view and then to the story.
      {
        Rig r(RecordingTable<Routed::kPassed>::table(), overlay, scene, kClickScript);
        r.input();  // the pointer moves onto the picture
        r.engine.state.wait_kind = kWaitClick;
        Log expected = {"popup.click"};
        if (overlay != 0) expected.push_back(tagOf(overlay, 0, "click"));
        expected.push_back(tagOf(0, scene, "click"));
        EXPECT_EQ(r.input(), expected) << overlay << "/" << scene;
        EXPECT_EQ(r.engine.state.wait_kind, kWaitNone) << overlay << "/" << scene;
      }
      // A refusing screen stops it without the story seeing it.
      {
        Rig r(RecordingTable<Routed::kRefused>::table(), overlay, scene, kClickScript);
        r.input();  // the pointer moves onto the picture
        r.engine.state.wait_kind = kWaitClick;
        EXPECT_EQ(r.input().size(), 2u);
        EXPECT_EQ(r.engine.state.wait_kind, kWaitClick);
      }
      // The panel takes every click below the popup.
      {
        Rig r(RecordingTable<Routed::kPassed>::table(), overlay, scene, kClickScript);
        r.input();  // the pointer moves onto the picture
        r.engine.state.dialog_open = kDialogToTitle;
        EXPECT_EQ(r.input(), (Log{"popup.click", "panel.click"})) << overlay << "/" << scene;
      }
    }
  }
}

TEST(ScreenTable, WheelAndReleaseGoToTheOpenScreenFirst) {
  for (int overlay = 0; overlay < kOverlayModeCount; ++overlay) {
    for (int scene = 1; scene < kSceneStateCount; ++scene) {
      Rig r(RecordingTable<Routed::kPassed>::table(), overlay, scene,
            "0 wheel 1\n1 press left\n2 release left\n");
      Log expected;
      if (overlay != 0) expected.push_back(tagOf(overlay, 0, "wheel"));
      expected.push_back(tagOf(0, scene, "wheel"));
      EXPECT_EQ(r.input(), expected) << overlay << "/" << scene;
      r.input();  // the press
      const Log release = {tagOf(overlay, scene, "release")};
      EXPECT_EQ(r.input(), release) << overlay << "/" << scene;
      // A confirmation swallows the wheel.
      Rig asked(RecordingTable<Routed::kPassed>::table(), overlay, scene, "0 wheel -1\n");
      asked.engine.state.dialog_open = kDialogEndGame;
      EXPECT_TRUE(asked.input().empty());
    }
  }
}

TEST(ScreenTable, CompositionDrawsViewScreenPanelPopupInThatOrder) {
  for (int overlay = 0; overlay < kOverlayModeCount; ++overlay) {
    for (int scene = 1; scene < kSceneStateCount; ++scene) {
      for (const int dialog : {kDialogNone, kDialogEndGame}) {
        Rig r(RecordingTable<Routed::kTaken>::table(), overlay, scene);
        r.engine.state.dialog_open = dialog;
        r.engine.reports.clear();
        composeFrame(r.engine);
        Log expected;
        if (overlay == kOverlayEmergency) {
          expected = {tagOf(overlay, 0, "draw")};
        } else {
          expected.push_back(tagOf(0, scene, "draw"));
          if (overlay != 0) expected.push_back(tagOf(overlay, 0, "draw"));
          if (dialog != 0) expected.push_back("panel.draw");
          expected.push_back("popup.draw");
        }
        EXPECT_EQ(r.engine.reports, expected) << overlay << "/" << scene << "/" << dialog;
      }
    }
  }
}

TEST(ScreenTable, FrameStepTicksTheOpenScreenAndReturnToStoryClosesBoth) {
  for (int overlay = 1; overlay < kOverlayModeCount; ++overlay) {
    for (int scene = 1; scene < kSceneStateCount; ++scene) {
      Rig r(RecordingTable<Routed::kTaken>::table(), overlay, scene);
      r.engine.reports.clear();
      frameStep(r.engine);
      ASSERT_FALSE(r.engine.reports.empty());
      EXPECT_EQ(r.engine.reports.front(), tagOf(overlay, 0, "frame")) << overlay << "/" << scene;

      r.engine.reports.clear();
      returnToStory(r.engine);
      const Log expected = {tagOf(overlay, 0, "close"), tagOf(0, scene, "close")};
      ASSERT_GE(r.engine.reports.size(), 2u);
      EXPECT_EQ(Log(r.engine.reports.begin(), r.engine.reports.begin() + 2), expected);
      EXPECT_EQ(r.engine.state.scene_state, kSceneStory);
    }
  }
}

TEST(ScreenTable, EngineRowsHaveTheShapeTheRoutingNeeds) {
  struct Case {
    int overlay;
    const char* name;
    bool holds_story;
    ScreenLayer layer;
    bool track, wheel, release, draw;
  };
  // Only the backlog list, configuration and save/load screens follow the
  // pointer; the hidden window, configuration and save/load refuse the
  // wheel; the game's screen and the emergency picture let the story run;
  // the save/load screen draws its own pictures over the scene.
  const Case overlays[] = {
      {kOverlayWindowHidden, "hidden window", true, ScreenLayer::kOverScene, false, true, false,
       false},
      {kOverlayBacklogList, "backlog list", true, ScreenLayer::kOverScene, true, true, true, true},
      {kOverlayBacklogReplay, "backlog replay", true, ScreenLayer::kInWindow, false, true, false,
       false},
      {kOverlayConfig, "configuration", true, ScreenLayer::kOverScene, true, true, false, true},
      {kOverlaySaveLoad, "save/load", true, ScreenLayer::kOverScene, true, true, false, true},
      {kOverlayGameScreen, "game screen", false, ScreenLayer::kOverScene, false, false, false,
       true},
      {kOverlayEmergency, "emergency picture", false, ScreenLayer::kAlone, false, false, false,
       true},
  };
  const ScreenTable t = defaultScreenTable();
  for (const Case& c : overlays) {
    const ScreenOps* row = t.overlays[static_cast<std::size_t>(c.overlay)];
    ASSERT_NE(row, nullptr) << c.overlay;
    EXPECT_STREQ(row->name, c.name);
    EXPECT_EQ(row->holds_story, c.holds_story) << c.name;
    EXPECT_EQ(row->layer, c.layer) << c.name;
    EXPECT_EQ(row->track != nullptr, c.track) << c.name;
    EXPECT_EQ(row->wheel != nullptr, c.wheel) << c.name;
    EXPECT_EQ(row->release != nullptr, c.release) << c.name;
    EXPECT_EQ(row->draw != nullptr, c.draw) << c.name;
    EXPECT_NE(row->click, nullptr) << c.name;
  }
  // Scenes: the story and the choice show the scene stack; the others draw
  // their own view. Everything but the story gives way on the return.
  const char* scenes[] = {"story", "choice", "click map", "title", "gallery"};
  for (int s = 1; s < kSceneStateCount; ++s) {
    const ScreenOps* row = t.scenes[static_cast<std::size_t>(s)];
    ASSERT_NE(row, nullptr) << s;
    EXPECT_STREQ(row->name, scenes[s - 1]);
    EXPECT_EQ(row->draw != nullptr, s >= kSceneClickMap) << s;
    EXPECT_EQ(row->close != nullptr, s != kSceneStory) << s;
  }
  EXPECT_EQ(t.overlays[kOverlayNone], nullptr);
  EXPECT_EQ(t.scenes[kSceneStopped], nullptr);
  EXPECT_NE(t.panel, nullptr);
  EXPECT_NE(t.popup, nullptr);
}

}  // namespace
}  // namespace velm
