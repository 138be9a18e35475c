// The message window on the running engine: typing text into pages, waits,
// auto and skip modes, the name plate, the quick buttons, the hidden window and the emergency
// picture. The choices and click maps have their own header (text/choices.h).
//
// Drawing order inside one composed frame (positions relative to the
// picture's top-left corner; `target` is a view of the picture area):
//
//   story and choice views, scene stack step "message window":
//     WindowAlphas a = stepWindowFade(e);      once a frame, also advances fades
//     drawMessageWindowBack(e, target, a);     window picture (w), text (t)
//     ... the face layer, at opacity a.text ...
//     drawMessageWindowFront(e, target, a);    name plate and name, quick buttons
//     ... sceneHook ...
//     drawClickWaitIcon(e, target);            at 255; advances its animation
//     ... objects of plane 2 ...
//     drawChoices(e, target);                  choice view (scene_state 2) only
//   emergency picture (overlay_mode 7), instead of everything:
//     drawPanicPicture(e, target)
//
// Their rows of the screen table are in screens/story_screen.h; the quick
// actions the buttons ask for are run by engine/actions.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graphics/image.h"
#include "graphics/picture_drawing.h"
#include "platform/platform.h"
#include "text/text_state.h"

namespace velm {

struct Engine;

// Start-up: the window's layout, pictures and buttons.
void initMessageWindow(Engine& e);
// Renders the message font's glyph atlas (or loads it from the disk cache).
void renderGlyphCache(Engine& e);
// The installed fonts usable for Japanese text (CP932 names).
std::vector<std::string> installedFonts(Engine& e);
// Called after the variables are reset: values derived from the settings.
void variablesResetHook(Engine& e);
// The window picture of the script's frame variant.
void loadTextWindowFrame(Engine& e, int variant);

// Typing: once a frame; the player-set names in place of their marks.
void textFrame(Engine& e);
std::string substituteNames(Engine& e, const std::string& text);
// Typing state of the message text: 0 done, 1 typing, 2 finish at next frame.
int typingState(Engine& e);
void setTypingState(Engine& e, int value);
// Shows the text being typed whole at once.
void finishTyping(Engine& e);
// Ends the page: moves it into the backlog and clears the window.
void pageBreak(Engine& e);
void setSpeakerName(Engine& e, const std::string& name, int state);
// Takes the face away: the text starts at the left edge again and the rows
// have the full width (both from layout set A).
void removeFace(Engine& e);

// Quick buttons and hide/show requests.
void windowButtonsRefresh(Engine& e);
// Ends a page-end wait (with its page break) or another click wait, as the
// player's click or a wheel turn down does; false when the story was not
// waiting for a click.
bool endClickWait(Engine& e);
// True when a quick button took the click; its quick action is requested
// (EngineState::requested_action) for the engine to run.
bool clickButton(Engine& e);
void windowButtonRelease(Engine& e);
bool windowCloseRequestPending(Engine& e);
void requestWindowOpen(Engine& e);
void releaseEmergencyPicture(Engine& e);
// Reads the game's emergency picture and shows it over everything
// (overlay_mode 7); without a readable picture nothing changes.
void showEmergencyPicture(Engine& e);

// Selects the layout set (B when the configuration's window style is 1),
// applies the derive switch, makes the text and name images and replaces a
// missing or ill-sized window picture or name plate by a plate built from
// "win_parts".
void layoutWindow(Engine& e);
// Window style of the script (S990): the window picture becomes "sys_tw2"
// (non-zero) or "sys_tw" (0).
void setWindowStyle(Engine& e, int style);
// Typing speed from the settings (G58, or G61 with the speed switch).
void recomputeTypingSpeed(Engine& e);

// The window's alphas for this frame; advances the opening and closing fades
// (a finished fade sets S14 and ends its request). Call once a frame.
WindowAlphas stepWindowFade(Engine& e);
void drawMessageWindowBack(Engine& e, PixelView target, const WindowAlphas& alphas);
void drawMessageWindowFront(Engine& e, PixelView target, const WindowAlphas& alphas);
// Draws the click-wait icon while the story waits for a click and advances
// its animation. Call once a frame.
void drawClickWaitIcon(Engine& e, PixelView target);
// The two halves of drawClickWaitIcon: the animation step (once a frame)
// and the drawing of the current cell (no state changes).
void stepClickWaitIcon(Engine& e);
void drawClickWaitCell(Engine& e, PixelView target);
// Where drawClickWaitCell draws (picture coordinates); empty (zero size)
// while the icon is not shown.
PictureRect clickWaitCellArea(const Engine& e);

void drawPanicPicture(Engine& e, PixelView target);

// The quick buttons the player can click now, in button order, as picture
// rectangles; none while the window is hidden or closed.
std::vector<PictureRect> windowButtonAreas(const Engine& e);
// The window as a save preview shows it: its picture and text when it is
// open, and the speaker's name, composited with their alpha. No face, no
// buttons, no click-wait icon.
void snapshotMessageWindow(Engine& e, PixelView dst);

// The face layer tells the window about the face: its width indents the text
// and narrows the rows (from layout set A). A width of 0 or less leaves the
// indent at 0 and the row width as it is.
void setFaceIndent(Engine& e, int face_width);

}  // namespace velm
