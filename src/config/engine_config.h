// The game's configuration file "_CONFIG.VLM" (2048 bytes, little-endian)
// and what the engine derives from it and from the per-user registry values.
//
// Every field of the file lives in a named, typed record. The file layout is
// written down exactly once, in visitConfigFields below: the reader, the
// writer and the readable description of velm-pack all walk that one list,
// so they cannot disagree about an offset or a type.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/files.h"

namespace velm {

struct Registry;

inline constexpr std::size_t kConfigFileSize = 2048;
// Config-screen controls are numbered 1 ... kConfigControlCount.
inline constexpr int kConfigControlCount = 82;

// A rectangle x1, y1, x2, y2; a point is inside when x1 <= x < x2 and
// y1 <= y < y2.
struct ControlRect {
  std::int16_t x1 = 0;
  std::int16_t y1 = 0;
  std::int16_t x2 = 0;
  std::int16_t y2 = 0;
};

bool rectContains(const ControlRect& r, int x, int y);

// One message-window layout set (A or B), in file order.
struct WindowLayout {
  std::int16_t charWidth = 0;
  std::int16_t lineHeight = 0;
  std::int16_t lineColumns = 0;
  std::int16_t lineRows = 0;
  std::int16_t windowWidth = 0;
  std::int16_t windowHeight = 0;
  std::int16_t windowX = 0;
  std::int16_t windowY = 0;
  std::int16_t textAreaWidth = 0;
  std::int16_t textAreaHeight = 0;
  std::int16_t textX = 0;
  std::int16_t textY = 0;
};

struct NamePlateLayout {
  std::uint8_t nameWithoutPlate = 0;  // non-zero: the name is drawn without a plate
  std::int16_t namePlateWidth = 0;
  std::int16_t namePlateHeight = 0;
  std::int16_t namePlateX = 0;  // relative to the message window
  std::int16_t namePlateY = 0;
  std::int16_t nameTextWidth = 0;
  std::int16_t nameTextHeight = 0;
  std::int16_t nameTextX = 0;  // relative to the plate (to the window without plate)
  std::int16_t nameTextY = 0;
};

// The click-wait icon "sys_clickw".
struct ClickWaitIcon {
  std::uint8_t clickWaitCells = 0;  // animation cells; 0 = no icon
  std::uint8_t clickWaitDelay = 0;  // frames per cell
  std::int16_t clickWaitX = 0;      // relative to the message window
  std::int16_t clickWaitY = 0;
};

// The message window's quick buttons, numbered 1 ... 16 (index 0 unused).
struct WindowButtons {
  std::uint8_t button_origin = 0;  // non-zero: positions are picture coordinates
  std::array<std::int16_t, 17> buttonX{};
  std::array<std::int16_t, 17> buttonY{};
};

// Sprite vertical placement.
struct SpritePlacement {
  std::uint8_t spriteAlign = 0;
  std::uint8_t spriteAnchorPercent = 0;
  std::uint8_t baseline_percent = 0;  // as stored in the file
  int spriteBaseline = 0;             // derived: baseline_percent x screen height / 100
};

// The config screen's controls, numbered 1 ... 82 (index 0 unused).
struct ConfigControls {
  std::array<ControlRect, kConfigControlCount + 1> rect{};
  // Character tags of controls 33 ... 48: tag i names character i, whose
  // voice control 33 + i mutes. At most 4 bytes.
  std::array<std::string, 16> character_tag{};
  // Codes of the script variables bound to the option groups 0 ... 3
  // (controls 49-52, 53-56, 57-60, 61-64).
  std::array<std::int16_t, 4> group_variable{};
};

// Whether control n exists: all four values above 0; 72 and 73 always;
// 33 ... 48 also need their character tag. Numbers outside 1 ... 82: false.
bool configControlEnabled(const ConfigControls& controls, int n);

struct SaveScreenLayout {
  std::int16_t save_slot_w = 0;
  std::int16_t save_slot_h = 0;
  std::int16_t save_slot_x = 0;
  std::int16_t save_slot_y = 0;
  std::int16_t save_slot_dx = 0;
  std::int16_t save_slot_dy = 0;
  std::int16_t save_label_x = 0;
  std::int16_t save_label_y = 0;
  std::int16_t save_page_w = 0;
  std::int16_t save_page_h = 0;
  std::int16_t save_page_x = 0;
  std::int16_t save_page_y = 0;
  std::int16_t save_page_dx = 0;
  std::int16_t save_page_dy = 0;
  std::uint8_t save_thumb_in_slot = 0;
  std::int16_t save_thumb_w = 0;
  std::int16_t save_thumb_h = 0;
  std::int16_t save_thumb_x = 0;
  std::int16_t save_thumb_y = 0;
  ControlRect save_close_rect;
  ControlRect save_delete_rect;
  ControlRect save_copy_rect;
  ControlRect save_move_rect;
  ControlRect save_prev_rect;
  ControlRect save_next_rect;
};

struct BacklogLayout {
  std::int16_t log_bar_x = 0;
  std::int16_t log_bar_y = 0;
  std::int16_t log_track_top = 0;
  std::int16_t log_track_bottom = 0;
  std::int16_t log_thumb_dx = 0;
  std::int16_t log_up_dy = 0;
  std::int16_t log_down_dy = 0;
  std::int16_t log_arrow_dx = 0;
  std::int16_t log_text_w = 0;
  std::int16_t log_text_h = 0;
  std::int16_t log_text_x = 0;
  std::int16_t log_text_y = 0;
  std::int16_t log_row_h = 0;
  std::int16_t log_voice_x = 0;
};

// Button offsets of the confirmation panel.
struct PanelOffsets {
  std::int16_t panel_yes_dx = 0;
  std::int16_t panel_yes_dy = 0;
  std::int16_t panel_no_dx = 0;
  std::int16_t panel_no_dy = 0;
};

// Arrows of the config screen's sliders, relative to the control's x1, y1.
// A width of 0 means sliders have no arrows.
struct SliderArrows {
  std::int16_t left_x = 0;
  std::int16_t left_y = 0;
  std::int16_t right_x = 0;
  std::int16_t right_y = 0;
  std::int16_t width = 0;
  std::int16_t height = 0;
};

struct EngineConfig {
  // Texts, code page 932, each at most its field's width.
  std::string game_name;                       // 64 bytes; default of the registry key
  std::string game_title;                      // 64 bytes; window title, default registry section
  std::string registry_key;                    // 32 bytes; as stored (may be empty)
  std::string registry_section;                // 32 bytes; as stored (may be empty)
  std::array<std::string, 4> default_names{};  // 16 bytes each
  std::string reserved_text;                   // 128 bytes, not used

