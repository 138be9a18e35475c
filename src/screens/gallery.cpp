/*
 * Loads the gallery's picture list once from the "_VIEW" script, then opens one view at a time
 * into the Engine's GalleryState, which every routine here shares. openView reads the view, works
 * out each entry's state from the seen bits of the persistent data or from script flags, and shows
 * a set with plates drawn over locked and partly seen entries. The screen-table row then follows
 * the pointer, draws hover highlights that fade out, and routes clicks to zooming through seen
 * pictures, playing music-room tracks, changing set, tab or page, or starting a recollection.
 * endRecollection restores the interpreter position saved by openView and opens the same view
 * again.
 */
#include "screens/gallery.h"

#include <algorithm>

#include "core/system_texts.h"
#include "core/system_variables.h"
#include "engine/engine.h"
#include "engine/startup.h"
#include "graphics/canvas.h"
#include "graphics/catalogue_pictures.h"
#include "graphics/layers.h"
#include "graphics/picture_drawing.h"
#include "graphics/pixels.h"
#include "graphics/transitions.h"
#include "platform/cp932.h"
#include "screens/display_modes.h"
#include "screens/system_panel.h"
#include "script/interpreter/interpreter.h"
#include "sound/engine_sound.h"
#include "text/text_renderer.h"

namespace velm {

namespace {

constexpr int kCaptionWidth = 700;
constexpr int kCaptionHeight = 40;
constexpr std::uint32_t kCaptionColour = 0x00FFFFFF;
// The number of bits in the persistent seen array; a picture whose index is this or higher has no
// bit.
constexpr int kSeenBitCount = static_cast<int>(sizeof(SaveDataState::seen_picture_bits) * 8);

// Gives -1 for a name outside the gallery or past the bit array, which bitSet reads as unseen and
// setBit ignores.
int bitOf(const GalleryState& g, const std::string& name) {
  const auto it = g.picture_bits.find(name);
  return it == g.picture_bits.end() || it->second >= kSeenBitCount ? -1 : it->second;
}

bool bitSet(const Engine& e, int bit) {
  if (bit < 0) return false;
  // Bit 13, for example, is byte 1 (13 >> 3) at bit position 5 (13 & 7).
  return ((e.save.seen_picture_bits[static_cast<std::size_t>(bit >> 3)] >> (bit & 7)) & 1) != 0;
}

void setBit(Engine& e, int bit) {
  if (bit < 0) return;
  e.save.seen_picture_bits[static_cast<std::size_t>(bit >> 3)] |=
      static_cast<std::uint8_t>(1u << (bit & 7));
}

// A failed load, or a picture that is not well-formed 32-bit BGRA, gives none, so callers skip
// drawing it.
std::optional<Image> loadViewPicture(Engine& e, const std::string& name) {
  if (name.empty()) return std::nullopt;
  std::optional<Image> image = catalogueLoader(e)(name);
  if (image && (image->format != PixelFormat::kBgra32 || !wellFormed(*image))) return std::nullopt;
  return image;
}

int setCount(const GalleryState& g) { return static_cast<int>(g.view.sets.size()); }

const ViewEntry& entryOf(const GalleryState& g, int set, int entry) {
  // Entries are numbered from 1, so entry 1 is index 0 of the set.
  return g.view.sets[static_cast<std::size_t>(set)].entries[static_cast<std::size_t>(entry - 1)];
}

// Entry states and the totals of the percentage. In a picture view without
// "PLATE2", one seen picture opens its whole entry and marks all of its
// pictures seen.
void computeStates(Engine& e) {
  GalleryState& g = e.gallery;
  const ViewDefinition& d = g.view;
  g.total = 0;
  g.seen_total = 0;
  // Everything starts absent, so undefined entries and sets past set_count stay absent.
  for (auto& states : g.states) states.fill(kEntryAbsent);
  for (int m = 0; m < d.set_count; ++m) {
    EntryStates& states = g.states[static_cast<std::size_t>(m)];
    for (int i = 1; i <= kViewEntries; ++i) {
      const ViewEntry& entry = entryOf(g, m, i);
      int& state = states[static_cast<std::size_t>(i - 1)];
      if (!entry.defined) continue;
      switch (d.type) {
        case kViewPictures: {
          const int k = static_cast<int>(entry.names.size());
          if (k == 0) break;
          int seen = 0;
          for (const std::string& name : entry.names) seen += bitSet(e, bitOf(g, name)) ? 1 : 0;
          // Example: with 3 names and 1 seen, unlockAll sets all 3 bits and the entry counts 3 of
          // 3, open; otherwise it counts 1 of 3, partly.
          if (d.unlockAll() && seen > 0) {
            for (const std::string& name : entry.names) setBit(e, bitOf(g, name));
            seen = k;
          }
          state = seen == 0 ? kEntryLocked : seen == k ? kEntryOpen : kEntryPartly;
          g.total += k;
          g.seen_total += seen;
          break;
        }
        case kViewScenes: {
          // A negative flag keeps the scene locked; otherwise the scene opens once that bit of the
          // E bank is set.
          const bool open = entry.flag >= 0 && flagBit(e.vars.e, entry.flag);
          state = open ? kEntryOpen : kEntryLocked;
          g.total += 1;
          g.seen_total += open ? 1 : 0;
          break;
        }
        case kViewDisplay:
          state = kEntryPartly;
          break;
        default:
          break;
      }
    }
  }
  // In the music room every entry of set 0 counts as partly, whatever the loop set.
  if (d.type == kViewMusicRoom) g.states[0].fill(kEntryPartly);
}

void drawCaption(Engine& e, int code) {
  GalleryState& g = e.gallery;
  if (!g.caption) return;
  // The image is cleared before the range check, so a pointer off every entry leaves an empty
  // caption.
  std::fill(g.caption->pixels.begin(), g.caption->pixels.end(), std::uint8_t{0});
  if (code < 1 || code > kViewEntries) return;
  const std::string& text = entryOf(g, g.current_set, code).caption;
  TextImageView view{g.caption->pixels.data(), g.caption->width, g.caption->height,
                     static_cast<std::ptrdiff_t>(g.caption->width) * 4};
  drawString(e.text.atlas, text, view, 0, 0, kCaptionColour, e.font_size);
}

void viewTrack(Engine& e) {
  GalleryState& g = e.gallery;
  if (g.view.sets.empty()) return;
  const int code = viewCodeAt(g.view, g.states[static_cast<std::size_t>(g.current_set)],
                              e.state.mouse_x, e.state.mouse_y);
  // Nothing is redrawn unless the code under the pointer changes.
  if (code == g.hover) return;
  g.hover = code;
  if (g.view.type == kViewScenes) drawCaption(e, code);
}

// Shows set m: its pictures with the plates of locked and partly seen
// entries drawn on them.
void showSet(Engine& e, int m) {
  GalleryState& g = e.gallery;
  const ViewDefinition& d = g.view;
  g.current_set = m;
  // Remembers the set, so reopening this view number shows it again.
  if (g.number >= 0 && g.number < kViewNumbers) g.last_set[static_cast<std::size_t>(g.number)] = m;
  g.fade.fill(0);
  const ViewSet& set = d.sets[static_cast<std::size_t>(m)];
  g.base = loadViewPicture(e, set.base);
  g.lit = loadViewPicture(e, set.lit);
  if (d.type != kViewMusicRoom) {
    const std::optional<Image> plate = loadViewPicture(e, d.plate);
    const std::optional<Image> plate2 = loadViewPicture(e, d.plate2);
    const EntryStates& states = g.states[static_cast<std::size_t>(m)];
    for (std::size_t i = 0; i < states.size(); ++i) {
      const int x = d.entry_x[i];
      const int y = d.entry_y[i];
      // A negative x marks a position with no entry.
      if (x < 0) continue;
      // Locked entries get the plate on the base picture only; partly seen entries get plate2 on
      // both pictures, so the hover highlight still shows it.
      if (states[i] == kEntryLocked && plate && g.base) {
        alphaComposite(viewOf(*g.base), x, y, viewOf(*plate));
      } else if (states[i] == kEntryPartly && plate2) {
        if (g.base) alphaComposite(viewOf(*g.base), x, y, viewOf(*plate2));
        if (g.lit) alphaComposite(viewOf(*g.lit), x, y, viewOf(*plate2));
      }
    }
  }
  // Clearing the hover makes viewTrack see a change and draw the caption for the new set.
  g.hover = -1;
  viewTrack(e);
}

void releaseZoom(Engine& e) {
  GalleryState& g = e.gallery;
  if (g.zoom_drawable != -1) releaseDrawable(e.graphics.canvas, g.zoom_drawable);
  g.zoom_drawable = -1;
  g.zoom_step = 0;
}

// The next seen picture of the zoomed entry, from the position shared by
// all entries: names not seen are passed over, and after running past the
// end of the list twice the search gives up.
void nextPicture(Engine& e) {
  GalleryState& g = e.gallery;
  const std::vector<std::string>& names = entryOf(g, g.current_set, g.zoom_entry).names;
  const int n = static_cast<int>(names.size());
  // zoom_position is shared by all entries, so it may start past this entry's list. With 3 names,
  // starting at 2 with name 2 unseen, the position wraps to 0 (first return) and the search goes
  // on; a second wrap ends it.
  int returns = 0;
  while (n > 0) {
    if (g.zoom_position >= n || g.zoom_position < 0) {
      g.zoom_position = 0;
      if (++returns == 2) return;
    }
    const std::string& name = names[static_cast<std::size_t>(g.zoom_position++)];
    if (!bitSet(e, bitOf(g, name))) continue;
    Graphics& gr = e.graphics;
    const int image = renderPictureByName(gr.store, gr.canvas, pictureContext(e), ruleLists(e),
                                          name, e.state.screen_width, e.state.screen_height);
    if (image == -1) return;
    const int drawable = makeDrawable(gr.canvas, image);
    // The rendered image is released once the drawable is made, whether or not that succeeded.
    releaseImage(gr.canvas.images, image);
    if (drawable == -1) return;
    // The old picture is released only after the new one exists, so a failed render keeps it on
    // screen.
    if (g.zoom_drawable != -1) releaseDrawable(gr.canvas, g.zoom_drawable);
    g.zoom_drawable = drawable;
    return;
  }
}

void startRecollection(Engine& e, int entry) {
  GalleryState& g = e.gallery;
  const std::string label = entryOf(g, g.current_set, entry).label;
  closeView(e);
  setSystemVariable(e.vars, kPlayMode, kPlayRecollection);
  setSystemVariable(e.vars, kSaveControl, 1);  // no saving in a recollection
  // The block depth at this point is what endRecollection restores.
  g.recollection_block_depth = e.interp.block_depth;
  jumpToScript(e, label, 1);
  setBackground(e, "S000", 2);
  buildWindowMenu(e, settingValue(e.vars, kSettingScreenMode) == kScreenWindowed);
  refreshMenuItems(e, 0);
}

Routed viewClick(Engine& e, int& buttons) {
  GalleryState& g = e.gallery;
  const ViewDefinition& d = g.view;
  const bool left = (buttons & kButtonLeft) != 0;
  const bool right = (buttons & kButtonRight) != 0;
  // While zoomed, a right click ends the zoom, a left click shows the next seen picture, and
  // nothing else happens.
  if (g.zoom_step > 0) {
    if (right) {
      releaseZoom(e);
    } else if (left) {
      nextPicture(e);
    }
    return Routed::kTaken;
  }
  if (right) {
    closeView(e);
    return Routed::kTaken;
  }
  if (!left) return Routed::kTaken;
  // Tracks first, so the code acted on is the one under the pointer at the click.
  viewTrack(e);
  const int code = g.hover;
  const int count = setCount(g);
  if (code >= 1 && code <= kViewEntries) {
    if (d.type == kViewPictures) {
      g.zoom_entry = code;
      g.zoom_step = 1;
      nextPicture(e);
    } else if (d.type == kViewScenes) {
      startRecollection(e, code);
    } else if (d.type == kViewMusicRoom) {
      playMusic(e, code);
      g.track = code;
    }
  } else if (code >= kViewCodeTab && code < kViewCodeTab + kViewTabs) {
    closeView(e);
    openView(e, code - kViewCodeTab);
  } else if (code >= kViewCodePage && code < kViewCodePage + 10) {
    if (code - kViewCodePage < count) showSet(e, code - kViewCodePage);
  } else if (d.type == kViewMusicRoom) {
    // "Next" replays the chosen track from its start by stopping then playing it again. "Prev"
    // stops the music. "Exit" stops it and closes the view.
    if (code == kViewCodeNext && g.track != 0) {
      playMusic(e, 0);
      playMusic(e, g.track);
    } else if (code == kViewCodePrev) {
      playMusic(e, 0);
    } else if (code == kViewCodeExit) {
      playMusic(e, 0);
      closeView(e);
    }
  } else if (code == kViewCodeNext) {
    // Sets wrap round: with 4 sets, next from set 3 shows set 0, and prev from set 0 shows set 3.
    showSet(e, (g.current_set + 1) % count);
  } else if (code == kViewCodePrev) {
    showSet(e, (g.current_set + count - 1) % count);
  } else if (code == kViewCodeExit) {
    closeView(e);
  }
  return Routed::kTaken;
}

// The gallery handles the wheel itself and reports it as not used.
Routed viewWheel(Engine&) { return Routed::kRefused; }

// Unknown codes and absent entries give an empty rectangle, which drawLitPart skips.
ViewRect codeRect(const ViewDefinition& d, int code) {
  if (code >= 1 && code <= kViewEntries) {
    const auto i = static_cast<std::size_t>(code - 1);
    if (d.entry_x[i] < 0) return {};
    return {d.entry_x[i], d.entry_y[i], d.entry_x[i] + d.thumb_w, d.entry_y[i] + d.thumb_h};
  }
  if (code >= kViewCodeNext && code <= kViewCodeExit)
    return d.commands[static_cast<std::size_t>(code - kViewCodeNext)];
  if (code >= kViewCodeTab && code < kViewCodeTab + kViewTabs)
    return d.tabs[static_cast<std::size_t>(code - kViewCodeTab)];
  if (code >= kViewCodePage && code < kViewCodePage + kViewPages)
    return d.pages[static_cast<std::size_t>(code - kViewCodePage)];
  return {};
}

void drawLitPart(PixelView target, const std::optional<Image>& lit, const ViewRect& r, int alpha) {
  if (!lit || !r.present()) return;
  // Copies the same rectangle from the lit picture onto the target, at an opacity no higher than
  // 255.
  drawPicturePart(target, r.x1, r.y1, *lit, r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1,
                  std::min(alpha, 255), true);
}

void drawView(Engine& e, PixelView target) {
  GalleryState& g = e.gallery;
  const ViewDefinition& d = g.view;
  Canvas& canvas = e.graphics.canvas;
  ++g.frames;
  setBlendOpacity(canvas, 255);
  if (g.base) drawPicture(target, 0, 0, *g.base, 255, false);
  // The digits picture stacks ten glyphs vertically, each a tenth of its height. Among the first
  // three characters of the percentage, any that are not digits leave their cell empty.
  if (d.type == kViewPictures && g.digits && g.digits->height >= 10) {
    const std::string text = percentText(g.seen_total, g.total);
    const int dw = g.digits->width;
    const int dh = g.digits->height / 10;
    for (int i = 0; i < 3; ++i) {
      const char c = text[static_cast<std::size_t>(i)];
      if (c < '0' || c > '9') continue;
      drawPicturePart(target, d.percent_x + i * dw, d.percent_y, *g.digits, 0, (c - '0') * dh, dw,
                      dh, 255, true);
    }
  }
  if (d.type == kViewScenes && g.caption) {
    drawPicture(target, d.caption_x, d.caption_y, *g.caption, 255, true);
  }
  // The zoom grows one step a frame up to kZoomSteps. Highlights are not drawn while zoomed.
  if (g.zoom_step > 0) {
    const auto i = static_cast<std::size_t>(g.zoom_entry - 1);
    const ViewRect r = zoomRect(d.entry_x[i], d.entry_y[i], d.thumb_w, d.thumb_h,
                                e.state.screen_width, e.state.screen_height, g.zoom_step);
    if (g.zoom_drawable != -1)
      drawImageStretched(canvas, target, r.x1, r.y1, r.x2, r.y2, g.zoom_drawable, false);
    if (g.zoom_step < kZoomSteps) ++g.zoom_step;
    return;
  }
  // The hovered code is drawn fully lit with its fade set to 16. After the pointer leaves, it is
  // drawn at 16 * fade (256, capped to 255, then 240 … 16) for 16 frames.
  for (int code = 1; code < kViewCodeCount; ++code) {
    int& fade = g.fade[static_cast<std::size_t>(code)];
    if (code == g.hover) {
      drawLitPart(target, g.lit, codeRect(d, code), 255);
      fade = 16;
    } else if (fade > 0) {
      drawLitPart(target, g.lit, codeRect(d, code), 16 * fade);
      --fade;
    }
  }
  if (d.type == kViewMusicRoom && g.track >= 1 && g.track <= kViewEntries) {
    // A triangle wave over 128 frames: a rises 0..63 and falls back, so the playing track pulses
    // up to opacity 252.
    int a = g.frames % 128;
    if (a >= 64) a = 127 - a;
    drawLitPart(target, g.lit, codeRect(d, g.track), 4 * a);
  }
}

void rebuildView(Engine& e) {
  // The zoomed picture is a drawable of the canvas: a display change may
  // have dropped it, so the shown picture is looked up again.
  GalleryState& g = e.gallery;
  if (g.zoom_step > 0 && findImage(e.graphics.canvas.drawables, g.zoom_drawable) == nullptr) {
    g.zoom_drawable = -1;
    // nextPicture advanced the position past the picture shown, so stepping back one finds that
    // picture again.
    if (g.zoom_position > 0) --g.zoom_position;
    nextPicture(e);
  }
}

}  // namespace

void initGallery(Engine& e) {
  GalleryState& g = e.gallery;
  g.pictures.clear();
  g.picture_bits.clear();
  // A true result means the script could not be loaded; the lists stay empty, so every name is
  // outside the gallery.
  if (loadScript(e, "_VIEW", 1)) return;  // a game without a gallery
  g.pictures = readGalleryPictures(e.interp.slots[1].strings);
  g.picture_bits = pictureBitIndex(g.pictures);
}

void markPictureSeen(Engine& e, const std::string& name) {
  setBit(e, bitOf(e.gallery, upperAscii(name)));
}

bool pictureSeen(const Engine& e, const std::string& name) {
  return bitSet(e, bitOf(e.gallery, upperAscii(name)));
}

void openView(Engine& e, int number) {
  GalleryState& g = e.gallery;
  const InterpreterSlot& story = e.interp.slots[0];
  // The story's position is saved before "_view" is loaded into slot 1, for endRecollection to
  // return to.
  g.return_script = story.current_script;
  g.return_pc = story.resume_pc;
  g.return_call_depth = e.interp.call_depth;
  g.return_block_depth = e.interp.block_depth;
  if (loadScript(e, "_view", 1)) return;
  startTransition(e, 2);
  g.number = number;
  g.view = readViewDefinition(e.interp.slots[1].strings, number);
  if (!g.view.found) return;
  computeStates(e);
  // A view number out of range, or a remembered set this view does not have, falls back to set 0.
  int set = number >= 0 && number < kViewNumbers ? g.last_set[static_cast<std::size_t>(number)] : 0;
  if (set < 0 || set >= setCount(g)) set = 0;
  // The music room starts no music of its own; its tracks start on a click.
  if (g.view.type != kViewMusicRoom) playMusic(e, g.view.music);
  releaseZoom(e);
  g.zoom_position = 0;
  g.track = 0;
  g.digits = g.view.type == kViewPictures ? loadViewPicture(e, g.view.digits) : std::nullopt;
  g.caption = g.view.type == kViewScenes ? makeImage(kCaptionWidth, kCaptionHeight) : std::nullopt;
  e.state.scene_state = kSceneGallery;
  showSet(e, set);
}

void closeView(Engine& e) {
  GalleryState& g = e.gallery;
  e.platform.removeMenuItem(kMenuEndRecollection);
  releaseZoom(e);
  g.base.reset();
  g.lit.reset();
  g.digits.reset();
  g.caption.reset();
  // Resets the hover so the next opening starts with no highlight.
  g.hover = kViewCodeNone;
  // Only the gallery gives way here: a choice still open in a recollection
  // is closed by its own row.
  if (e.state.scene_state == kSceneGallery) e.state.scene_state = kSceneStory;
  setSystemVariable(e.vars, kPlayMode, kPlayNone);
}

void endRecollection(Engine& e) {
  GalleryState& g = e.gallery;
  EngineState& s = e.state;
  e.platform.removeMenuItem(kMenuEndRecollection);
  setBackground(e, "S000", -1);
  clearSprites(e, -1);
  s.skip_mode = 0;
  s.skip_requested = 0;
  // Back to the script that opened the view, after its VIEWER command.
  Interpreter& in = e.interp;
  // When the opening script cannot be loaded again, the scene stops instead of returning to the
  // view.
  if (loadScript(e, g.return_script, 0)) {
    s.scene_state = kSceneStopped;
    return;
  }
  in.call_depth = g.return_call_depth;
  // The block depth comes from the start of the recollection, while the call depth comes from when
  // the view opened.
  in.block_depth = g.recollection_block_depth;
  setSystemVariable(e.vars, kCallDepth, in.call_depth);
  setSystemVariable(e.vars, kBlockDepth, in.block_depth);
  in.slots[0].resume_pc = g.return_pc;
  setSystemVariable(e.vars, kPlayMode, kPlayNone);
  // Reopens the view that started the recollection; its remembered set brings back the same page.
  openView(e, g.number);
  s.wait_kind = kWaitNone;
}

const ScreenOps kGalleryScreen{
    .name = "gallery",
    .track = viewTrack,
    .click = viewClick,
    .wheel = viewWheel,
    .draw = drawView,
    .rebuild = rebuildView,
    .close = closeView,
};

}  // namespace velm
