// The message window on the engine: fades, typing with auto mode, quick
// actions, buttons, page ends and the backlog, the speaker's name.
#include "text/message_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/actions.h"
#include "window_test_util.h"

namespace velm::test {
namespace {

// Runs the fade for n frames and collects the alphas.
std::vector<WindowAlphas> fadeFrames(Engine& e, int n) {
  // Each call to stepWindowFade advances the fade by one frame, so element i of the result is what
  // frame i + 1 draws.
  std::vector<WindowAlphas> out;
  for (int i = 0; i < n; ++i) out.push_back(stepWindowFade(e));
  return out;
}

// Keeps only the text alpha of each frame, so a whole fade can be compared with one vector
// literal.
std::vector<int> textAlphas(const std::vector<WindowAlphas>& a) {
  std::vector<int> out;
  for (const auto& x : a) out.push_back(x.text);
  return out;
}

TEST(WindowFade, FirstLineOpensTheWindowInFiveFramesWithTheWindowAlphaCapped) {
  WindowRig rig;
  Engine& e = rig.e();
  // g[67] caps the alpha of the window picture; the text alpha is not capped (see
  // OpacitySettingCapsTheWindowPictureButNotTheText).
  e.vars.g[67] = 120;
  e.interp.current_text = "\x82\xA0";  // あ
  textFrame(e);
  // One textFrame on a line while the window is shut only asks for the window to open; the fade
  // frames that follow do the opening.
  EXPECT_EQ(e.interp.window_open_request, 1);
  auto frames = fadeFrames(e, 6);
  // The text climbs 50 a frame: five frames reach 250, and the sixth would be 300, so it stops at
  // 255.
  EXPECT_EQ(textAlphas(frames), (std::vector<int>{50, 100, 150, 200, 250, 255}));
  std::vector<int> window;
  for (const auto& f : frames) window.push_back(f.window);
  // The window picture rises at the same 50 a frame until it meets the cap of 120 on the third
  // frame, and then stays there.
  EXPECT_EQ(window, (std::vector<int>{50, 100, 120, 120, 120, 120}));
  EXPECT_EQ(rig.s(14), 1);
  EXPECT_EQ(e.interp.window_open_request, 0);
}

TEST(WindowFade, HideFadesOutOverTwelveFramesAndTheClickFadesItInOverTwelve) {
  WindowRig rig;
  Engine& e = rig.e();
  e.vars.s[14] = 1;
  // Quick action 2 hides the window: it sets overlay_mode to 1 and leaves a close request for the
  // fade to act on.
  quickAction(e, 2);
  EXPECT_EQ(e.state.overlay_mode, 1);
  EXPECT_TRUE(windowCloseRequestPending(e));
  auto out = fadeFrames(e, 13);
  // Fading out drops 20 a frame from 255: the thirteenth step, from 15, would go below zero, so it
  // ends at 0 and s[14] is cleared.
  EXPECT_EQ(textAlphas(out),
            (std::vector<int>{235, 215, 195, 175, 155, 135, 115, 95, 75, 55, 35, 15, 0}));
  EXPECT_EQ(rig.s(14), 0);
  // The click that shows the window again (input routing).
  EXPECT_FALSE(windowCloseRequestPending(e));
  requestWindowOpen(e);
  e.state.overlay_mode = 0;
  auto in = fadeFrames(e, 13);
  // Fading back in rises 20 a frame: twelve frames reach 240, and the thirteenth stops at 255.
  EXPECT_EQ(textAlphas(in),
            (std::vector<int>{20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220, 240, 255}));
  EXPECT_EQ(rig.s(14), 1);
  // The slow fade stays until a text line opens the window again.
  e.interp.window_close_request = 1;
  // A later close fades at the slow step of 20 (255 to 235), not at the first line's step of 50.
  EXPECT_EQ(stepWindowFade(e).text, 235);
}

TEST(WindowFade, ShowingAfterHidingAClosedWindowLeavesItClosed) {
  WindowRig rig;
  Engine& e = rig.e();
  // With s[14] already 0, hiding and then showing must not raise an open request, so the alpha
  // stays 0.
  e.vars.s[14] = 0;  // the script closed it
  quickAction(e, 2);
  requestWindowOpen(e);
  EXPECT_EQ(e.interp.window_open_request, 0);
  EXPECT_EQ(stepWindowFade(e).text, 0);
}

TEST(WindowFade, OpacitySettingCapsTheWindowPictureButNotTheText) {
  WindowRig rig;
  Engine& e = rig.e();
  e.vars.s[14] = 1;
  e.vars.g[67] = 128;
  // s[14] = 1 with no fade pending gives full text alpha, while the window alpha is held at g[67]
  // = 128.
  WindowAlphas a = stepWindowFade(e);
  EXPECT_EQ(a.window, 128);
  EXPECT_EQ(a.text, 255);
  // Drawn: a white window picture over black at 128.
  e.text.window.window_picture = *makeImage(800, 160);
  std::fill(e.text.window.window_picture.pixels.begin(), e.text.window.window_picture.pixels.end(),
            0xFF);
  Image screen = *makeImage(800, 600);
  drawMessageWindowBack(e, viewOf(screen), a);
  EXPECT_EQ(pixelAt(screen, 400, 300), 0u);
  // White at alpha 128 over black gives 128 in the low byte inside the window; the screen centre
  // is outside it and stays black.
  EXPECT_EQ(pixelAt(screen, 5, 445) & 0xFF, 128u);
}

TEST(Typing, AutoModeWaitsAfterALineByItsLengthAndSpeed) {
  struct Case {
    int g69;
    int auto_factor;
    int wait;
  };
  // g[69] = 143 gives auto factor 8 and a wait of 63 frames, and g[69] = 255 gives factor 1 and a
  // wait of 14, both for the same 31-byte line.
  for (const Case& c : {Case{143, 8, 63}, Case{255, 1, 14}}) {
    WindowRig rig;
    Engine& e = rig.e();
    e.vars.g[69] = c.g69;
    e.vars.s[14] = 1;
    quickAction(e, 4);
    ASSERT_EQ(e.state.auto_mode, c.auto_factor);
    // 31 bytes: fifteen full-width characters and one half-width.
    std::string line;
    for (int i = 0; i < 15; ++i) line += "\x82\xA0";
    line += "a";
    e.interp.current_text = line;
    int frames = 0;
    do {
      textFrame(e);
    } while (e.interp.typing_state != 0 && ++frames < 1000);
    EXPECT_EQ(e.state.auto_countdown, c.wait) << c.g69;
    EXPECT_EQ(e.text.page.column, 31);
  }
}

TEST(Typing, AutoOnAtAClickWaitAndOffFinishesTheLine) {
  WindowRig rig;
  Engine& e = rig.e();
  e.vars.g[69] = 143;
  // wait_kind 1 is a click wait: turning auto on there starts the countdown at 45 at once instead
  // of waiting for a line to be typed.
  e.state.wait_kind = 1;
  quickAction(e, 4);
  EXPECT_EQ(e.state.auto_countdown, 5 * 9);
  e.interp.typing_state = 1;
  // A second press turns auto off, clears the countdown and moves typing_state from 1 to 2 so that
  // the line being typed is finished.
  quickAction(e, 4);
  EXPECT_EQ(e.state.auto_mode, 0);
  EXPECT_EQ(e.state.auto_countdown, 0);
  EXPECT_EQ(e.interp.typing_state, 2);
}

TEST(Typing, TypesAtTheSpeedAndAClickFinishesTheLine) {
  WindowRig rig;
  Engine& e = rig.e();
  e.vars.s[14] = 1;
  e.interp.current_text = "\x82\xA0\x82\xA2\x82\xA4\x82\xA6";  // あいうえ
  // At the default speed one frame types two bytes, so after this frame the column is 2 and typing
  // is still running.
  textFrame(e);  // two bytes a frame: one full-width character
  EXPECT_EQ(e.text.page.column, 2);
  EXPECT_EQ(e.interp.typing_state, 1);
  finishTyping(e);
  // finishTyping puts the rest of the line down at once: four full-width characters of two bytes
  // each give column 8.
  EXPECT_EQ(e.text.page.column, 8);
  EXPECT_EQ(e.interp.typing_state, 0);
  // The fastest speed types at once and opens the window without a fade.
  WindowRig fast;
  fast.e().vars.g[58] = 255;
  // A change to g[58] only takes effect once recomputeTypingSpeed has run.
  recomputeTypingSpeed(fast.e());
  fast.e().interp.current_text = "\x82\xA0\x82\xA2";
  textFrame(fast.e());
  EXPECT_EQ(fast.e().interp.typing_state, 0);
  EXPECT_EQ(fast.s(14), 1);
  EXPECT_EQ(fast.e().interp.window_open_request, 0);
}

TEST(Typing, NothingTypesWhileAScreenOrTheHiddenWindowIsUp) {
  WindowRig rig;
  Engine& e = rig.e();
  e.state.overlay_mode = 1;
  e.interp.current_text = "\x82\xA0";
  textFrame(e);
  // With overlay_mode set, textFrame leaves current_text unconsumed and adds nothing to the page.
  EXPECT_EQ(e.interp.current_text, "\x82\xA0");
  EXPECT_TRUE(e.text.page.lines.empty());
}

TEST(QuickActions, SkipFollowsTheSkipSetting) {
  struct Case {
    int g65;
    bool read;
    int skip_before, requested_before;
    int skip_after, requested_after;
  };
  // Each row lists setting g[65], whether the line was read, and skip_mode and skip_requested
  // before and after one press. With setting 1 on unread text, skip stays off and only the request
  // flag toggles; setting 2 turns skip on even for unread text.
  const Case cases[] = {
      {0, false, 0, 0, 0, 0},  // unread text: skip stays off
      {0, true, 0, 1, 1, 0},  {0, true, 1, 0, 0, 0},  {1, true, 0, 0, 1, 1}, {1, false, 0, 0, 0, 1},
      {1, false, 0, 1, 0, 0}, {2, false, 0, 1, 1, 0}, {2, true, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    WindowRig rig;
    Engine& e = rig.e();
    e.vars.g[65] = c.g65;
    e.interp.line_already_read = c.read ? 1 : 0;
    e.state.skip_mode = c.skip_before;
    e.state.skip_requested = c.requested_before;
    quickAction(e, 1);
    EXPECT_EQ(e.state.skip_mode, c.skip_after) << c.g65 << " " << c.read;
    EXPECT_EQ(e.state.skip_requested, c.requested_after) << c.g65 << " " << c.read;
  }
}

TEST(QuickActions, NothingRunsOnAScreenOrOutsideTheStory) {
  // The pairs are an overlay (4) over the story, and scene states 0 and 5 with no overlay; in
  // each, neither skip nor auto may start, even though g[65] = 2 would otherwise allow skip on
  // unread text.
  for (auto [overlay, scene] : {std::pair{4, 1}, std::pair{0, 0}, std::pair{0, 5}}) {
    WindowRig rig;
    Engine& e = rig.e();
    e.state.overlay_mode = overlay;
    e.state.scene_state = scene;
    e.vars.g[65] = 2;
    quickAction(e, 1);
    quickAction(e, 4);
    EXPECT_EQ(e.state.skip_mode, 0);
    EXPECT_EQ(e.state.auto_mode, 0);
  }
}

Image solidImage(int w, int h, std::uint32_t pixel) {
  Image image = *makeImage(w, h);
  // The 32-bit value is copied in its memory byte order into each 4-byte pixel, so pixelAt reads
  // back the same value.
  for (int i = 0; i < w * h; ++i) std::memcpy(image.pixels.data() + 4 * i, &pixel, 4);
  return image;
}

// Buttons n at (40 * n, 10) in the window, 32 x 20 each.
void addButtons(Engine& e) {
  // The buttons are numbered from 1, and slot 0 is left alone, so buttons must hold
  // kQuickButtonCount + 1 entries; state 0 selects the normal picture.
  for (int n = 1; n <= kQuickButtonCount; ++n) {
    QuickButton& b = e.text.window.buttons[static_cast<std::size_t>(n)];
    b.normal = solidImage(32, 20, 0xFF202020);
    b.lit = solidImage(32, 20, 0xFF808080);
    b.pressed = solidImage(32, 20, 0xFFFFFFFF);
    b.state = 0;
    e.config.buttons.buttonX[static_cast<std::size_t>(n)] = static_cast<std::int16_t>(40 * n);
    e.config.buttons.buttonY[static_cast<std::size_t>(n)] = 10;
  }
}

TEST(Buttons, HoverObeysEachButtonsCondition) {
  struct Case {
    int button;
    int g65, read, s0, s1, f27;
    bool hovered;
  };
  // Each row gives a button, g[65], line_already_read, s[0], s[1] and flag 27, and whether a
  // pointer on that button may light it. For example, button 1 lights only when g[65] is nonzero
  // or the line was read, and button 11 only with flag 27 set.
  const Case cases[] = {
      {1, 0, 0, 0, 1, 0, false}, {1, 0, 1, 0, 1, 0, true},  {1, 1, 0, 0, 1, 0, true},
      {5, 0, 0, 0, 1, 0, true},  {5, 0, 0, 2, 1, 0, false}, {7, 0, 0, 0, 0, 0, false},
      {6, 0, 0, 0, 1, 0, true},  {8, 0, 0, 1, 1, 0, false}, {11, 0, 0, 0, 1, 0, false},
      {11, 0, 0, 0, 1, 1, true}, {3, 0, 0, 2, 0, 0, true},
  };
  for (const Case& c : cases) {
    WindowRig rig;
    Engine& e = rig.e();
    addButtons(e);
    e.vars.g[65] = c.g65;
    e.interp.line_already_read = c.read;
    e.vars.s[0] = c.s0;
    e.vars.s[1] = c.s1;
    // Flags are packed eight to a byte, so flag 27 is bit 3 of byte 3.
    if (c.f27) e.vars.f[27 / 8] |= 1u << (27 % 8);
    e.state.mouse_x = 40 * c.button + 5;
    // The tests take the window top as y = 440, so 455 falls 15 pixels into buttons placed at y 10
    // with height 20.
    e.state.mouse_y = 440 + 15;
    windowButtonsRefresh(e);
    EXPECT_EQ(e.text.window.hovered_button, c.hovered ? c.button : 0) << c.button;
    EXPECT_EQ(e.text.window.buttons[static_cast<std::size_t>(c.button)].state, c.hovered ? 1 : 0);
  }
}

TEST(Buttons, SkipAndAutoButtonsShowTheirModeAndAClickRunsTheAction) {
  WindowRig rig;
  Engine& e = rig.e();
  addButtons(e);
  e.vars.s[14] = 1;
  e.vars.s[1] = 1;
  e.state.auto_mode = 3;
  windowButtonsRefresh(e);
  // With auto on, button 4 shows state 2 (its mode is running) even without the pointer; skip is
  // off, so button 1 stays 0.
  EXPECT_EQ(e.text.window.buttons[4].state, 2);
  EXPECT_EQ(e.text.window.buttons[1].state, 0);
  // Pointer on button 4: the click turns auto off.
  e.state.mouse_x = 165;
  e.state.mouse_y = 455;
  windowButtonsRefresh(e);
  EXPECT_EQ(e.text.window.hovered_button, 4);
  // clickButton only reports the click; auto stays on until runRequestedAction runs the requested
  // action.
  EXPECT_TRUE(clickButton(e));
  // The button asks for its action; the engine runs it once the click is routed.
  runRequestedAction(e);
  EXPECT_EQ(e.state.auto_mode, 0);
  EXPECT_EQ(e.text.window.hovered_button, 0);
  // No click on a closed window, nor without a hovered button.
  e.vars.s[14] = 0;
  windowButtonsRefresh(e);
  EXPECT_FALSE(clickButton(e));
  e.vars.s[14] = 1;
  e.state.mouse_x = 0;
  // x = 0 lies left of button 1 at x 40, so nothing is hovered and the click is refused.
  windowButtonsRefresh(e);
  EXPECT_FALSE(clickButton(e));
}

TEST(Buttons, DrawnAtTheirStatePicture) {
  WindowRig rig;
  Engine& e = rig.e();
  addButtons(e);
  e.vars.s[14] = 1;
  e.state.mouse_x = 85;
  e.state.mouse_y = 455;
  windowButtonsRefresh(e);
  Image screen = *makeImage(800, 600);
  drawMessageWindowFront(e, viewOf(screen), WindowAlphas{255, 255});
  // The pointer at x 85 is on button 2 (80 to 111), which is lit, while button 1 keeps its normal
  // picture.
  EXPECT_EQ(pixelAt(screen, 85, 455) & 0xFFFFFF, 0x808080u);  // button 2 lit
  EXPECT_EQ(pixelAt(screen, 45, 455) & 0xFFFFFF, 0x202020u);  // button 1 normal
  // button_origin 1 places the buttons at their coordinates on the screen, not relative to the
  // window, so button 1 moves up from y 450 to y 10.
  e.config.buttons.button_origin = 1;                         // picture coordinates
  screen = *makeImage(800, 600);
  drawMessageWindowFront(e, viewOf(screen), WindowAlphas{255, 255});
  EXPECT_EQ(pixelAt(screen, 45, 15) & 0xFFFFFF, 0x202020u);
  EXPECT_EQ(pixelAt(screen, 45, 455), 0u);
}

TEST(PageBreak, RecordsThePageAndKeepsAtMost300) {
  WindowRig rig;
  Engine& e = rig.e();
  e.graphics.background.scriptName = "BG01";
  e.interp.sprite_count = 2;
  e.interp.sprite_names[0] = "#A";
  e.interp.sprite_names[1] = "#B";
  e.interp.speaker_name = "\x89\xD4\x8E\x71";  // 花子
  e.interp.voice_name = "V001";
  e.text.page.lines = {"one", "two"};
  pageBreak(e);
  // A page end stores one entry: the page lines joined by newlines, the background and sprite
  // names joined by commas, and the speaker and voice joined by a comma.
  ASSERT_EQ(e.text.backlog.backlog_text.size(), 1u);
  EXPECT_EQ(e.text.backlog.backlog_text[0], "one\ntwo");
  EXPECT_EQ(e.text.backlog.backlog_scene[0], "BG01,#A,#B");
  EXPECT_EQ(e.text.backlog.backlog_voice[0], "\x89\xD4\x8E\x71,V001");
  EXPECT_TRUE(e.interp.speaker_name.empty());
  EXPECT_TRUE(e.interp.voice_name.empty());
  EXPECT_TRUE(e.text.page.lines.empty());
  // A page end with nothing on the page records nothing.
  pageBreak(e);
  EXPECT_EQ(e.text.backlog.backlog_text.size(), 1u);
  // Pages 2 to 301 make 301 entries in all; 251 remain, starting at page 51, so the fifty oldest
  // were dropped together once the count went past 300.
  for (int i = 2; i <= 301; ++i) {
    e.text.page.lines = {"page " + std::to_string(i)};
    pageBreak(e);
  }
  const BacklogStore& log = e.text.backlog;
  EXPECT_EQ(log.backlog_text.size(), 251u);
  EXPECT_EQ(log.backlog_scene.size(), 251u);
  EXPECT_EQ(log.backlog_voice.size(), 251u);
  EXPECT_EQ(log.backlog_text.front(), "page 51");
  EXPECT_EQ(log.backlog_text.back(), "page 301");
}

TEST(PageBreak, ClearsTheTextImageAndTheLayoutPosition) {
  WindowRig rig;
  Engine& e = rig.e();
  e.vars.s[14] = 1;
  e.interp.current_text = "\x82\xA0\x82\xA2";
  textFrame(e);
  finishTyping(e);
  EXPECT_NE(alphaAt(e.text.page.text_image, 0, 0), 0);
  // Cleared first so that the check below shows pageBreak itself marks the text image for
  // redrawing.
  e.text.page.text_changed = false;
  pageBreak(e);
  EXPECT_EQ(alphaAt(e.text.page.text_image, 0, 0), 0);
  EXPECT_TRUE(e.text.page.text_changed);
  EXPECT_EQ(e.text.page.column, 0);
  EXPECT_EQ(e.text.page.row, 0);
}

TEST(SpeakerName, WithAPlateTheNameStaysUntilTheNextLineStarts) {
  // nameWithoutPlate 0 means a name plate is used; colour -1 draws the name in white.
  for (int without_plate : {0, 1}) {
    WindowRig rig;
    Engine& e = rig.e();
    e.config.name_plate.nameWithoutPlate = static_cast<std::uint8_t>(without_plate);
    e.vars.s[14] = 1;
    setSpeakerName(e, "\x89\xD4\x8E\x71", -1);
    EXPECT_EQ(e.interp.name_state, 1);
    EXPECT_NE(pixelAt(e.text.window.name_text, 0, 0), 0u);  // drawn in white
    EXPECT_EQ(pixelAt(e.text.window.name_text, 0, 0) & 0xFFFFFF, 0xFFFFFFu);
    e.text.page.lines = {"x"};
    pageBreak(e);
    if (without_plate) {
      EXPECT_EQ(e.interp.name_state, 0);
      EXPECT_TRUE(e.interp.shown_name.empty());
    } else {
      // With a plate the name survives the page end in state 2 and is only cleared when the next
      // line starts typing.
      EXPECT_EQ(e.interp.name_state, 2);
      EXPECT_EQ(e.interp.shown_name, "\x89\xD4\x8E\x71");
      e.interp.current_text = "y";
      textFrame(e);
      EXPECT_EQ(e.interp.name_state, 0);
      EXPECT_TRUE(e.interp.shown_name.empty());
    }
  }
}

TEST(SpeakerName, DrawnOnItsPlateOnlyWhileTheWindowIsOpen) {
  WindowRig rig;
  Engine& e = rig.e();
  NamePlateLayout& np = e.config.name_plate;
  np.namePlateX = 10;
  np.namePlateY = -40;
  np.nameTextX = 4;
  np.nameTextY = 2;
  e.text.window.name_plate = solidImage(160, 32, 0xFF0000FF);
  fillCell(e.text.atlas, 'A', 0xFF, 0xFF);
  setSpeakerName(e, "A", 0x00FF00);
  Image screen = *makeImage(800, 600);
  e.vars.s[14] = 0;
  // With s[14] = 0 neither the plate nor the name is drawn, even though both are set.
  drawMessageWindowFront(e, viewOf(screen), WindowAlphas{0, 0});
  EXPECT_EQ(pixelAt(screen, 12, 402), 0u);
  e.vars.s[14] = 1;
  drawMessageWindowFront(e, viewOf(screen), WindowAlphas{255, 255});
  // The plate sits at (10, -40) from the window top at 440, so screen row 402 lies on it; the name
  // is drawn 4 and 2 pixels further in.
  EXPECT_EQ(pixelAt(screen, 12, 402) & 0xFFFFFF, 0x0000FFu);  // the plate
  EXPECT_EQ(pixelAt(screen, 15, 403) & 0xFFFFFF, 0x00FF00u);  // the name, in its colour
}

TEST(ClickWait, AnimatesOnlyWhileTheStoryWaitsForAClick) {
  WindowRig rig;
  Engine& e = rig.e();
  // The strip holds two 10 x 10 cells, and the probe at (105, 495) lies inside the icon's box.
  e.config.click_wait = ClickWaitIcon{2, 3, 100, 50};
  // Two cells of 10 x 10: red, then green.
  Image strip = *makeImage(20, 10);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) {
      std::uint32_t p = x < 10 ? 0xFFFF0000u : 0xFF00FF00u;
      std::memcpy(strip.pixels.data() + 4 * (y * 20 + x), &p, 4);
    }
  }
  e.text.window.click_wait = strip;
  std::vector<std::uint32_t> seen;
  for (int frame = 0; frame < 7; ++frame) {
    Image screen = *makeImage(800, 600);
    e.state.wait_kind = frame == 0 ? 0 : 1;
    drawClickWaitIcon(e, viewOf(screen));
    seen.push_back(pixelAt(screen, 105, 495) & 0xFFFFFF);
  }
  // Frame 0 is not a click wait, so nothing is drawn; after that red shows for two frames, green
  // for three, and then red again.
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{0, 0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00, 0x00FF00,
                                              0xFF0000}));
  // Skipping hides it.
  e.state.skip_mode = 1;
  Image screen = *makeImage(800, 600);
  drawClickWaitIcon(e, viewOf(screen));
  EXPECT_EQ(pixelAt(screen, 105, 495), 0u);
}

