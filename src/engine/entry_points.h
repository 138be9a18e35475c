// The operations of other subsystems that the frame loop, start-up and input
// routing call. Each belongs to its module; until a module is built, its
// operation here does nothing (see pending_entry_points.cpp) and moves into
// its module's own source when that module arrives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/script_archive.h"

namespace velm {

struct Engine;

// Input.
bool frameInput(Engine& e);
// Sound.
void soundFrame(Engine& e);
bool voicePlaying(Engine& e);
// Message window and text.
void windowButtonsRefresh(Engine& e);
void pageBreak(Engine& e);
void textFrame(Engine& e);
// Interpreter: 0 = go on, 1 = wait.
int interpreterStep(Engine& e);
// System variables of the S bank; an index outside the bank reads 0.
int systemVariable(Engine& e, int index);
void setSystemVariable(Engine& e, int index, int value);
// Finds a compiled script by name (upper case) in the script archives.
// True = not found.
bool fetchCompiledScript(Engine& e, const std::string& name, int slot, CompiledScript& out,
                         std::int32_t& read_base);
// Called after the variables are reset: values derived from the settings.
void variablesResetHook(Engine& e);
// Text: the player-set names in place of their marks.
std::string substituteNames(Engine& e, const std::string& text);
void setSpeakerName(Engine& e, const std::string& name, int state);
void loadTextWindowFrame(Engine& e, int variant);
// Layers.
void clearSprites(Engine& e, int transition);
void setBackground(Engine& e, const std::string& name, int transition);
void setSprites(Engine& e, int transition);
void setFace(Engine& e, const std::string& name, int time);
void setOverlay(Engine& e, const std::string& name, int transition);
void renderObjectPicture(Engine& e, int number, const std::string& name);
void releaseObjectDrawables(Engine& e);
// Transitions and masks: "" releases the mask picture.
void setMaskPicture(Engine& e, const std::string& name);
void makeMask(Engine& e, int value);
// Sound.
void playVoice(Engine& e, const std::string& name);
void playSE(Engine& e, const std::string& name);
void playLoopSE(Engine& e, const std::string& name);
void stopLoopSE(Engine& e);
void playMusic(Engine& e, int track);
void fadeOutMusic(Engine& e, int speed);
// Choices and click maps.
void showChoices(Engine& e);
void showClickMap(Engine& e, const std::string& map_name);
// Screens and hooks.
void refreshMenuItems(Engine& e, int mode);
void openView(Engine& e, int number);
void endRecollection(Engine& e);
void titleMapHook(Engine& e);
void debugScriptChanged(Engine& e);
// Start-up of the other modules.
void initSound(Engine& e);
bool openArchives(Engine& e);  // true = a first volume is missing
void initMessageWindow(Engine& e);
void renderGlyphCache(Engine& e);
// The installed fonts usable for Japanese text (CP932 names).
std::vector<std::string> installedFonts(Engine& e);
void initGallery(Engine& e);
// A background name as the script gave it, upper-cased: the gallery marks
// it seen when it is one of its pictures.
void markPictureSeen(Engine& e, const std::string& name);
void loadPicture(Engine& e, const std::string& name);
void restoreGraphics(Engine& e, bool full);
void initDebugWindow(Engine& e);
// Platform services: a movie or animation played to its end, a web address
// handed to the desktop's opener.
void playAnimation(Engine& e, const std::string& name);
void openWebAddress(Engine& e, const std::string& address);
// Composition.
void composeFrame(Engine& e);
// Service screens.
void backlogFrame(Engine& e);
void configFrame(Engine& e);
void closeBacklogList(Engine& e);
void closeBacklogReplay(Engine& e);
void closeConfigScreen(Engine& e, int revert);
void closeSaveScreen(Engine& e);
void overlay6Leave(Engine& e);
void titleLeave(Engine& e);
void closeView(Engine& e);
void closeChoices(Engine& e);
void closeClickMap(Engine& e);

// Settings of the G bank (player settings G52..G99).
int settingValue(Engine& e, int index);
// Interpreter: start a script by name (call = 0 drops the call stack).
void jumpToScript(Engine& e, const std::string& name, int call);
// True when the text line being shown was read before.
bool currentLineRead(Engine& e);

// Typing state of the message text: 0 done, 1 typing, 2 finish at next frame.
int typingState(Engine& e);
void setTypingState(Engine& e, int value);
void finishTyping(Engine& e);
// Message window: quick actions, buttons, hide/show requests.
void quickAction(Engine& e, int action);
bool clickButton(Engine& e);
void windowButtonRelease(Engine& e);
bool windowCloseRequestPending(Engine& e);
void requestWindowOpen(Engine& e);
void releaseEmergencyPicture(Engine& e);
// Sound.
void stopVoice(Engine& e);
void applyVolumes(Engine& e);
// Audio output: the device opened at start-up (nothing headless), the mixed
// audio of each frame, and the headless player's capture into a WAV file
// (finishAudioCapture: true = the file could not be written).
void openAudioOutput(Engine& e);
void audioFrame(Engine& e);
void startAudioCapture(Engine& e, const std::string& wav_path);
bool finishAudioCapture(Engine& e);
// Transitions: a click ends the running transition at once.
void endTransitionByClick(Engine& e);
// System panel, popup menu and menu bar.
void showPanel(Engine& e, const std::string& text, int kind);
bool popupClick(Engine& e, int buttons);
void panelClick(Engine& e);
void trackPanel(Engine& e);
void trackPopup(Engine& e);
// Display modes.
void setScreenMode(Engine& e, int mode);
// Service screens.
void openSaveScreen(Engine& e, int save);
void openConfigScreen(Engine& e);
void openBacklogList(Engine& e);
void openBacklogReplay(Engine& e);
void backlogListTrack(Engine& e);
void backlogListClick(Engine& e);
void backlogReplayClick(Engine& e);
void backlogListRelease(Engine& e);
void backlogListWheel(Engine& e);
void backlogReplayWheel(Engine& e);
void configTrack(Engine& e);
void configClick(Engine& e);
void saveScreenHover(Engine& e);
void saveScreenClick(Engine& e);
// A game module's click in overlay mode 6 / scene state 4: returns the click
// flags it leaves unconsumed (all of them in this engine).
int overlay6Click(Engine& e, int buttons);
// Story screens.
void choiceHover(Engine& e);
void choicePick(Engine& e);
void titleTrack(Engine& e);
int titleClick(Engine& e, int buttons);
void viewTrack(Engine& e);
void viewClick(Engine& e);
void viewWheel(Engine& e);

}  // namespace velm