  std::array<std::uint16_t, 32> music_loop_starts{};  // ms, tracks 1 ... 32

  std::int16_t custom_width = 0;
  std::int16_t custom_height = 0;
  std::uint8_t font_kind = 0;      // 0 "ＭＳ 明朝", 1 "ＭＳ ゴシック"
  std::uint8_t prefer_meiryo = 0;  // non-zero: "メイリオ" when installed
  std::uint8_t font_size = 0;      // base size of message text
  std::uint8_t window_style = 0;   // 1: layout set B, otherwise set A
  std::uint8_t size_code = 0;      // 0-3 fixed sizes, 4 or more: the custom size
  std::uint8_t bracket_indent = 0;
  std::uint8_t derive_text_grid = 0;
  std::uint8_t no_page_wait = 0;

  WindowLayout window_a;
  WindowLayout window_b;
  SpritePlacement sprite;
  ClickWaitIcon click_wait;
  NamePlateLayout name_plate;

  std::uint8_t reserved_608 = 0;  // never used: no window space is set aside for debugging
  std::int16_t debug_area_width = 0;
  std::int16_t debug_area_height = 0;

  WindowButtons buttons;
  ConfigControls controls;
  SaveScreenLayout save_screen;

  std::uint8_t g67_default = 0;  // first-run message-window opacity (setting G67)
  // First-run volumes: master, music, voice, effects, ambient loop.
  std::array<std::uint8_t, 5> default_volumes{};
  PanelOffsets panel;
  std::int16_t choice_text_offset = 0;
  std::int16_t reserved_1562 = 0;
  SliderArrows slider_arrows;
  BacklogLayout backlog;

  // Derived while reading.
  int screen_width = 640;
  int screen_height = 480;
  // Names 0 ... 3: the defaults, replaced by the registry's NAME0 ... NAME3.
  std::array<std::string, 4> names{};