TEST(Layout, DeriveSwitchAndSetBAndPlatesForMissingPictures) {
  WindowRig rig;
  Engine& e = rig.e();
  e.config.window_b = e.config.window_a;
  e.config.window_b.windowY = 300;
  e.config.window_b.charWidth = 20;
  e.config.window_style = 1;
  e.config.derive_text_grid = 1;
  // A 3 x 3 cell parts picture of 24 x 24 pixels.
  e.text.window.window_parts = solidImage(24, 24, 0xFF112233);
  e.text.window.window_picture = solidImage(10, 10, 0xFFFFFFFF);  // ill-sized
  layoutWindow(e);
  EXPECT_EQ(e.text.window.layout.windowY, 300);
  // With window_style 1 set B is used, and derive_text_grid computes the columns as 760 /
  // charWidth - 1, so a width of 20 gives 37.
  EXPECT_EQ(e.text.window.layout.lineColumns, 760 / 20 - 1);
  EXPECT_EQ(e.text.window.set_a.lineColumns, 760 / 24 - 1);
  // Set A keeps width 24 (30 columns), and its rows are (120 - 10) / 32 = 3.
  EXPECT_EQ(e.text.window.set_a.lineRows, (120 - 10) / 32);
  EXPECT_EQ(e.text.text_layout.char_width, 20);
  EXPECT_EQ(e.text.window.window_picture.width, 800);
  EXPECT_EQ(e.text.window.window_picture.height, 160);
  // The 10 x 10 picture does not fit the 800 x 160 window, so a window picture is built from the
  // 24 x 24 parts picture and takes its colour.
  EXPECT_EQ(pixelAt(e.text.window.window_picture, 400, 80) & 0xFFFFFF, 0x112233u);
  // A zero character width or line height leaves the grid as written.
  e.config.window_a.charWidth = 0;
  e.config.window_a.lineHeight = 0;
  e.config.window_style = 0;
  // A zero width or height cannot derive a grid, so the configured value (30 columns) stays.
  layoutWindow(e);
  EXPECT_EQ(e.text.window.layout.lineColumns, 30);
}

