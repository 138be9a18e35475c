// Saving and loading games: the persistent data (read marks, seen pictures,
// the E flags and the player's settings) and the numbered slots with their
// previews, the quick-save ring (slots 81-90) and the auto-save ring (slots
// 91-100). The byte formats live in savedata/; this module copies the
// engine's state into those records and back and rebuilds the display.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "savedata/save_flusher.h"

namespace velm {

struct Engine;

inline constexpr int kSaveSlotCount = 100;
inline constexpr int kQuickRingFirst = 81;
inline constexpr int kAutoRingFirst = 91;
inline constexpr int kRingLength = 10;

// State of the save data that lives for the whole run besides the banks.
struct SaveDataState {
  std::array<std::uint8_t, 2048> seen_picture_bits{};
  std::array<std::uint8_t, 512> reserved_bits{};
  // The slot screen's lists, index = slot number (0 unused).
  std::array<std::string, kSaveSlotCount + 1> slot_labels;
  std::array<bool, kSaveSlotCount + 1> slot_exists{};
  // The reason of the last failed save or load ("" after a success).
  std::string last_error;
  // The damaged persistent data file has been kept aside once this run.
  bool damaged_kept = false;
  // Tests only: a stand-in for a failing disk at the steps of a save.
  FileFaults faults;
  // Finishes saves on the disk off the frame; made by the first save.
  std::unique_ptr<SaveFlusher> flusher;
};

// Where saves go: `override_dir` when given (velm --save-dir); else the game
// folder's "save" folder (`existing_save` is its spelling on disk when it
// exists, else "save"); when the game folder cannot be written (a game
// installed read-only), a per-user folder
// $XDG_DATA_HOME/velm/GAME/save (XDG_DATA_HOME defaulting to
// ~/.local/share), GAME being the game's name with '/' and control bytes
// replaced by '_' (the game folder's own name when the game has none).
struct SaveFolderChoice {
  std::string dir;
  bool per_user = false;  // the game folder was not writable
};
struct SaveFolderInputs {
  std::string override_dir;
  std::string game_dir;
  std::string existing_save = "save";
  bool game_folder_writable = true;
  std::string game_name;  // UTF-8
  std::string xdg_data_home;
  std::string home;
};
SaveFolderChoice chooseSaveFolder(const SaveFolderInputs& in);

// Start-up: picks the save folder for the engine (saying once on stderr when
// saves go to the per-user folder), creates it, and removes temporary files
// that a killed save left behind.
void prepareSaveFolder(Engine& e);

// Paths of the save files in the engine's save folder.
std::string persistentDataPath(const Engine& e);
std::string slotPath(const Engine& e, int slot);

// Saves are finished on the disk (flushed, renamed over the old file, the
// folder flushed) by a worker thread after the save returns, so the frame
// never waits for the disk. Whatever reads, renames or removes save files
// calls settleSaves first; loadGame and the saves do it themselves. It also
// reports the finishing steps that failed. reportFinishedSaves only reports
// (the frame loop calls it).
void settleSaves(Engine& e);
void reportFinishedSaves(Engine& e);

// Writes the persistent data; for slot 1-100 also the slot file. Does
// nothing for a slot while play_mode (S1) is not 1 (a recollection replay).
// True = a file could not be written: the previous file stays whole, the
// reason is reported on stderr and in the script reports. (A failure while
// finishing on the disk, rare once the bytes are written, is reported when
// it happens.)
bool saveGame(Engine& e, int slot);

// Reads the persistent data; for slot 1-100 whose file exists also restores
// the story from it and rebuilds the display. A damaged persistent data file
// clears the bit tables and the G bank and is kept once beside itself as
// "save00.sav.damaged". True = a file that exists could not be read.
bool loadGame(Engine& e, int slot);

// The rings: the older saves move one slot up (the oldest drops out when all
// ten exist) and the new one goes into the ring's first slot. Nothing moves
// or is written while play_mode is not 1. True = failed.
bool quickSave(Engine& e);
bool quickLoad(Engine& e);
bool autoSave(Engine& e);

}  // namespace velm