  // Registry values read with the configuration (code page 932).
  std::string font_name;     // "FONT"; empty: chosen at start-up
  std::string alt_data_dir;  // "CDDir"; empty: none
};

// Reads the fields from the bytes of a configuration file and computes the
// derived values (picture size, sprite baseline, names = default names).
// Bytes past the end of a short file read as zero; bytes past 2048 are
// ignored. Never fails.
EngineConfig parseEngineConfig(const Bytes& file);

// Writes the fields of the file (not the derived values) into 2048 bytes.
// Texts longer than their field are cut at the last whole character that
// fits; offsets the table does not list are zero.
Bytes encodeEngineConfig(const EngineConfig& config);

// What reading the configuration gives the rest of start-up besides the
// EngineConfig record.
struct EngineConfigLoad {
  int names_changed = 0;         // 1 when a registry name differs from its default
  int font_size = 0;             // message text size
  std::string registry_key;      // effective key (under "Software\\")
  std::string registry_section;  // effective section
  // First-run settings; the persistent data may replace them later.
  int setting_g67 = 0;
  int setting_g69 = 127;
  int setting_g58 = 100;
};

// The whole reading of the configuration except finding the game directory:
// parses the file's bytes into config, then reads NAME0-3, FONT and CDDir
// from the registry under "Software\\" + key, section (an empty key field
// means the game name, an empty section the game title).
EngineConfigLoad loadEngineConfig(const Bytes& file, const Registry& registry,
                                  EngineConfig& config);

// ---------------------------------------------------------------------------
// The file layout as one list of fields.
//
// visitConfigFields(config, v) calls, in file order, for every field:
//   v.text(group, key, offset, width, std::string&)
//   v.number(group, key, offset, T&)            T = int16_t, uint16_t, uint8_t
//   v.numbers(group, key, offset, stride, std::span<T>)  values stride bytes apart
//   v.rect(group, key, offset, ControlRect&)    four s16: x1, y1, x2, y2
// group and key are the names of the readable description. C is EngineConfig
// or const EngineConfig.

template <class C, class V>
void visitConfigFields(C& c, V& v) {
  v.text("game", "name", 0, 64, c.game_name);
  v.text("game", "title", 64, 64, c.game_title);
  v.text("game", "registry_key", 128, 32, c.registry_key);
  v.text("game", "registry_section", 160, 32, c.registry_section);
  static constexpr const char* kNameKeys[4] = {"default_name0", "default_name1", "default_name2",
                                               "default_name3"};
  for (std::size_t i = 0; i < 4; ++i) {
    v.text("game", kNameKeys[i], 192 + 16 * i, 16, c.default_names[i]);
  }
  v.text("game", "reserved_text", 256, 128, c.reserved_text);

  v.numbers("sound", "music_loop_starts", 384, 2, std::span(c.music_loop_starts));
  v.numbers("sound", "default_volumes", 1545, 1, std::span(c.default_volumes));

  v.number("picture", "size_code", 520, c.size_code);
  v.number("picture", "custom_width", 512, c.custom_width);
  v.number("picture", "custom_height", 514, c.custom_height);

  v.number("font", "kind", 516, c.font_kind);
  v.number("font", "prefer_meiryo", 517, c.prefer_meiryo);
  v.number("font", "size", 518, c.font_size);

  v.number("text", "window_style", 519, c.window_style);
  v.number("text", "bracket_indent", 522, c.bracket_indent);
  v.number("text", "derive_text_grid", 523, c.derive_text_grid);
  v.number("text", "no_page_wait", 524, c.no_page_wait);
  v.number("text", "choice_text_offset", 1560, c.choice_text_offset);

  auto layout = [&v](const char* group, std::size_t off, auto& w) {
    v.number(group, "charWidth", off + 0, w.charWidth);
    v.number(group, "lineHeight", off + 2, w.lineHeight);
    v.number(group, "lineColumns", off + 4, w.lineColumns);
    v.number(group, "lineRows", off + 6, w.lineRows);
    v.number(group, "windowWidth", off + 8, w.windowWidth);
    v.number(group, "windowHeight", off + 10, w.windowHeight);
    v.number(group, "windowX", off + 12, w.windowX);
    v.number(group, "windowY", off + 14, w.windowY);
    v.number(group, "textAreaWidth", off + 16, w.textAreaWidth);
    v.number(group, "textAreaHeight", off + 18, w.textAreaHeight);
    v.number(group, "textX", off + 20, w.textX);
    v.number(group, "textY", off + 22, w.textY);
  };
  layout("window_a", 528, c.window_a);
  layout("window_b", 560, c.window_b);

  v.number("sprite", "spriteAlign", 552, c.sprite.spriteAlign);
  v.number("sprite", "spriteAnchorPercent", 553, c.sprite.spriteAnchorPercent);
  v.number("sprite", "baseline_percent", 554, c.sprite.baseline_percent);

  v.number("click_wait", "clickWaitCells", 589, c.click_wait.clickWaitCells);
  v.number("click_wait", "clickWaitDelay", 590, c.click_wait.clickWaitDelay);
  v.number("click_wait", "clickWaitX", 616, c.click_wait.clickWaitX);
  v.number("click_wait", "clickWaitY", 618, c.click_wait.clickWaitY);

  auto& np = c.name_plate;
  v.number("name_plate", "nameWithoutPlate", 591, np.nameWithoutPlate);
  v.number("name_plate", "namePlateWidth", 592, np.namePlateWidth);
  v.number("name_plate", "namePlateHeight", 594, np.namePlateHeight);
  v.number("name_plate", "namePlateX", 596, np.namePlateX);
  v.number("name_plate", "namePlateY", 598, np.namePlateY);
  v.number("name_plate", "nameTextWidth", 600, np.nameTextWidth);
  v.number("name_plate", "nameTextHeight", 602, np.nameTextHeight);
  v.number("name_plate", "nameTextX", 604, np.nameTextX);
  v.number("name_plate", "nameTextY", 606, np.nameTextY);

  v.number("debug_area", "reserved_608", 608, c.reserved_608);
  v.number("debug_area", "width", 609, c.debug_area_width);
  v.number("debug_area", "height", 611, c.debug_area_height);

  v.number("buttons", "button_origin", 623, c.buttons.button_origin);
  v.numbers("buttons", "buttonX", 624, 4, std::span(c.buttons.buttonX).subspan(1));
  v.numbers("buttons", "buttonY", 626, 4, std::span(c.buttons.buttonY).subspan(1));

  // Config-screen controls: each a rectangle of four s16.
  static constexpr const char* kControlKeys[kConfigControlCount + 1] = {
      "",           "control_1",  "control_2",  "control_3",  "control_4",  "control_5",
      "control_6",  "control_7",  "control_8",  "control_9",  "control_10", "control_11",
      "control_12", "control_13", "control_14", "control_15", "control_16", "control_17",
      "control_18", "control_19", "control_20", "control_21", "control_22", "control_23",
      "control_24", "control_25", "control_26", "control_27", "control_28", "control_29",
      "control_30", "control_31", "control_32", "control_33", "control_34", "control_35",
      "control_36", "control_37", "control_38", "control_39", "control_40", "control_41",
      "control_42", "control_43", "control_44", "control_45", "control_46", "control_47",
      "control_48", "control_49", "control_50", "control_51", "control_52", "control_53",
      "control_54", "control_55", "control_56", "control_57", "control_58", "control_59",
      "control_60", "control_61", "control_62", "control_63", "control_64", "control_65",
      "control_66", "control_67", "control_68", "control_69", "control_70", "control_71",
      "control_72", "control_73", "control_74", "control_75", "control_76", "control_77",
      "control_78", "control_79", "control_80", "control_81", "control_82"};
  static constexpr const char* kTagKeys[16] = {
      "tag_33", "tag_34", "tag_35", "tag_36", "tag_37", "tag_38", "tag_39", "tag_40",
      "tag_41", "tag_42", "tag_43", "tag_44", "tag_45", "tag_46", "tag_47", "tag_48"};
  static constexpr const char* kGroupKeys[4] = {"group_variable_0", "group_variable_1",
                                                "group_variable_2", "group_variable_3"};
  auto& ct = c.controls;
  auto rect = [&v](const char* group, const char* key, std::size_t off, auto& r) {
    v.rect(group, key, off, r);
  };
  const char* cg = "config_controls";
  for (int n = 1; n <= kConfigControlCount; ++n) {
    std::size_t off = 0;
    auto m = static_cast<std::size_t>(n);
    if (n <= 32) {
      off = 760 + 8 * (m - 1);
    } else if (n <= 48) {
      off = 1024 + 12 * (m - 33) + 4;
      v.text(cg, kTagKeys[n - 33], off - 4, 4, ct.character_tag[m - 33]);
    } else if (n <= 64) {
      std::size_t g = (m - 49) / 4;
      if ((m - 49) % 4 == 0) v.number(cg, kGroupKeys[g], 1216 + 34 * g, ct.group_variable[g]);
      off = 1216 + 34 * g + 2 + 8 * ((m - 49) % 4);
    } else if (n <= 71) {
      off = 1408 + 8 * (m - 65);
    } else if (n == 72) {
      off = 1016;
    } else if (n == 73) {
      off = 736;
    } else {
      off = 1600 + 8 * (m - 74);
    }
    rect(cg, kControlKeys[n], off, ct.rect[m]);
  }

  auto& ss = c.save_screen;
  const char* sg = "save_screen";
  v.number(sg, "save_slot_w", 1472, ss.save_slot_w);
  v.number(sg, "save_slot_h", 1474, ss.save_slot_h);
  v.number(sg, "save_slot_x", 1476, ss.save_slot_x);
  v.number(sg, "save_slot_y", 1478, ss.save_slot_y);
  v.number(sg, "save_slot_dx", 1480, ss.save_slot_dx);
  v.number(sg, "save_slot_dy", 1482, ss.save_slot_dy);
  v.number(sg, "save_label_x", 1484, ss.save_label_x);
  v.number(sg, "save_label_y", 1486, ss.save_label_y);
  v.number(sg, "save_page_w", 1488, ss.save_page_w);
  v.number(sg, "save_page_h", 1490, ss.save_page_h);
  v.number(sg, "save_page_x", 1492, ss.save_page_x);
  v.number(sg, "save_page_y", 1494, ss.save_page_y);
  v.number(sg, "save_page_dx", 1496, ss.save_page_dx);
  v.number(sg, "save_page_dy", 1498, ss.save_page_dy);
  v.number(sg, "save_thumb_in_slot", 1500, ss.save_thumb_in_slot);
  v.number(sg, "save_thumb_w", 1504, ss.save_thumb_w);
  v.number(sg, "save_thumb_h", 1506, ss.save_thumb_h);
  v.number(sg, "save_thumb_x", 1508, ss.save_thumb_x);
  v.number(sg, "save_thumb_y", 1510, ss.save_thumb_y);
  rect(sg, "save_close_rect", 1512, ss.save_close_rect);
  rect(sg, "save_delete_rect", 1520, ss.save_delete_rect);
  rect(sg, "save_copy_rect", 1696, ss.save_copy_rect);
  rect(sg, "save_move_rect", 1704, ss.save_move_rect);
  rect(sg, "save_prev_rect", 1712, ss.save_prev_rect);
  rect(sg, "save_next_rect", 1720, ss.save_next_rect);

  v.number("settings", "g67_default", 1544, c.g67_default);

  v.number("panel", "panel_yes_dx", 1552, c.panel.panel_yes_dx);
  v.number("panel", "panel_yes_dy", 1554, c.panel.panel_yes_dy);
  v.number("panel", "panel_no_dx", 1556, c.panel.panel_no_dx);
  v.number("panel", "panel_no_dy", 1558, c.panel.panel_no_dy);

  v.number("reserved", "reserved_1562", 1562, c.reserved_1562);

  v.number("slider_arrows", "left_x", 1672, c.slider_arrows.left_x);
  v.number("slider_arrows", "left_y", 1674, c.slider_arrows.left_y);
  v.number("slider_arrows", "right_x", 1676, c.slider_arrows.right_x);
  v.number("slider_arrows", "right_y", 1678, c.slider_arrows.right_y);
  v.number("slider_arrows", "width", 1680, c.slider_arrows.width);
  v.number("slider_arrows", "height", 1682, c.slider_arrows.height);

  auto& lg = c.backlog;
  const char* bg = "backlog";
  v.number(bg, "log_bar_x", 1792, lg.log_bar_x);
  v.number(bg, "log_bar_y", 1794, lg.log_bar_y);
  v.number(bg, "log_track_top", 1796, lg.log_track_top);
  v.number(bg, "log_track_bottom", 1798, lg.log_track_bottom);
  v.number(bg, "log_thumb_dx", 1800, lg.log_thumb_dx);
  v.number(bg, "log_up_dy", 1802, lg.log_up_dy);
  v.number(bg, "log_down_dy", 1804, lg.log_down_dy);
  v.number(bg, "log_arrow_dx", 1806, lg.log_arrow_dx);
  v.number(bg, "log_text_w", 1808, lg.log_text_w);
  v.number(bg, "log_text_h", 1810, lg.log_text_h);
  v.number(bg, "log_text_x", 1812, lg.log_text_x);
  v.number(bg, "log_text_y", 1814, lg.log_text_y);
  v.number(bg, "log_row_h", 1816, lg.log_row_h);
  v.number(bg, "log_voice_x", 1818, lg.log_voice_x);
}

}  // namespace velm
