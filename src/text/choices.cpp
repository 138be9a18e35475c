// Choices and click maps: the plates of a SELECT stacked above the message
// window, the lit areas of a CLICKMAP, tracking the pointer over them and
// handing the picked option back to the interpreter.
#include "text/choices.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/state_names.h"
#include "core/system_variables.h"
#include "engine/engine.h"
#include "graphics/catalogue_pictures.h"
#include "graphics/graphics.h"
#include "graphics/pixels.h"
#include "graphics/transitions.h"
#include "platform/cp932.h"
#include "script/interpreter/interpreter.h"
#include "script/interpreter/line_fields.h"
#include "text/message_window.h"

namespace velm {

namespace {

constexpr std::uint32_t kChoiceColour = 0xC0C0C0;
constexpr std::uint32_t kChoiceLitColour = 0xFFFF00;
constexpr int kPlateGap = 20;
// Opacity is fade * 16 capped at 255, so a counter of 16 draws a lit area fully, and the area
// fades out over 16 draws once the pointer leaves.
constexpr int kFadeLevels = 16;

// "#RULE_MAP_OLD": the map script's marker of the area format.
constexpr const char* kMapFormatMarker = "#RULE_MAP_OLD";

TextImageView textView(Image& image) {
  PixelView v = viewOf(image);
  return TextImageView{v.data, v.width, v.height, v.stride};
}

// A missing name, a failed load or an image without a picture all give an empty Image.
Image archivePicture(Engine& e, const std::string& name) {
  if (name.empty()) return Image{};
  std::optional<Image> image = catalogueLoader(e)(name);
  if (!image || !hasPicture(*image)) return Image{};
  return std::move(*image);
}

// The block depth is clamped to 0..kBlockLevels before it indexes the per-depth choice arrays.
int menuDepth(const Engine& e) { return std::clamp(e.interp.block_depth, 0, kBlockLevels); }

void releaseChoiceImages(ChoiceState& c) {
  for (auto& image : c.text_image) image = Image{};
  for (auto& image : c.text_image_lit) image = Image{};
}

// Reads one area line "*x1,y1,x2,y2[,sx,sy]" (after the star).
void readArea(ChoiceState& c, int k, const std::string& line) {
  // The star is dropped. Without fields 4 and 5 the source point in the lit picture is the area's
  // own corner: "*10,20,110,60" reads from (10,20) of map_lit.
  std::string_view fields = std::string_view(line).substr(1);
  const auto k_index = static_cast<std::size_t>(k);
  c.x1[k_index] = lineNumberParam(fields, 0);
  c.y1[k_index] = lineNumberParam(fields, 1);
  c.x2[k_index] = lineNumberParam(fields, 2);
  c.y2[k_index] = lineNumberParam(fields, 3);
  std::string sx = lineParam(fields, 4);
  std::string sy = lineParam(fields, 5);
  c.sx[k_index] = sx.empty() ? c.x1[k_index] : parseNumber(sx);
  c.sy[k_index] = sy.empty() ? c.y1[k_index] : parseNumber(sy);
  c.fade[k_index] = 0;
}

}  // namespace

void prepareChoices(Engine& e) {
  ChoiceState& c = e.text.choices;
  const int d = menuDepth(e);
  c.count = std::clamp(e.interp.choice_count[static_cast<std::size_t>(d)], 0, kChoiceLimit);
  c.choice_hover = 0;
  // Plates left from a menu that was on screen when a save was loaded still
  // carry that menu's texts: every plate is drawn anew for this menu.
  releaseChoiceImages(c);
  if (e.interp.name_state == 0) e.interp.shown_name.clear();
}

void showChoices(Engine& e) {
  prepareChoices(e);
  presentChoices(e);
}

void presentChoices(Engine& e) {
  ChoiceState& c = e.text.choices;
  const int d = menuDepth(e);
  // The screen as it was is captured and the plates fade in over it.
  startTransition(e, 2);

  const Image& plate = e.text.window.choice_plate;
  const int w = plate.width;
  const int h = plate.height;
  const int cw = e.glyph_cell;
  const int text_y = e.config.choice_text_offset;
  for (int k = 0; k < c.count; ++k) {
    const auto ki = static_cast<std::size_t>(k);
    const std::string& text = e.interp.choice_text[static_cast<std::size_t>(d)][ki];
    // A plate's text images are drawn only when absent, which is why prepareChoices releases them
    // first; if makeImage fails the image stays empty.
    if (!hasPicture(c.text_image[ki])) {
      if (auto image = makeImage(w, h)) c.text_image[ki] = std::move(*image);
      drawStringCentred(e.text.atlas, text, textView(c.text_image[ki]), text_y, kChoiceColour, cw);
    }
    if (!hasPicture(c.text_image_lit[ki])) {
      if (auto image = makeImage(w, h)) c.text_image_lit[ki] = std::move(*image);
      drawStringCentred(e.text.atlas, text, textView(c.text_image_lit[ki]), text_y,
                        kChoiceLitColour, cw);
    }
    // Centred on the middle of the area above the window of layout set A.
    c.x1[ki] = (e.state.screen_width - w) / 2;
    c.x2[ki] = c.x1[ki] + w;
    // Plates step by h + kPlateGap around half the window's top. With windowY 400, h 40 and three
    // plates, the step is 60 and the offset 60*3/2 = 90, so y1 is 110, 170 and 230.
    c.y1[ki] =
        e.text.window.set_a.windowY / 2 + (h + kPlateGap) * k - (h + kPlateGap) * c.count / 2;
    c.y2[ki] = c.y1[ki] + h;
  }
  // choiceAreas reports plates only in this scene or the click-map scene.
  e.state.scene_state = kSceneChoice;
}

void drawChoices(Engine& e, PixelView target) {
  ChoiceState& c = e.text.choices;
  const MessageWindow& w = e.text.window;
  for (int k = 0; k < c.count; ++k) {
    const auto ki = static_cast<std::size_t>(k);
    const bool lit = c.choice_hover == k + 1;
    // Without a lit plate picture, the normal plate is drawn under the lit text.
    const Image& plate =
        lit && hasPicture(w.choice_plate_lit) ? w.choice_plate_lit : w.choice_plate;
    drawPicture(target, c.x1[ki], c.y1[ki], plate, 255, true);
    drawPicture(target, c.x1[ki], c.y1[ki], lit ? c.text_image_lit[ki] : c.text_image[ki], 255,
                true);
  }
}

void choiceHover(Engine& e) {
  ChoiceState& c = e.text.choices;
  const int mx = e.state.mouse_x;
  const int my = e.state.mouse_y;
  c.choice_hover = 0;
  // Rectangles are half-open, and where areas overlap the first one in order that holds the
  // pointer wins.
  for (int k = 0; k < c.count; ++k) {
    const auto ki = static_cast<std::size_t>(k);
    if (c.x1[ki] <= mx && mx < c.x2[ki] && c.y1[ki] <= my && my < c.y2[ki]) {
      c.choice_hover = k + 1;
      return;
    }
  }
}

std::vector<PictureRect> choiceAreas(const Engine& e) {
  std::vector<PictureRect> areas;
  const ChoiceState& c = e.text.choices;
  if (e.state.scene_state != kSceneChoice && e.state.scene_state != kSceneClickMap) return areas;
  for (int k = 0; k < c.count; ++k) {
    const auto ki = static_cast<std::size_t>(k);
    // Click-map areas can be written inverted or empty; those are left out rather than reported
    // with a negative size.
    if (c.x2[ki] <= c.x1[ki] || c.y2[ki] <= c.y1[ki]) continue;
    areas.push_back(PictureRect{c.x1[ki], c.y1[ki], c.x2[ki] - c.x1[ki], c.y2[ki] - c.y1[ki]});
  }
  return areas;
}

void choicePick(Engine& e) {
  ChoiceState& c = e.text.choices;
  if (c.choice_hover <= 0) return;
  const int k = c.choice_hover - 1;
  const int d = menuDepth(e);
  // An area beyond the offered options (a map with more areas than enabled
  // options) picks nothing.
  if (k >= c.count || k >= e.interp.choice_count[static_cast<std::size_t>(d)]) return;
  // Slot 0 resumes at the target stored for this index at the current depth.
  e.interp.slots[0].resume_pc =
      e.interp.choice_target[static_cast<std::size_t>(d)][static_cast<std::size_t>(k)];
  // The scene decides which display is closed; either way play returns to the story.
  if (e.state.scene_state == kSceneClickMap) {
    closeClickMap(e);
  } else {
    closeChoices(e);
  }
  e.state.scene_state = kSceneStory;
}

void closeChoices(Engine& e) {
  ChoiceState& c = e.text.choices;
  releaseChoiceImages(c);
  c.count = 0;
  c.choice_hover = 0;
  pageBreak(e);
}

void showClickMap(Engine& e, const std::string& map_name) {
  ChoiceState& c = e.text.choices;
  CompiledScript map;
  std::int32_t read_base = 0;
  // When fetchCompiledScript returns true, the call ends with nothing changed.
  if (fetchCompiledScript(e, "_MAP", 1, map, read_base)) return;
  const auto& lines = map.strings;
  // Areas are taken only when the script's first line is the marker; without it, lines are still
  // counted as options but the map gets no areas.
  const bool marked = !lines.empty() && lines[0] == kMapFormatMarker;
  // A section starts at a line that is exactly ':' followed by the upper-cased map name.
  const std::string section = ":" + upperAscii(map_name);
  auto at = std::find(lines.begin(), lines.end(), section);
  if (at == lines.end()) {
    reportScriptLine(e, "click map '" + map_name + "' not found");
    c.choice_hover = 0;
    return;
  }
  c.count = 0;
  c.choice_hover = 0;
  c.fade.fill(0);
  std::string base_name;
  std::string lit_name;
  int option = 0;
  // The section runs to the next line starting with ':'. Every line in it except GRA: lines, empty
  // ones included, takes the next option index.
  for (++at; at != lines.end() && (at->empty() || (*at)[0] != ':'); ++at) {
    const std::string& line = *at;
    // A later GRA: line replaces the picture names of an earlier one.
    if (line.compare(0, 4, "GRA:") == 0) {
      std::string_view fields = std::string_view(line).substr(4);
      base_name = lineParam(fields, 0);
      lit_name = lineParam(fields, 1);
      continue;
    }
    const bool enabled =
        option < kMenuOptions && e.interp.option_enabled[static_cast<std::size_t>(option)] == 1;
    ++option;
    // A disabled option, an index from kMenuOptions on, or a line that is not an area uses up its
    // index but adds no area. Areas are therefore stored packed in c.count order.
    if (enabled && marked && !line.empty() && line[0] == '*' && c.count < kChoiceLimit) {
      readArea(c, c.count, line);
      ++c.count;
    }
  }
  c.map_base = archivePicture(e, base_name);
  c.map_lit = archivePicture(e, lit_name);
  e.state.scene_state = kSceneClickMap;
}

void drawClickMapBase(Engine& e, PixelView target) {
  drawPicture(target, 0, 0, e.text.choices.map_base, 255, false);
}

void drawClickMapAreas(Engine& e, PixelView target) {
  ChoiceState& c = e.text.choices;
  // Every area the pointer is not over loses one fade level per draw.
  c.fade_step = 1;
  for (int k = 0; k < c.count; ++k) {
    const auto ki = static_cast<std::size_t>(k);
    // Areas come from the map script as written: any numbers at all.
    const int w = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{c.x2[ki]} - c.x1[ki], 0,
                                                            std::numeric_limits<int>::max()));
    // Width and height are taken in 64 bits and clamped to 0..INT_MAX, so an inverted area draws
    // nothing and extreme coordinates cannot overflow.
    const int h = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{c.y2[ki]} - c.y1[ki], 0,
                                                            std::numeric_limits<int>::max()));
    int opacity = 0;
    // The hovered area is drawn fully and its counter is reset. After the pointer leaves, the next
    // draws use 255, 240, 224 … 16 and then stop.
    if (c.choice_hover == k + 1) {
      c.fade[ki] = kFadeLevels;
      opacity = 255;
    } else if (c.fade[ki] > 0) {
      opacity = std::min(c.fade[ki] * 16, 255);
      c.fade[ki] -= c.fade_step;
    }
    if (opacity > 0) {
      // The part of map_lit at (sx, sy), w by h, is laid over the screen at the area's corner.
      drawPicturePart(target, c.x1[ki], c.y1[ki], c.map_lit, c.sx[ki], c.sy[ki], w, h, opacity,
                      true);
    }
  }
}

