// The system panel, the popups, the window menu's items, the name entry and
// the small-text renderer, on fixture games in the headless player.
#include "screens/system_panel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "archive/picture_codec.h"
#include "core/system_texts.h"
#include "core/system_variables.h"
#include "debug/small_text.h"
#include "engine/headless_run.h"
#include "engine/input.h"
#include "engine/startup.h"
#include "fixture_game.h"
#include "platform/cp932.h"
#include "screens/display_modes.h"

namespace velm {
namespace {

std::string sjis(const char* utf8) { return *utf8ToCp932(utf8); }

Bytes solidPicture(int w, int h, std::uint32_t pixel) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.resize(static_cast<std::size_t>(w) * h * 4);
  for (int i = 0; i < w * h; ++i) std::memcpy(p.pixels.data() + 4 * i, &pixel, 4);
  std::string error;
  return *encodePicture(p, error);
}

FixtureGame panelGame() {
  FixtureGame game;
  game.scripts["_start"] = "一ページ目。\n@STOP\n";
  game.scripts["stitle"] = "タイトル。\n@STOP\n";
  game.pictures["sys_panel"] = solidPicture(300, 150, 0xFF202040);
  for (const char* name : {"sys_panel_o1", "sys_panel_o2", "sys_panel_y1", "sys_panel_y2",
                           "sys_panel_n1", "sys_panel_n2", "sys_panel_d1", "sys_panel_d2"}) {
    game.pictures[name] = solidPicture(80, 30, 0xFF808080);
  }
  game.config.panel.panel_yes_dx = -10;
  game.config.panel.panel_no_dy = 4;
  game.config.default_names[0] = sjis("太郎");
  return game;
}

struct Game {
  std::string dir;
  EngineRun run;
  explicit Game(const std::string& name, const std::string& input = "",
                const FixtureGame& fixture = panelGame()) {
    dir = makeTestDir(name);
    std::string error;
    EXPECT_FALSE(buildFixtureGame(fixture, dir, error)) << error;
    EXPECT_TRUE(run.start(dir, input));
    run.e().vars.s[kPlayMode] = kPlayStory;
    run.runFrames(2);
  }
  Engine& e() { return run.e(); }
  void clickAt(int x, int y, int buttons) {
    e().state.mouse_x = x;
    e().state.mouse_y = y;
    pointerMoved(e());
    mouseDown(e(), buttons);
  }
};

// ---------------------------------------------------------------- small text

TEST(SmallText, SlotsOfCodes) {
  const struct {
    unsigned code;
    int slot;
    bool drawable;
  } cases[] = {
      {'A', 33, true},      {32, 0, true},        {161, 129, true},     {223, 191, true},
      {128, 96, false},     {0x8140, 192, true},  {0x9FFC, 6050, true}, {0xE040, 6051, true},
      {0x817F, 255, false}, {0x81FD, 381, false}, {0xEFFC, 9074, true}, {31, -1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(smallGlyphSlot(c.code), c.slot) << std::hex << c.code;
    EXPECT_EQ(isSmallDrawable(c.code), c.drawable) << std::hex << c.code;
  }
}

// A cache whose every glyph is a solid square of grey level `g`.
SmallGlyphCache solidCache(std::uint8_t g) {
  SmallGlyphCache cache;
  cache.grey.assign(static_cast<std::size_t>(kSmallSlots) * kSmallCell * kSmallCell, g);
  return cache;
}

struct Canvas32 {
  Image image = *makeImage(320, 32);
  PixelView view() { return viewOf(image); }
  std::uint32_t at(int x, int y) const { return pixelAt(image, x, y); }
};

TEST(SmallText, WidthLimitAndSpacing) {
  SmallGlyphCache cache = solidCache(255);
  const std::uint32_t white = 0xFFFFFFFF;
  const std::string kanji = sjis("亜");
  const struct {
    std::string text;
    int last_drawn_x;  // the last pixel column written
  } cases[] = {
      {std::string(12, 'A'), 10 * 8 - 1 + 8},  // ten bytes: columns 0..79, last glyph 16 wide
      {kanji + kanji + kanji + kanji + kanji + kanji, 5 * 16 - 1},  // five double-byte characters
      {"AAAAAAAAA" + kanji, 9 * 8 + 15},  // a double-byte character starting in the limit
  };
  for (const auto& c : cases) {
    Canvas32 canvas;
    drawSmallText(cache, c.text, 0, 0, canvas.view(), white, 100);
    EXPECT_EQ(canvas.at(c.last_drawn_x, 5), white) << c.text.size();
    EXPECT_EQ(canvas.at(c.last_drawn_x + 1, 5), 0u) << c.text.size();
  }
  // "A" after a double-byte character starts 16 pixels to the right.
  SmallGlyphCache a_only;
  a_only.grey.assign(static_cast<std::size_t>(kSmallSlots) * kSmallCell * kSmallCell, 0);
  a_only.grey[static_cast<std::size_t>(smallGlyphSlot('A')) * kSmallCell * kSmallCell] = 255;
  Canvas32 canvas;
  drawSmallText(a_only, kanji + "A", 4, 2, canvas.view(), white, 200);
  EXPECT_EQ(canvas.at(4 + 16, 2), white);
  EXPECT_EQ(canvas.at(4 + 8, 2), 0u);
}

TEST(SmallText, ColourAndedWithGreyAndUndrawableCodes) {
  SmallGlyphCache cache = solidCache(128);
  Canvas32 canvas;
  drawSmallText(cache, "A", 0, 0, canvas.view(), 0xFFFFFFFF, 100);
  drawSmallText(cache, "A", 20, 0, canvas.view(), 0xFF0000FF, 100);
  EXPECT_EQ(canvas.at(3, 3), 0x80808080u);
  EXPECT_EQ(canvas.at(23, 3), 0x80000080u);
  // 0x81 0x7F and 0x80 draw nothing, though every slot is full.
  SmallGlyphCache full = solidCache(255);
  Canvas32 blank;
  drawSmallText(full, std::string("\x81\x7F\x80", 3), 0, 0, blank.view(), 0xFFFFFFFF, 100);
  for (int x = 0; x < 48; ++x) EXPECT_EQ(blank.at(x, 8), 0u) << x;
}

TEST(SmallText, BuiltFromTheGothicFace) {
  SmallGlyphCache cache;
  ASSERT_FALSE(buildSmallGlyphs(cache, kFontGothic, 12)) << "no font for the gothic face";
  // Glyphs are rendered when first drawn, each once.
  EXPECT_EQ(cache.glyphs, 0);
  auto inked = [&](unsigned code) {
    const std::uint8_t* g = smallGlyph(cache, code);
    if (g == nullptr) return -1;
    int n = 0;
    for (int i = 0; i < kSmallCell * kSmallCell; ++i) n += g[i] != 0;
    return n;
  };
  EXPECT_GT(inked('A'), 10);
  EXPECT_GT(inked(0x88A0), 20);  // 亜
  EXPECT_EQ(inked(' '), 0);
  EXPECT_EQ(inked('A'), inked('A'));
  EXPECT_EQ(cache.glyphs, 3);
  EXPECT_EQ(inked(0x817F), -1);  // no slot
}

// ---------------------------------------------------------------- panel

TEST(Panel, GeometryForTwoPanelSizesWithOffsets) {
  PanelOffsets off;
  off.panel_yes_dx = -10;
  off.panel_yes_dy = 3;
  off.panel_no_dx = 7;
  off.panel_no_dy = -2;
  const struct {
    int sw, sh, pw, ph, bw, bh;
    PanelGeometry want;
  } cases[] = {
      {640,
       480,
       300,
       150,
       80,
       30,
       {170, 165, 170 + 75 - 10 - 40, 165 + 150 - 30 + 3 - 16, 170 + 225 + 7 - 40,
        165 + 150 - 30 - 2 - 16, 250, 165 + 112 - 20, 200, 165 + 120}},
      {800,
       600,
       401,
       201,
       61,
       21,
       {199, 199, 199 + 100 - 10 - 30, 199 + 201 - 21 + 3 - 16, 199 + 300 + 7 - 30,
        199 + 201 - 21 - 2 - 16, 279, 199 + 150 - 20, 229, 199 + 171}},
  };
  for (const auto& c : cases) {
    const PanelGeometry g = panelGeometry(c.sw, c.sh, c.pw, c.ph, c.bw, c.bh, off);
    EXPECT_EQ(g.x, c.want.x);
    EXPECT_EQ(g.y, c.want.y);
    EXPECT_EQ(g.yes_x, c.want.yes_x);
    EXPECT_EQ(g.yes_y, c.want.yes_y);
    EXPECT_EQ(g.no_x, c.want.no_x);
    EXPECT_EQ(g.no_y, c.want.no_y);
    EXPECT_EQ(g.field_x, c.want.field_x);
    EXPECT_EQ(g.field_y, c.want.field_y);
    EXPECT_EQ(g.ime_x, c.want.ime_x);
    EXPECT_EQ(g.ime_y, c.want.ime_y);
  }
}

TEST(Panel, NoticeOpaqueOnFramesEightToTwentyThreeAndGoneAfterThirtyOne) {
  for (int c = 1; c <= 7; ++c) EXPECT_EQ(noticeAlpha(c), 32 * c);
  for (int c = 8; c <= 23; ++c) EXPECT_EQ(noticeAlpha(c), 255);
  for (int c = 24; c <= 31; ++c) EXPECT_EQ(noticeAlpha(c), 1023 - 32 * c);
  EXPECT_EQ(noticeAlpha(31), 31);
  EXPECT_EQ(noticeAlpha(32), 0);

  Game g("panel_notice");
  showPanel(g.e(), kNoticeSaved, kDialogSavedNotice);
  int frames = 0;
  while (g.e().state.dialog_open == kDialogSavedNotice && frames < 100) {
    g.run.runFrames(1);
    ++frames;
    if (frames == 8 || frames == 23) {
      EXPECT_EQ(g.e().panel.notice_alpha, 255) << frames;
    }
  }
  EXPECT_EQ(frames, 32);
}

// The quick-save key's own frame already shows the notice at alpha 32 (the
// counter rises before the picture is drawn); the frame its counter reaches
// 32 closes it.
TEST(Panel, TheQuickSaveNoticeFadesFromTheKeysOwnFrame) {
  Game g("panel_notice_key", "20 key S\n");
  Engine& e = g.e();
  for (int i = 0; i < 100 && e.state.dialog_open != kDialogSavedNotice; ++i) g.run.runFrames(1);
  ASSERT_EQ(e.state.dialog_open, kDialogSavedNotice);
  const struct {
    int c;
    int alpha;
  } frames[] = {{1, 32}, {7, 224}, {8, 255}, {23, 255}, {24, 255}, {31, 31}};
  int c = 1;
  for (const auto& f : frames) {
    while (c < f.c) {
      g.run.runFrames(1);
      ++c;
    }
    EXPECT_EQ(e.state.dialog_open, kDialogSavedNotice) << "c = " << f.c;
    EXPECT_EQ(e.panel.notice_alpha, f.alpha) << "c = " << f.c;
  }
  g.run.runFrames(1);
  EXPECT_EQ(e.state.dialog_open, kDialogNone) << "c = 32";
}

// A notice line wider than the panel is broken between whole characters:
// every drawn pixel lies inside the panel with a margin, on more than one
// line; a line that fits stays one line.
TEST(Panel, ALineWiderThanThePanelWraps) {
  FixtureGame fixture = panelGame();
  fixture.config.font_size = 24;
  Game g("panel_wrap", "", fixture);
  Engine& e = g.e();
  struct Extent {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
  };
  auto drawn = [&](const std::string& text) {
    showPanel(e, text, kDialogNoSavePage);
    Extent x;
    const Image& layer = *e.panel.text_layer;
    for (int y = 0; y < layer.height; ++y) {
      for (int c = 0; c < layer.width; ++c) {
        if (layer.pixels[(std::size_t(y) * layer.width + c) * 4 + 3] == 0) continue;
        x.left = std::min(x.left, c);
        x.right = std::max(x.right, c);
        x.top = std::min(x.top, y);
        x.bottom = std::max(x.bottom, y);
      }
    }
    closePanel(e);
    return x;
  };
  const std::string wide = std::string(kNoticeSlotFileFailed) + kNoticeSlotFileFailed;
  showPanel(e, wide, kDialogNoSavePage);
  ASSERT_TRUE(e.panel.text_layer);
  const int pw = e.panel.text_layer->width;
  const int f = e.font_size;
  ASSERT_GT(static_cast<int>(wide.size()) * f / 2, pw) << "the text must be wider than the panel";
  closePanel(e);
  const Extent w = drawn(wide);
  EXPECT_GT(w.left, 0);
  EXPECT_LT(w.right, pw - 1);
  // Lines are 32 pixels apart: 72 bytes in a 300-pixel panel take four.
  const Extent one = drawn(kNoticeSaved);
  EXPECT_GT(w.top, 0);
  EXPECT_GE(w.bottom - w.top, one.bottom - one.top + 2 * 32) << "four lines of text";
}

TEST(Panel, EachKindYesAndNo) {
  const struct {
    int kind;
    bool quits;
    const char* script_after_yes;  // "" = unchanged
  } cases[] = {
      {kDialogEndGame, true, ""},    {kDialogToTitle, false, "STITLE"},
      {kDialogOverwrite, false, ""}, {kDialogDelete, false, ""},
      {kDialogLoad, false, ""},      {kDialogEndRecollection, false, ""},
      {kDialogCopyOver, false, ""},  {kDialogNoSavePage, false, ""},
  };
  for (const auto& c : cases) {
    for (const bool yes : {true, false}) {
      Game g("panel_kind");
      Engine& e = g.e();
      const std::string before = e.interp.slots[0].current_script;
      showPanel(e, "Q\nline two", c.kind);
      ASSERT_EQ(e.state.dialog_open, c.kind);
      const PanelGeometry geo = e.panel.geometry;
      // The left button (kind 10 draws none, but a click there closes it as
      // OK does), or the right one.
      if (yes) {
        g.clickAt(geo.yes_x + 5, geo.yes_y + 5, kButtonLeft);
      } else {
        g.clickAt(geo.no_x + 5, geo.no_y + 5, kButtonLeft);
      }
      EXPECT_EQ(e.state.dialog_open, 0) << c.kind << " yes " << yes;
      EXPECT_EQ(e.state.quit_requested != 0, yes && c.quits) << c.kind;
      const std::string want = yes && c.script_after_yes[0] != 0 ? c.script_after_yes : before;
      EXPECT_EQ(e.interp.slots[0].current_script, want) << c.kind;
    }
  }
}

TEST(Panel, RightClickClosesAndLeftClickElsewhereKeeps) {
  Game g("panel_right");
  showPanel(g.e(), kAskToTitle, kDialogToTitle);
  g.clickAt(5, 5, kButtonLeft);
  EXPECT_EQ(g.e().state.dialog_open, kDialogToTitle);
  g.clickAt(5, 5, kButtonRight);
  EXPECT_EQ(g.e().state.dialog_open, 0);
}

// ---------------------------------------------------------------- name entry

TEST(NameEntry, RefusalClearsTheFieldAndEmptyGivesTheDefault) {
  EXPECT_TRUE(nameAcceptable(sjis("花子")));
  EXPECT_FALSE(nameAcceptable(sjis("花子A")));
  EXPECT_FALSE(nameAcceptable("A" + sjis("花")));
  EXPECT_FALSE(nameAcceptable(std::string("\x82", 1)));

  // Typed through the headless input script: committed text, a composition,
  // Return. A half-width letter is refused and the field cleared; the panel
  // stays; then a proper name is accepted.
  Game g("name_entry",
         "5 text 花A\n"
         "6 compose はな\n"
         "8 key RETURN\n"
         "12 text 花子さんです\n"
         "14 key RETURN\n");
  Engine& e = g.e();
  showPanel(e, kAskChangeName, kDialogName);
  g.run.runFrames(6);
  EXPECT_EQ(e.panel.name_field, sjis("花A"));
  EXPECT_TRUE(g.run.platform.textInputActive());
  g.run.runFrames(3);
  EXPECT_EQ(e.state.dialog_open, kDialogName);
  EXPECT_EQ(e.panel.name_field, "");
  g.run.runFrames(6);
  EXPECT_EQ(e.state.dialog_open, 0);
  EXPECT_EQ(e.config.names[0], sjis("花子さん"));  // eight bytes at most
  EXPECT_EQ(e.interp.name_strings[0], sjis("花子さん")) << "the name the story text shows";
  EXPECT_EQ(e.state.names_changed, 1);
  EXPECT_EQ(e.vars.s[kNamesChanged], 1);
  EXPECT_FALSE(g.run.platform.textInputActive());

  // An empty field confirms as the default name.
  showPanel(e, kAskChangeName, kDialogName);
  nameEntryKey(e, kKeyReturn);
  EXPECT_EQ(e.state.dialog_open, 0);
  EXPECT_EQ(e.config.names[0], sjis("太郎"));
  EXPECT_EQ(e.interp.name_strings[0], sjis("太郎"));
  EXPECT_EQ(e.state.names_changed, 0);
  EXPECT_EQ(e.vars.s[kNamesChanged], 0);
}

// ---------------------------------------------------------------- menus

TEST(Menus, SaveControlGreysItemsInAllThreeMenus) {
  const struct {
    int s0;
    bool save, load, config;
  } cases[] = {{0, true, true, true},
               {1, false, true, true},
               {2, false, false, true},
               {3, false, false, false}};
  for (const auto& c : cases) {
    Game g("menus_s0");
    Engine& e = g.e();
    e.vars.s[kSaveControl] = c.s0;
    refreshMenuItems(e, 0);
    auto enabled = [&](const char* label) {
      for (const auto& item : g.run.platform.menuItems()) {
        if (item.label == label) return item.enabled;
      }
      ADD_FAILURE() << "no menu item";
      return false;
    };
    EXPECT_EQ(enabled(kMenuSave), c.save) << c.s0;
    EXPECT_EQ(enabled(kMenuLoad), c.load) << c.s0;
    EXPECT_EQ(enabled(kMenuConfig), c.config) << c.s0;

    openPopup(e, kPopupContextMenu);
    EXPECT_EQ(e.panel.popup_enabled[4], c.save) << c.s0;  // Ｑセーブ
    EXPECT_EQ(e.panel.popup_enabled[5], c.load) << c.s0;  // Ｑロード
    // A disabled label is drawn grey (128), an enabled one black.
    const Image& menu = *e.panel.popup_image;
    bool grey = false;
    for (int y = 20 * 4 + 4; y < 20 * 4 + 20; ++y) {
      for (int x = 8; x < 72; ++x) {
        const std::uint32_t px = pixelAt(menu, x, y);
        grey |= (px & 0xFFFFFF) == 0x808080 && (px >> 24) != 0;
      }
    }
    EXPECT_EQ(grey, !c.save) << c.s0;
    closePopup(e);

    openPopup(e, kPopupMenuBar);
    EXPECT_EQ(e.panel.popup_enabled[2], c.save);
    EXPECT_EQ(e.panel.popup_enabled[3], c.load);
    EXPECT_EQ(e.panel.popup_enabled[4], c.config);
    closePopup(e);
  }
  // A service screen opening disables all three.
  Game g("menus_service");
  refreshMenuItems(g.e(), 3);
  for (const auto& item : g.run.platform.menuItems()) {
    if (item.label == kMenuSave || item.label == kMenuLoad || item.label == kMenuConfig) {
      EXPECT_FALSE(item.enabled);
    }
  }
}

TEST(Menus, WindowMenuItemsAndRecollectionLabels) {
  Game g("menus_recollection");
  Engine& e = g.e();
  e.vars.s[kPlayMode] = kPlayRecollection;
  e.state.window_scale = 1.5;
  buildWindowMenu(e);
  std::vector<std::string> labels;
  for (const auto& item : g.run.platform.menuItems())
    labels.push_back(item.parent + "/" + item.label);
  const std::string q = kMenuQuit;
  const std::vector<std::string> want = {"/" + q,
                                         "/" + std::string(kMenuSave),
                                         "/" + std::string(kMenuLoad),
                                         "/" + std::string(kMenuConfig),
                                         q + "/" + kMenuToTitle,
                                         q + "/" + kMenuEndGame,
                                         q + "/" + kMenuEndRecollection,
                                         "/" + std::string(kMenuStandardSize),
                                         "/" + std::string(kMenuMaximise)};
  EXPECT_EQ(labels, want);
  EXPECT_TRUE(e.state.standard_size_item_shown);

  // The bar's second item asks to end the recollection.
  e.vars.g[kSettingScreenMode] = 3;
  e.state.cursor_y = 5;
  e.state.cursor_x = 130;
  pointerMoved(e);
  ASSERT_EQ(e.panel.popup_kind, kPopupMenuBar);
  EXPECT_EQ(e.panel.popup_hover, 2);
  mouseDown(e, kButtonLeft);
  EXPECT_EQ(e.panel.popup_kind, kPopupNone);
  EXPECT_EQ(e.state.dialog_open, kDialogEndRecollection);

  // Outside a recollection, in a normal window, the menu has no such item.
  e.vars.s[kPlayMode] = kPlayStory;
  e.state.window_scale = 1.0;
  buildWindowMenu(e);
  for (const auto& item : g.run.platform.menuItems()) {
    EXPECT_NE(item.label, kMenuEndRecollection);
    EXPECT_NE(item.label, kMenuStandardSize);
  }
}

TEST(Popups, RightClickMenuStaysInsideAndRunsItsAction) {
  Game g("popup_right");
  Engine& e = g.e();
  g.clickAt(630, 470, kButtonRight);
  ASSERT_EQ(e.panel.popup_kind, kPopupContextMenu);
  EXPECT_EQ(e.panel.popup_x, 640 - 80);
  EXPECT_EQ(e.panel.popup_y, 480 - 122);
  // Hover on item 3 (オート), then a left click runs it and closes the menu.
  e.state.mouse_x = 570;
  e.state.mouse_y = 358 + 45;
  pointerMoved(e);
  EXPECT_EQ(e.panel.popup_hover, 3);
  mouseDown(e, kButtonLeft);
  EXPECT_EQ(e.panel.popup_kind, kPopupNone);
  EXPECT_NE(e.state.auto_mode, 0);

  // With G66 = 1 the right click hides the window instead of opening the menu.
  e.vars.g[kSettingRightClick] = 1;
  g.clickAt(100, 100, kButtonRight);
  EXPECT_EQ(e.panel.popup_kind, kPopupNone);
  EXPECT_EQ(e.state.overlay_mode, kOverlayWindowHidden);
}

// Over the picture stretched across a wide desktop the picture is offset in
// the back buffer; the panel and the menu are drawn where the pointer finds
// them, at their picture positions inside it, not offset a second time.
TEST(Popups, PanelAndMenuSitOnThePictureWhenItIsOffset) {
  Game g("panel_offset");
  Engine& e = g.e();
  ASSERT_EQ(setScreenMode(e, 3), 0);
  const int ox = e.state.view_offset_x;
  ASSERT_GT(ox, 0) << "the default desktop is wider than the picture's proportions";
  const FrameBuffer& back = g.run.platform.backBuffer();
  auto pixel = [&](int x, int y) {
    const std::uint8_t* p = &back.pixels[(static_cast<std::size_t>(y) * back.width + x) * 4];
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
  };
  showPanel(e, kAskEndGame, kDialogEndGame);
  g.run.runFrames(1);
  const PanelGeometry& pg = e.panel.geometry;
  EXPECT_EQ(pixel(ox + pg.x + 4, e.state.view_offset_y + pg.y + 4), 0x202040u);
  EXPECT_EQ(pixel(ox + pg.yes_x + 4, e.state.view_offset_y + pg.yes_y + 4), 0x808080u);
  closePanel(e);

  e.state.cursor_y = 200;  // the pointer well below the menu bar's strip
  g.clickAt(100, 100, kButtonRight);
  ASSERT_EQ(e.panel.popup_kind, kPopupContextMenu);
  g.run.runFrames(1);
  // Inside the menu, between its rows' labels: the menu's grey.
  EXPECT_EQ(pixel(ox + 100 + 76, e.state.view_offset_y + 100 + 2), 0xC0C0C0u);
}

// ---------------------------------------------------------------- commands

TEST(Commands, ExitGameSavesAndYesEndsTheRunWithStatusZero) {
  FixtureGame game = panelGame();
  game.scripts["_start"] = "一ページ目。\n@EXITGAME\n二ページ目。\n@STOP\n";
  const std::string dir = makeTestDir("exit_game");
  std::string error;
  ASSERT_FALSE(buildFixtureGame(game, dir, error)) << error;
  // The panel is 300 x 150 at (170, 165); the yes button at (195, 269).
  {
    std::ofstream in(dir + "/input.txt");
    in << "10 click left 320 240\n40 click left 205 279\n";
  }
  const int status = runHeadlessFromArgs(
      {"--headless", "--game", dir, "--input", dir + "/input.txt", "--frames", "400"});
  EXPECT_EQ(status, 0);

  EngineRun run;
  std::ifstream script(dir + "/input.txt");
  const std::string input{std::istreambuf_iterator<char>(script), {}};
  ASSERT_TRUE(run.start(dir, input));
  EXPECT_LT(run.runFrames(400), 400);  // the loop ended on the yes
  EXPECT_NE(run.e().state.quit_requested, 0);
  EXPECT_TRUE(std::ifstream(dir + "/save/save00.sav").good());
}

}  // namespace
}  // namespace velm
