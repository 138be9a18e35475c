// The slot files of a save folder as files: their names, what the slot
// screen reads from them (the label, the preview, a stamp that tells when a
// file changed), and deleting, copying, moving and swapping them without
// ever losing one. A copy is written beside its target and renamed over it;
// a swap exchanges the two names in one step where the file system can, and
// otherwise goes through "save%tmp.sav" with a note of the two slots beside
// it, so that an interrupted swap can be finished on the next opening.
//
// Operations: slotFileName, slotFilePath, swapTemporaryPath,
// swapNotePath, slotFileStamp, readSlotLabel, readSlotPreview,
// deleteSlotFile, copySlotFile, moveSlotFile, swapSlotFiles,
// recoverInterruptedSwap, saveIntoRing, newestRingSlot.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "savedata/durable_file.h"
#include "savedata/save_format.h"

namespace velm {

// "saveNN.sav" (two digits at least: slot 7 is save07.sav, 100 save100.sav).
std::string slotFileName(int slot);
std::string slotFilePath(const std::string& folder, int slot);
// The temporary name of a swap through a third name, and the note that
// names the two slots while it lasts ("A B\n").
std::string swapTemporaryPath(const std::string& folder);
std::string swapNotePath(const std::string& folder);

// What tells a changed file: its size and modification time. A missing file
// has exists = false.
struct SlotStamp {
  bool exists = false;
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const SlotStamp&) const = default;
};
SlotStamp slotFileStamp(const std::string& path);

// The label of a slot file: the string at offset 2 of its first 256 bytes,
// up to its zero byte (at most 254 bytes). nullopt when the file cannot be
// read; a short file gives what it holds.
std::optional<std::string> readSlotLabel(const std::string& path);

// The W x H preview of a slot file (W * H * 4 bytes at offset 32768): what
// the file holds of it, zeros past its end. nullopt when it cannot be read.
std::optional<SaveBytes> readSlotPreview(const std::string& path, int width, int height);

// Deletes a slot's file (a missing file is no failure).
FileResult deleteSlotFile(const std::string& folder, int slot);

// Copies slot `from` onto slot `to`, replacing it in one rename: a failed
// copy leaves the target as it was. Copying a slot onto itself leaves it
// untouched. Only a regular file of at most `max_size` bytes (a slot file's
// size) is copied.
FileResult copySlotFile(const std::string& folder, int from, int to,
                        std::uint64_t max_size = std::numeric_limits<std::uint64_t>::max());

// How a swap of two occupied slots is done.
enum class SwapMethod {
  kExchange,         // one atomic exchange of the names, else through the temporary
  kThroughTemporary  // always the three renames through "save%tmp.sav"
};

// Moves slot `from` to slot `to`: a rename onto an empty slot, a swap with
// an occupied one. Moving a slot onto itself changes nothing. Only regular
// files are moved: something else under the target's name is refused.
FileResult moveSlotFile(const std::string& folder, int from, int to,
                        SwapMethod method = SwapMethod::kExchange);

// Swaps the files of two occupied slots. Through the temporary name: the
// note is written first, then b -> temporary, a -> b, temporary -> a, and
// the note is removed. `renames` stops after that many of the three renames
// and leaves the rest as a crash would (for tests). Refused while a
// temporary file of an earlier swap is still there.
FileResult swapSlotFiles(const std::string& folder, int a, int b,
                         SwapMethod method = SwapMethod::kExchange, int renames = 3);

// Saves a staged slot file into the first slot of a ring (first..last): the
// staged bytes are flushed to the disk; then the ring's saves move one slot
// up, from the top down, each move replacing its target in one rename with
// the slot below it, so that no slot is ever missing (the oldest drops out
// when all are there; it is kept under a temporary name until the end);
// then the staged file is renamed into the first slot. A failed step undoes
// the moves made so far: every slot holds what it held before and the new
// save is not there. A kill at any moment leaves the old saves (one of them
// perhaps twice, in two neighbouring slots) with the new save in the first
// slot or not at all. `max_size` bounds a copy where the file system has no
// second names.
FileResult saveIntoRing(const std::string& folder, int first, int last, StagedFile& staged,
                        std::uint64_t max_size, const FileFaults& faults = {});

// The newest save of a ring: its lowest-numbered slot whose file exists; 0
// when none does.
int newestRingSlot(const std::string& folder, int first, int last);

// A "save%tmp.sav" left by an interrupted swap: with the note naming two
// slots of which exactly one lacks its file, the temporary file becomes that
// slot's file (which restores the slots or finishes the swap). Otherwise it
// cannot be decided where it belongs: the file is kept aside under a new
// name ("save%tmp-kept-N.sav") so that no later swap replaces it.
struct SwapRecovery {
  enum class Outcome { kNothing, kRestored, kKept, kFailed };
  Outcome outcome = Outcome::kNothing;
  int slot = 0;         // the slot restored
  std::string kept_as;  // the path of the kept file
  std::string message;  // what was done, for the player's log
};
SwapRecovery recoverInterruptedSwap(const std::string& folder, int slot_count = 100);

}  // namespace velm
