/*
 * Runs the configuration overlay. openConfigScreen loads the base, lit and knob pictures, copies
 * the game options in from script variables and snapshots the whole G bank. Each frame,
 * configFrame takes in any finished font atlas, counts down the input block after a display mode
 * change, and tracks hover and slider drags. configClick hands clicks to the nested font chooser,
 * closes the screen on a right click, or applies the control under the pointer. closeConfigScreen
 * reverts when asked, writes the game options back and saves. Font changes build a new glyph atlas
 * on a background task, and the atlas is taken in later.
 */
#include "screens/config_screen.h"

#include <algorithm>
#include <chrono>

#include "core/system_texts.h"
#include "core/system_variables.h"
#include "core/variables.h"
#include "engine/damage_report.h"
#include "engine/engine.h"
#include "graphics/catalogue_pictures.h"
#include "graphics/picture_drawing.h"
#include "graphics/pixels.h"
#include "graphics/transitions.h"
#include "platform/cp932.h"
#include "platform/registry.h"
#include "screens/display_modes.h"
#include "screens/save_data.h"
#include "screens/system_panel.h"
#include "sound/engine_sound.h"
#include "text/message_window.h"

namespace velm {

namespace {

// The voice played by the test button, control 29.
constexpr const char* kVoiceTest = "CV_TEST";

constexpr std::uint32_t kChooserBackground = 0xC0000000u;  // black at alpha 192
constexpr std::uint32_t kChooserHighlight = 0xFFFFFF00u;   // yellow
constexpr std::uint32_t kChooserSelected = 0xFFFF0000u;    // red
constexpr std::uint32_t kChooserText = 0xFFD0D0D0u;        // light grey

// Frames of ignored input after the display mode changed.
constexpr int kModeChangeBlock = 10;

// Indexes the rectangle array by the control number itself, as config_controls does.
const ControlRect& rectOf(const Engine& e, int n) {
  return e.config.controls.rect[static_cast<std::size_t>(n)];
}

// A control is drawn and hit only with a rectangle of its own.
bool controlShown(const Engine& e, int n) {
  const ControlRect& r = rectOf(e, n);
  // A zero or negative coordinate hides a control even when the configuration enables it.
  return configControlEnabled(e.config.controls, n) && r.x1 > 0 && r.y1 > 0 && r.x2 > 0 && r.y2 > 0;
}

Image pictureOrEmpty(Engine& e, const char* name) {
  std::optional<Image> image = catalogueLoader(e)(name);
  // A load that fails and a loaded picture without pixels both give an empty Image.
  if (!image || !hasPicture(*image)) return Image{};
  return std::move(*image);
}

// The game options G86..G89 and the script variables the configuration binds
// them to.
void readGameOptions(Engine& e) {
  for (int k = 0; k < 4; ++k) {
    // Each of the four variable codes is read as an operand, and its value becomes G element
    // kSettingGameOptions + k.
    const std::int32_t code = e.config.controls.group_variable[static_cast<std::size_t>(k)];
    setSettingValue(e.vars, kSettingGameOptions + k, readOperand(e.vars, code));
  }
}

void writeGameOptions(Engine& e) {
  for (int k = 0; k < 4; ++k) {
    // The reverse of readGameOptions. It runs on every close, so the script variables always get
    // the final choices.
    const std::int32_t code = e.config.controls.group_variable[static_cast<std::size_t>(k)];
    writeVariable(e.vars, code, settingValue(e.vars, kSettingGameOptions + k));
  }
}

// The music follows its switch: off stops it at once, on starts the current
// track again from its beginning.
void restartMusic(Engine& e) {
  // The track number is taken before the stop. A track of 0 means nothing restarts.
  const int track = e.sound.channels.music_track;
  playMusic(e, 0);
  if (track != 0) playMusic(e, track);
}

// After settings changed as a whole (defaults, cancelling): the volumes, and
// the music when its switch changed.
void applySoundSettings(Engine& e, std::int32_t music_off_before) {
  applyVolumes(e);
  // The music is only restarted when the switch really changed across the batch of changes.
  if (settingValue(e.vars, kSettingMusicOff) != music_off_before) restartMusic(e);
}

void setSlider(Engine& e, int n, int value) {
  setSettingValue(e.vars, sliderSetting(n), value);
  // Only the five volume sliders are applied at once. The other sliders only change their G
  // element here.
  if (n >= 24 && n <= 28) applyVolumes(e);
}

// The value a press at the pointer gives slider n (its arrow or its track).
int sliderValueAtPointer(Engine& e, int n, int arrow) {
  const int current = settingValue(e.vars, sliderSetting(n));
  // An arrow steps from the current value. A track press maps mouse x using the knob width taken
  // from the knob picture.
  if (arrow != 0) return sliderArrowValue(current, arrow);
  return sliderValueAt(rectOf(e, n), e.config_screen.knob_width, e.state.mouse_x);
}

ConfigHover hoverAtPointer(Engine& e) {
  ConfigHover h =
      configHitTest(e.config.controls, e.config.slider_arrows, e.state.mouse_x, e.state.mouse_y);
  // configHitTest knows only whether a control is enabled. A hit on a control without a full
  // rectangle, including one of its arrows, counts as no hit.
  if (h.control != 0 && !controlShown(e, h.control)) return {};
  return h;
}

// ------------------------------------------------------------ font chooser

void openChooser(Engine& e) {
  FontChooserState& c = e.config_screen.chooser;
  c.fonts = installedFonts(e);
  // The list is cut to 48 names, the most that chooserHit and the layout allow.
  if (c.fonts.size() > static_cast<std::size_t>(kChooserFontLimit))
    c.fonts.resize(kChooserFontLimit);
  c.geometry = chooserGeometry(static_cast<int>(c.fonts.size()), e.state.screen_width,
                               e.state.screen_height);
  c.hover = kChooserNothing;
  // Bold and size are remembered so that a right click can put them back.
  c.bold_at_open = settingValue(e.vars, kSettingBoldFont);
  c.size_at_open = settingValue(e.vars, kSettingFontSize);
  // The panel is painted on the next draw, not here.
  c.panel_stale = true;
  c.open = true;
}

void closeChooser(Engine& e) {
  FontChooserState& c = e.config_screen.chooser;
  c.open = false;
  c.panel = Image{};
  c.hover = kChooserNothing;
}

void paintChooser(Engine& e) {
  FontChooserState& c = e.config_screen.chooser;
  // When no image can be made, panel_stale stays set, so the next draw tries to paint again.
  std::optional<Image> panel = makeImage(c.geometry.width, c.geometry.height);
  if (!panel) {
    c.panel = Image{};
    return;
  }
  PixelView view = viewOf(*panel);
  fillRect(view, 0, 0, c.geometry.width, c.geometry.height, kChooserBackground);
  const int bold = settingValue(e.vars, kSettingBoldFont);
  const int size = settingValue(e.vars, kSettingFontSize);
  auto colour = [&c](int item, bool selected) {
    // The hovered item is yellow even when it is also the selected one.
    if (c.hover == item) return kChooserHighlight;
    return selected ? kChooserSelected : kChooserText;
  };
  // The label x positions sit inside chooserHit's band boundaries at 54, 84, 114 and 154.
  const struct {
    const char* label;
    int item;
    int x;
    bool selected;
  } band[] = {
      {kChooserBoldLabel, kChooserBold, 4, bold == 1},
      {kChooserNormalLabel, kChooserNormal, 54, size == 0},
      {kChooserLargerLabel, kChooserLarger, 84, size == 1},
      {kChooserSmallerLabel, kChooserSmaller, 114, size == 2},
      {kChooserApplyLabel, kChooserApply, 154, false},
  };
  for (const auto& b : band) {
    drawSmallText(e.small_glyphs, b.label, b.x, 4, view, colour(b.item, b.selected), 50);
  }
  // Name i goes in column i/16 and row i%16, matching chooserHit's numbering. Example: i = 18 is
  // drawn at x 208 and y 72, and is item 19.
  for (std::size_t i = 0; i < c.fonts.size(); ++i) {
    const int k = static_cast<int>(i);
    drawSmallText(e.small_glyphs, c.fonts[i], (k / 16) * 200 + 8, (k % 16) * 20 + 32, view,
                  colour(k + 1, false), 180);
  }
  c.panel = std::move(*panel);
  c.panel_stale = false;
}

// The face just applied becomes the registry's FONT of this game, so it is
// the message font again after a restart. A failed write is reported; the
// face is in use for this run all the same.
void keepFontChoice(Engine& e) {
  // The key path is Software, then registry_key, then registry_section, converted from CP932 with
  // lossy replacement.
  const std::string path =
      cp932ToUtf8Lossy("Software\\" + e.registry_key) + "\\" + cp932ToUtf8Lossy(e.registry_section);
  // The face name itself must convert exactly. If it does not, the write is skipped and the
  // failure text is produced here.
  std::optional<std::string> face = cp932ToUtf8(e.font_name);
  std::string failure =
      face ? writeRegistryValue(e.registry_path, path, "FONT", *face) : "the face name is not text";
  if (!failure.empty()) {
    reportDamage(e, utf8ToCp932Lossy("the chosen font is not kept after a restart: " + failure));
    showPanel(e, kNoticeFontNotKept, kDialogNoSavePage);
  }
}

void chooserTrack(Engine& e) {
  FontChooserState& c = e.config_screen.chooser;
  const int hover =
      chooserHit(c.geometry, static_cast<int>(c.fonts.size()), e.state.mouse_x, e.state.mouse_y);
  // A repaint is only requested when the hovered item changed.
  if (hover != c.hover) {
    c.hover = hover;
    c.panel_stale = true;
  }
}

void chooserClick(Engine& e, int buttons) {
  FontChooserState& c = e.config_screen.chooser;
  if ((buttons & kButtonRight) != 0) {
    // The size chosen stays in font_size for the next rebuild.
    setSettingValue(e.vars, kSettingBoldFont, c.bold_at_open);
    setSettingValue(e.vars, kSettingFontSize, c.size_at_open);
    closeChooser(e);
    return;
  }
  if ((buttons & kButtonLeft) == 0) return;
  const int item =
      chooserHit(c.geometry, static_cast<int>(c.fonts.size()), e.state.mouse_x, e.state.mouse_y);
  // Larger and smaller are always two points from the configured size, never from the current one.
  // Example: base 20 gives 22 or 18.
  const int base_size = e.config.font_size;
  switch (item) {
    case kChooserNothing:
      return;
    case kChooserBold:
      setSettingValue(e.vars, kSettingBoldFont,
                      settingValue(e.vars, kSettingBoldFont) == 0 ? 1 : 0);
      break;
    case kChooserNormal:
      setSettingValue(e.vars, kSettingFontSize, 0);
      e.font_size = base_size;
      break;
    case kChooserLarger:
      setSettingValue(e.vars, kSettingFontSize, 1);
      e.font_size = base_size + 2;
      break;
    case kChooserSmaller:
      setSettingValue(e.vars, kSettingFontSize, 2);
      e.font_size = base_size - 2;
      break;
    // Apply rebuilds with the current name, size and bold, then closes. The changes made before it
    // are kept.
    case kChooserApply:
      rebuildGlyphCacheLater(e);
      closeChooser(e);
      return;
    default:
      // chooserHit only returns 1..fonts.size() for entries, so item - 1 is a valid index.
      e.font_name = c.fonts[static_cast<std::size_t>(item - 1)];
      keepFontChoice(e);
      rebuildGlyphCacheLater(e);
      closeChooser(e);
      return;
  }
  // Bold and size changes keep the chooser open and repaint it.
  c.panel_stale = true;
}

// ------------------------------------------------------------ controls

void chooseScreenMode(Engine& e, int mode) {
  setScreenMode(e, mode);
  // configTrack, configClick and configFrame skip pointer handling for the next ten frames.
  e.config_screen.input_block = kModeChangeBlock;
}

void controlClicked(Engine& e, int n, int arrow) {
  // Controls 1..3 select display modes 0..2.
  if (n >= 1 && n <= 3) return chooseScreenMode(e, n - 1);
  // A choice stores the control's offset within its group. Example: control 17 sets
  // kSettingRightClick to 2.
  auto choose = [&e, n](int first, int index) { setSettingValue(e.vars, index, n - first); };
  auto flip = [&e](int index) {
    setSettingValue(e.vars, index, settingValue(e.vars, index) == 0 ? 1 : 0);
  };
  if (n == 4 || n == 5) return choose(4, kSettingTextSpeedSwitch);
  if (n == 6 || n == 7) return choose(6, kSettingTransitionsOff);
  if (n == 8 || n == 9) return choose(8, kSettingVoicesContinue);
  if (n == 10 || n == 11) return choose(10, kSettingLowMemory);
  if (n >= 12 && n <= 14) return choose(12, kSettingSkipMode);
  if (n >= 15 && n <= 19) return choose(15, kSettingRightClick);
  if (n >= 20 && n <= 23) {
    flip(kSettingMusicOff + (n - 20));
    // Only the music switch affects playback at once. The other three switches only flip their
    // setting.
    if (n == 20) restartMusic(e);
    return;
  }
  if (sliderSetting(n) >= 0) return setSlider(e, n, sliderValueAtPointer(e, n, arrow));
  if (n == 29) return playVoice(e, kVoiceTest);
  if (n == 31) return openChooser(e);
  if (n == 32) return flip(kSettingSwitch68);
  if (n >= 33 && n <= 48) return flip(kSettingVoiceMuted + (n - 33));
  if (n >= 49 && n <= 64) {
    // Example: control 58 is in group 2, and choose(57, ...) stores 1.
    const int group = (n - 49) / 4;
    return choose(49 + 4 * group, kSettingGameOptions + group);
  }
  // These close and keep the changes, 66 closes and reverts, and 67 resets to defaults with the
  // screen still open.
  if (n == 65 || n == 70 || n == 71) return closeConfigScreen(e, 0);
  if (n == 66) return closeConfigScreen(e, 1);
  if (n == 67) return configDefaults(e);
  if (n == 68) {
    // The screen is closed, keeping the changes, before the question panel is shown.
    closeConfigScreen(e, 0);
    return showPanel(e, kAskToTitle, kDialogToTitle);
  }
  if (n == 69) {
    closeConfigScreen(e, 0);
    return showPanel(e, kAskEndGame, kDialogEndGame);
  }
  if (n == 73) return flip(kSettingSecondVoiceFolderOff);
  if (n == 74 || n == 75) return choose(74, kSettingNoReadTint);
  if (n == 76 || n == 77) return choose(76, kSettingSwitch55);
  if (n == 78 || n == 79) return choose(78, kSettingWheelOpensList);
  if (n == 80 || n == 81) return choose(80, kSettingSwitch57);
}

// Pointer tracking: the control under the pointer and, under a held left
// button, the slider it drags (a held arrow steps once a frame).
void trackPointer(Engine& e, bool drag) {
  ConfigScreenState& c = e.config_screen;
  c.hover = hoverAtPointer(e);
  // The hover is updated on every call. A slider only moves while drag is set and the left button
  // is held.
  if (!drag || (e.state.mouse_buttons & kButtonLeft) == 0) return;
  const int n = c.hover.control;
  if (sliderSetting(n) < 0) return;
  // A held arrow repeats here, stepping 16 on each frame it stays held.
  setSlider(e, n, sliderValueAtPointer(e, n, c.hover.arrow));
}

void configTrack(Engine& e) {
  ConfigScreenState& c = e.config_screen;
  // No hover changes while input is blocked.
  if (c.input_block > 0) return;
  if (c.chooser.open) return chooserTrack(e);
  trackPointer(e, false);
}

Routed configClick(Engine& e, int& buttons) {
  ConfigScreenState& c = e.config_screen;
  // Clicks during the block are swallowed, not passed to the story.
  if (c.input_block > 0) return Routed::kTaken;
  if (c.chooser.open) {
    chooserClick(e, buttons);
    return Routed::kTaken;
  }
  if ((buttons & kButtonRight) != 0) {
    closeConfigScreen(e, 0);
    return Routed::kTaken;
  }
  if ((buttons & kButtonLeft) == 0) return Routed::kTaken;
  // The hover is taken again at the press. press_frame stops configFrame from moving the same
  // slider a second time in this frame.
  c.hover = hoverAtPointer(e);
  c.press_frame = e.state.frame_count;
  if (c.hover.control != 0) controlClicked(e, c.hover.control, c.hover.arrow);
  return Routed::kTaken;
}

// The wheel does nothing on this screen, and nothing below it sees it.
Routed configWheel(Engine&) { return Routed::kRefused; }

void drawLitPart(PixelView target, const Image& lit, const ControlRect& r, int opacity) {
  // The lit picture shares the base's layout, so the same rectangle is copied to the same place.
  drawPicturePart(target, r.x1, r.y1, lit, r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1, opacity, true);
}

void drawConfigScreen(Engine& e, PixelView target) {
  ConfigScreenState& c = e.config_screen;
  // The layering is base, lit controls, knobs, hover, then the chooser on top.
  drawPicture(target, 0, 0, c.base, 255, true);
  for (int n : litControls(e.vars.g)) {
    if (controlShown(e, n)) drawLitPart(target, c.lit, rectOf(e, n), 255);
  }
  for (int n : {24, 25, 26, 27, 28, 30, 72, 82}) {
    if (!controlShown(e, n)) continue;
    const ControlRect& r = rectOf(e, n);
    // Each knob is drawn at the slider's top edge, at the x given by knobX for its setting's
    // value.
    drawPicture(target, knobX(r, c.knob_width, settingValue(e.vars, sliderSetting(n))), r.y1,
                c.knob, 255, true);
  }
  // The hover highlight is drawn at half opacity over whatever is already lit, and is hidden while
  // the chooser is open.
  if (c.hover.control != 0 && !c.chooser.open) {
    const ControlRect& r = rectOf(e, c.hover.control);
    drawLitPart(target, c.lit, r, 128);
    if (c.hover.arrow != 0) {
      drawLitPart(target, c.lit, arrowBox(r, e.config.slider_arrows, c.hover.arrow), 128);
    }
  }
  if (c.chooser.open) {
    // The chooser panel is only repainted after a change that marked it stale.
    if (c.chooser.panel_stale) paintChooser(e);
    drawPicture(target, c.chooser.geometry.left, c.chooser.geometry.top, c.chooser.panel, 255,
                true);
  }
}

// Leaving for the story by returnToStory undoes the player's changes.
void closeReverting(Engine& e) { closeConfigScreen(e, 1); }

}  // namespace

void openConfigScreen(Engine& e) {
  // Opening the screen while it is already open does nothing, so the snapshot is not taken again.
  if (e.state.overlay_mode == kOverlayConfig) return;
  ConfigScreenState& c = e.config_screen;
  refreshMenuItems(e, 3);
  finishTyping(e);
  startTransition(e, 1);
  c.base = pictureOrEmpty(e, "sys_cfg1");
  c.lit = pictureOrEmpty(e, "sys_cfg2");
  c.knob = pictureOrEmpty(e, "sys_cfg3");
  c.knob_width = c.knob.width;
  readGameOptions(e);
  // The snapshot is taken after readGameOptions, so a revert restores the game options as they
  // were read at open.
  c.settings_at_open = e.vars.g;
  c.hover = {};
  c.input_block = 0;
  // Resetting press_frame means configFrame drags on every frame until a click sets it.
  c.press_frame = -1;
  closeChooser(e);
  e.state.overlay_mode = kOverlayConfig;
}

void closeConfigScreen(Engine& e, int revert) {
  ConfigScreenState& c = e.config_screen;
  // The chooser is closed first, so its panel is released with the other pictures.
  closeChooser(e);
  c.base = Image{};
  c.lit = Image{};
  c.knob = Image{};
  c.hover = {};
  c.input_block = 0;
  e.state.overlay_mode = kOverlayNone;
  refreshMenuItems(e, 0);
  if (revert != 0) {
    // G55 stays as the player left it; the display mode goes back through
    // setScreenMode, which keeps G60 to the mode actually in force.
    const std::int32_t music_off = settingValue(e.vars, kSettingMusicOff);
    const std::int32_t mode = settingValue(e.vars, kSettingScreenMode);
    // G elements below kSettingWheelOpensList are not restored and keep the player's values.
    std::copy(c.settings_at_open.begin() + kSettingWheelOpensList, c.settings_at_open.end(),
              e.vars.g.begin() + kSettingWheelOpensList);
    // The mode element gets back the value it had before the copy, so the display mode only
    // changes through the setScreenMode call.
    setSettingValue(e.vars, kSettingScreenMode, mode);
    setScreenMode(e, c.settings_at_open[kSettingScreenMode]);
    // The music-switch value from before the revert decides whether the music restarts.
    applySoundSettings(e, music_off);
  }
  // This runs whether or not the screen reverted, so the script sees the values that were finally
  // kept.
  writeGameOptions(e);
  recomputeTypingSpeed(e);
  // An engine that never started has no save folder to write into.
  if (!e.save_dir.empty()) saveGame(e, 0);
}

void configFrame(Engine& e) {
  ConfigScreenState& c = e.config_screen;
  // Checks for a finished atlas without waiting, and does so even while input is blocked.
  adoptRebuiltAtlas(e);
  if (c.input_block > 0) {
    --c.input_block;
    return;
  }
  if (c.chooser.open) return chooserTrack(e);
  // On the frame of a press, drag is off, so the click's own slider change is not applied twice.
  trackPointer(e, c.press_frame != e.state.frame_count);
}

void configDefaults(Engine& e) {
  const std::int32_t music_off = settingValue(e.vars, kSettingMusicOff);
  for (int index : {kSettingNoReadTint, kSettingSwitch55, kSettingWheelOpensList, kSettingSwitch57,
                    kSettingTextSpeedSwitch, kSettingTransitionsOff, kSettingVoicesContinue,
                    kSettingLowMemory, kSettingSkipMode, kSettingRightClick, kSettingSwitch68}) {
    // These settings all go back to 0. Screen mode, bold and font size are not in the list and
    // keep their values.
    setSettingValue(e.vars, index, 0);
  }
  setSettingValue(e.vars, kSettingTextSpeed, 200);
  setSettingValue(e.vars, kSettingWindowOpacity, e.config.g67_default);
  setSettingValue(e.vars, kSettingAutoSpeed, 127);
  for (int k = 0; k < 16; ++k) setSettingValue(e.vars, kSettingVoiceMuted + k, 0);
  for (int k = 0; k < 4; ++k) setSettingValue(e.vars, kSettingGameOptions + k, 0);
  for (int k = 0; k < 5; ++k) {
    setSettingValue(e.vars, kSettingMasterVolume + k,
                    e.config.default_volumes[static_cast<std::size_t>(k)]);
  }
  for (int k = 0; k < 4; ++k) setSettingValue(e.vars, kSettingMusicOff + k, 0);
  // The music restarts only when defaults changed its switch.
  applySoundSettings(e, music_off);
}

void rebuildGlyphCacheLater(Engine& e) {
  ConfigScreenState& c = e.config_screen;
  // One rebuild at a time: a second choice waits for the first.
  adoptRebuiltAtlas(e, true);
  FontChoice font;
  font.name = e.font_name;
  font.size = e.font_size;
  font.bold = settingValue(e.vars, kSettingBoldFont) != 0;
  font.dpi = e.platform.dotsPerInchX();
  AtlasBuildOptions options;
  options.cache_dir = defaultAtlasCacheDir();
  // Name, size, bold, dpi, options and cell are captured by value, so the background task never
  // touches the Engine.
  const int cell = e.glyph_cell;
  c.pending_atlas = std::async(std::launch::async, [font, options, cell] {
    std::optional<GlyphAtlas> atlas(std::in_place);
    // A true result from renderGlyphCache empties the optional. adoptRebuiltAtlas reports that as
    // no font.
    if (renderGlyphCache(*atlas, cell, font, options)) atlas.reset();
    return atlas;
  });
}

bool adoptRebuiltAtlas(Engine& e, bool wait) {
  std::future<std::optional<GlyphAtlas>>& pending = e.config_screen.pending_atlas;
  if (!pending.valid()) return false;
  // Without wait, this only polls, so a build that is still running costs the frame nothing.
  if (!wait && pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    return false;
  }
  // get() leaves the future invalid, so later calls return false until the next rebuild starts.
  std::optional<GlyphAtlas> atlas = pending.get();
  if (!atlas) {
    // The atlas in use is left untouched.
    e.reports.push_back("no font for the message text: the font in use stays");
    return false;
  }
  e.text.atlas = std::move(*atlas);
  return true;
}

// Leaving through close reverts the changes, while closing through the controls keeps them.
const ScreenOps kConfigScreen{
    .name = "configuration",
    .holds_story = true,
    .frame = configFrame,
    .track = configTrack,
    .click = configClick,
    .wheel = configWheel,
    .draw = drawConfigScreen,
    .close = closeReverting,
};

}  // namespace velm
