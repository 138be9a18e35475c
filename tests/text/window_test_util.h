// An engine with a laid-out message window and a synthetic atlas, without
// archives or fonts: enough for the window, typing and choice operations.
#pragma once

#include <memory>
#include <string>

#include "engine/engine.h"
#include "platform/headless/headless_platform.h"
#include "text/message_window.h"
#include "text_test_util.h"

namespace velm::test {

struct WindowRig {
  HeadlessPlatform platform;
  std::unique_ptr<Engine> engine;

  // An 800 x 600 picture with the window at (0, 440), 800 x 160, a text
  // area of 760 x 120 at (20, 20), cw 24, lh 32 and 30 columns.
  WindowRig() {
    engine = std::make_unique<Engine>(platform);
    Engine& en = *engine;
    en.state.screen_width = 800;
    en.state.screen_height = 600;
    WindowLayout a;
    a.charWidth = 24;
    a.lineHeight = 32;
    a.lineColumns = 30;
    a.lineRows = 3;
    a.windowWidth = 800;
    a.windowHeight = 160;
    a.windowX = 0;
    a.windowY = 440;
    a.textAreaWidth = 760;
    a.textAreaHeight = 120;
    a.textX = 20;
    a.textY = 20;
    en.config.window_a = a;
    en.config.window_b = a;
    en.config.name_plate.namePlateWidth = 160;
    en.config.name_plate.namePlateHeight = 32;
    en.config.name_plate.nameTextWidth = 150;
    en.config.name_plate.nameTextHeight = 30;
    en.vars.g[58] = 100;  // two characters a frame
    en.vars.g[67] = 200;
    en.glyph_cell = kTestCell;
    en.text.atlas = markerAtlas();
    initMessageWindow(en);
    en.state.scene_state = 1;
  }
  Engine& e() { return *engine; }
  int s(int n) { return e().vars.s[static_cast<std::size_t>(n)]; }
};

}  // namespace velm::test