TEST(Face, AFaceNarrowsTheRowsUntilThePageEnds) {
  WindowRig rig;
  Engine& e = rig.e();
  setFaceIndent(e, 120);
  EXPECT_EQ(e.text.page.indent, 120);
  // A face indent of 120 leaves (760 - 120) / 24 - 1 = 25 columns.
  EXPECT_EQ(e.text.text_layout.line_columns, (760 - 120) / 24 - 1);
  e.text.page.lines = {"x"};
  pageBreak(e);
  EXPECT_EQ(e.text.page.indent, 0);
  // The page end removes the face and restores the full 760 / 24 - 1 = 30 columns.
  EXPECT_EQ(e.text.text_layout.line_columns, 760 / 24 - 1);
  EXPECT_FALSE(e.text.window.face_shown);
}

TEST(WindowStyle, SwitchesTheWindowPictureAndKeepsTheStyle) {
  WindowRig rig;
  Engine& e = rig.e();
  setWindowStyle(e, 1);
  // The chosen style is stored in s[990].
  EXPECT_EQ(rig.s(990), 1);
  // No archives: neither picture exists, and nothing breaks.
  EXPECT_FALSE(hasPicture(e.text.window.window_picture));
  Image screen = *makeImage(800, 600);
  e.vars.s[14] = 1;
  drawMessageWindowBack(e, viewOf(screen), stepWindowFade(e));
  EXPECT_EQ(pixelAt(screen, 400, 500), 0u);
}

TEST(SubstituteNames, UsesThePlayerNames) {
  WindowRig rig;
  Engine& e = rig.e();
  e.interp.name_strings[1] = "\x91\xBE\x98\x59";  // 太郎
  // Both the full-width dollar sign with a full-width digit and the ASCII "$1" are replaced by
  // name_strings[1].
  EXPECT_EQ(substituteNames(e, "\x81\x90\x82\x50\x82\xB3\x82\xF1"),
            "\x91\xBE\x98\x59\x82\xB3\x82\xF1");  // ＄１さん
  EXPECT_EQ(substituteNames(e, "$1!"), "\x91\xBE\x98\x59!");
}

}  // namespace
}  // namespace velm::test