void closeClickMap(Engine& e) {
  ChoiceState& c = e.text.choices;
  c.choice_hover = 0;
  c.fade.fill(0);
  c.count = 0;
  // The map stays on the screen as the background until the next
  // background change.
  if (hasPicture(c.map_base)) c.left_background = std::move(c.map_base);
  // Clearing after the move leaves an empty picture whatever the move left behind.
  c.map_base = Image{};
  c.map_lit = Image{};
}

void snapshotChoices(Engine& e, PixelView dst) {
  const ChoiceState& c = e.text.choices;
  const MessageWindow& w = e.text.window;
  // Snapshots draw every plate unlit, whatever the pointer is over.
  for (int k = 0; k < std::clamp(c.count, 0, kChoiceLimit); ++k) {
    const auto i = static_cast<std::size_t>(k);
    alphaComposite(dst, c.x1[i], c.y1[i], viewOf(w.choice_plate));
    alphaComposite(dst, c.x1[i], c.y1[i], viewOf(c.text_image[i]));
  }
}

void snapshotClickMapBase(Engine& e, PixelView dst) {
  alphaComposite(dst, 0, 0, viewOf(e.text.choices.map_base));
}

std::optional<Image> takeClickMapBackground(Engine& e) {
  // Moving out of the optional leaves it holding a moved-from Image, so reset() empties it and the
  // next call returns nullopt.
  std::optional<Image> image = std::move(e.text.choices.left_background);
  e.text.choices.left_background.reset();
  return image;
}

}  // namespace velm
