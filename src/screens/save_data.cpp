#include "screens/save_data.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "core/state_names.h"
#include "core/system_variables.h"
#include "debug/debug_window.h"
#include "engine/compose_frame.h"
#include "engine/engine.h"
#include "graphics/graphics.h"
#include "graphics/layers.h"
#include "graphics/transitions.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "savedata/durable_file.h"
#include "savedata/save_format.h"
#include "savedata/slot_files.h"
#include "sound/engine_sound.h"
#include "text/message_window.h"
#include "text/text_renderer.h"

namespace velm {

namespace {

// A failed save or load: one stderr line, one script report, and the reason
// kept for the caller.
void reportFailure(Engine& e, const std::string& what) {
  std::fprintf(stderr, "velm: %s\n", cp932ToUtf8Lossy(what).c_str());
  reportScriptLine(e, what);
  e.save.last_error = what;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    out.push_back(text.substr(start, nl - start));
  }
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

void persistentFromMemory(const Engine& e, PersistentData& d) {
  std::copy_n(e.interp.read_text_bits.begin(),
              std::min(e.interp.read_text_bits.size(), d.read_text_bits.size()),
              d.read_text_bits.begin());
  d.seen_picture_bits = e.save.seen_picture_bits;
  d.reserved_bits = e.save.reserved_bits;
  std::copy(e.vars.e.begin(), e.vars.e.end(), d.e_bits.begin());
  d.g = e.vars.g;
}

void clearPersistentMemory(Engine& e) {
  std::fill(e.interp.read_text_bits.begin(), e.interp.read_text_bits.end(), 0);
  e.save.seen_picture_bits.fill(0);
  e.save.reserved_bits.fill(0);
  e.vars.e.fill(0);
  e.vars.g.fill(0);
}

SaveTime localSaveTime() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

// The resume record: the state the story resumes from, into the S bank.
void fillResumeRecord(Engine& e) {
  const Interpreter& in = e.interp;
  const int scene = e.state.scene_state;
  setSystemVariable(e.vars, kCallDepth, in.call_depth);
  // A choice or click map is saved one block lower, so that loading runs its
  // record again and rebuilds it.
  setSystemVariable(e.vars, kBlockDepth,
                    in.block_depth - (scene == kSceneChoice || scene == kSceneClickMap ? 1 : 0));
  setSystemVariable(e.vars, kWindowLayoutSet, e.text.window.layout_set);
  setSystemVariable(e.vars, kSavedNameState, in.name_state);
  setSystemVariable(e.vars, kSavedSceneState, scene);
  setSystemVariable(e.vars, kSavedWaitKind, e.state.wait_kind);
  setSystemVariable(e.vars, kSavedSpriteCount, in.sprite_count);
  for (int i = 0; i < 10; ++i) {
    const auto k = static_cast<std::size_t>(i);
    setSystemVariable(e.vars, kCallReturnPcs + i, static_cast<std::int32_t>(in.call_return_pc[k]));
    setSystemVariable(e.vars, kCallBlockDepths + i, in.call_block_depth[k]);
    setSystemVariable(e.vars, kBlockEnds + i, static_cast<std::int32_t>(in.block_end[k]));
  }
}

void headerFromEngine(Engine& e, SlotHeader& h) {
  const Interpreter& in = e.interp;
  h.label = slotLabel(localSaveTime(), in.name_strings[9]);
  h.script = in.slots[0].current_script;
  h.call_names = in.call_names;
  h.background = e.graphics.background.scriptName;
  h.overlay = e.graphics.overlay.scriptName;
  h.mask = in.mask_name;
  h.sprites = in.sprite_names;
  h.speaker = in.shown_name;
  h.last_voice = in.last_voice;
  h.page_text = joinLines(e.text.page.lines);
  h.names = in.name_strings;
  h.loop_name = e.sound.channels.loop_name;
  for (std::size_t i = 0; i < h.objects.size(); ++i) {
    h.objects[i] = i < in.object_picture_names.size() ? in.object_picture_names[i] : "";
  }
  h.face = e.graphics.face.scriptName;
  const BacklogStore& b = e.text.backlog;
  const std::size_t n =
      std::min({b.backlog_scene.size(), b.backlog_voice.size(), b.backlog_text.size()});
  h.backlog.clear();
  for (std::size_t i = 0; i < n; ++i) {
    h.backlog.push_back({b.backlog_scene[i], b.backlog_voice[i], b.backlog_text[i]});
  }
}

SaveBytes capturePreview(Engine& e, int w, int h) {
  if (w <= 0 || h <= 0) return {};
  const int shot = snapshotScene(e);
  const Image* image = findImage(e.graphics.canvas.images, shot);
  SaveBytes preview;
  if (image != nullptr) {
    preview = scalePreview(image->pixels, image->width, image->height, w, h);
  } else {
    preview.assign(std::size_t(4) * w * h, 0);
  }
  if (shot != -1) releaseImage(e.graphics.canvas.images, shot);
  return preview;
}

SaveFlusher& flusher(Engine& e) {
  if (!e.save.flusher) e.save.flusher = std::make_unique<SaveFlusher>();
  return *e.save.flusher;
}

bool readPersistent(Engine& e) {
  const std::string path = persistentDataPath(e);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    clearPersistentMemory(e);
    // First run: text speed, window opacity and the third default setting.
    setSettingValue(e.vars, kSettingTextSpeed, 100);
    setSettingValue(e.vars, kSettingWindowOpacity, e.config.g67_default);
    setSettingValue(e.vars, kSettingAutoSpeed, 127);
    return false;
  }
  const std::optional<Bytes> bytes = readFile(path, kPersistentFileSize);
  if (!bytes || bytes->size() != kPersistentFileSize) {
    // Not persistent data at all (another size, a FIFO, a folder): set aside
    // under its own name, never read whole or copied; the next save writes a
    // new file.
    const std::string why = whyNotReadable(path, kPersistentFileSize);
    if (::rename(path.c_str(), (path + ".damaged").c_str()) != 0) {
      reportFailure(e, "save data " + path +
                           " is not usable and could not be set aside: " + std::strerror(errno));
    } else {
      syncFolderOf(path);
      std::fprintf(stderr, "velm: %s %s; moved aside as %s.damaged\n", path.c_str(),
                   bytes ? "has the wrong size" : why.c_str(), path.c_str());
    }
    clearPersistentMemory(e);
    return !bytes.has_value();
  }
  auto d = std::make_unique<PersistentData>();
  const PersistentRead r = readPersistentData(*bytes, *d);
  if (!r.checksum_ok) {
    // Kept once beside itself before the next save replaces it.
    if (!e.save.damaged_kept) {
      if (FileResult k = copyFileDurably(path, path + ".damaged", kPersistentFileSize); k.failed) {
        reportFailure(e, "damaged save data could not be kept: " + k.error);
      } else {
        std::fprintf(stderr, "velm: %s is damaged; kept as %s.damaged\n", path.c_str(),
                     path.c_str());
      }
      e.save.damaged_kept = true;
    }
    clearPersistentMemory(e);
    return false;
  }
  for (std::size_t i = 0; i < e.interp.read_text_bits.size() && i < d->read_text_bits.size(); ++i) {
    e.interp.read_text_bits[i] |= d->read_text_bits[i];
  }
  for (std::size_t i = 0; i < d->seen_picture_bits.size(); ++i)
    e.save.seen_picture_bits[i] |= d->seen_picture_bits[i];
  for (std::size_t i = 0; i < d->reserved_bits.size(); ++i)
    e.save.reserved_bits[i] |= d->reserved_bits[i];
  for (std::size_t i = 0; i < e.vars.e.size(); ++i) e.vars.e[i] |= d->e_bits[i];
  e.vars.g = d->g;
  return false;
}

// Puts a slot's strings back to their owners and rebuilds the display.
void restoreStory(Engine& e, const SlotFile& slot) {
  Interpreter& in = e.interp;
  const SlotHeader& h = slot.header;
  const SlotBanks& b = slot.banks;
  e.vars.v = b.v;
  e.vars.b = b.b;
  e.vars.f = b.f;
  e.vars.d = b.d;
  e.vars.r = b.r;
  e.vars.l = b.l;
  e.vars.s = b.s;

  in.call_names = h.call_names;
  in.mask_name = h.mask;
  in.sprite_names = h.sprites;
  in.last_voice = h.last_voice;
  e.text.page.lines = splitLines(h.page_text);
  in.name_strings = h.names;
  in.object_picture_names.clear();
  for (const std::string& name : h.objects) {
    if (!name.empty()) in.object_picture_names.push_back(name);
  }
  BacklogStore& log = e.text.backlog;
  log.backlog_scene.clear();
  log.backlog_voice.clear();
  log.backlog_text.clear();
  for (const BacklogEntry& entry : h.backlog) {
    log.backlog_scene.push_back(entry.scene);
    log.backlog_voice.push_back(entry.voice);
    log.backlog_text.push_back(entry.text);
  }

  setBackground(e, h.background, -1);
  setOverlay(e, h.overlay, -1);
  in.sprite_count = systemVariable(e.vars, kSavedSpriteCount);
  setSprites(e, -1);
  if (!h.face.empty()) setFace(e, h.face, 0);
  setMaskPicture(e, h.mask);
  in.call_depth = std::clamp(systemVariable(e.vars, kCallDepth), 0, kCallLevels);
  loadScript(e, h.script, 0);
  debugScriptChanged(e);
  in.call_depth = std::clamp(systemVariable(e.vars, kCallDepth), 0, kCallLevels);
  in.block_depth = std::clamp(systemVariable(e.vars, kBlockDepth), 0, kBlockLevels);
  in.slots[0].resume_pc =
      static_cast<std::uint32_t>(std::max(0, systemVariable(e.vars, kRecordPc)));
  e.text.window.layout_set = systemVariable(e.vars, kWindowLayoutSet) != 0 ? 1 : 0;
  in.name_state = systemVariable(e.vars, kSavedNameState);
  e.state.wait_kind = 0;
  e.state.scene_state = kSceneStory;
  e.state.auto_mode = 0;
  setTypingState(e, 0);
  for (int i = 0; i < 10; ++i) {
    const auto k = static_cast<std::size_t>(i);
    in.call_return_pc[k] = static_cast<std::uint32_t>(systemVariable(e.vars, kCallReturnPcs + i));
    in.call_block_depth[k] = systemVariable(e.vars, kCallBlockDepths + i);
    in.block_end[k] = static_cast<std::uint32_t>(systemVariable(e.vars, kBlockEnds + i));
  }
  releaseObjectDrawables(e);
  for (std::size_t i = 0; i < in.object_picture_names.size(); ++i) {
    renderObjectPicture(e, static_cast<int>(i), in.object_picture_names[i]);
  }
  loadTextWindowFrame(e, systemVariable(e.vars, kWindowStyle));
  const int track = systemVariable(e.vars, kMusicTrack);
  playMusic(e, 0);
  if (track > 0) playMusic(e, track);
  redrawPage(e.text.page, e.text.atlas, e.text.text_layout, e.text.page.lines, kReadTextColour);
  if (!h.speaker.empty()) {
    setSpeakerName(e, h.speaker, -1);
    // The page's backlog record names its speaker when the page closes.
    in.speaker_name = h.speaker;
  }
  if (!h.loop_name.empty()) {
    playLoopSE(e, h.loop_name);
  } else {
    stopLoopSE(e);
  }
  startTransition(e, 15);
}

}  // namespace

std::string persistentDataPath(const Engine& e) { return joinPath(e.save_dir, "save00.sav"); }

std::string slotPath(const Engine& e, int slot) {
  char name[32];
  std::snprintf(name, sizeof name, "save%02d.sav", slot);
  return joinPath(e.save_dir, name);
}

void settleSaves(Engine& e) {
  if (!e.save.flusher) return;
  e.save.flusher->waitIdle();
  reportFinishedSaves(e);
}

void reportFinishedSaves(Engine& e) {
  if (!e.save.flusher) return;
  for (const std::string& why : e.save.flusher->takeFailures()) {
    reportFailure(e, "game not saved: " + why);
  }
}

namespace {

// The size of a slot file with the configured preview.
std::uint64_t slotSize(const Engine& e) {
  return slotFileSize(std::max(0, int{e.config.save_screen.save_thumb_w}),
                      std::max(0, int{e.config.save_screen.save_thumb_h}));
}

// A step of the test's failing disk (FileFaults), 0 when it goes ahead.
int injectedFault(const Engine& e, const std::string& step) {
  return e.save.faults ? e.save.faults(step) : 0;
}

// Stages the persistent data and, for slot 1-100, the slot file; the steps
// that finish them go to the flusher: the persistent data in a batch of its
// own (a failure there does not stop the slot), the slot file in another.
// With ring_last, the slot is the first of a ring first..ring_last whose
// saves move up only once the new file is flushed (saveIntoRing). True = a
// file could not be staged (its target keeps its previous contents, and a
// ring does not move).
bool stageAndSubmit(Engine& e, int slot, int ring_last = 0) {
  e.save.last_error.clear();
  bool failed = false;

  const std::string persistent_path = persistentDataPath(e);
  const std::optional<Bytes> current = readFile(persistent_path, kPersistentFileSize);
  auto memory = std::make_unique<PersistentData>();
  persistentFromMemory(e, *memory);
  const SaveBytes merged =
      mergePersistentData(current ? std::span(*current) : std::span<const std::uint8_t>(), *memory);
  StagedFile persistent;
  if (FileResult r = stageFile(persistent_path, merged, persistent); r.failed) {
    reportFailure(e, "save data not written: " + r.error);
    failed = true;
  } else {
    std::vector<FlushStep> steps;
    steps.push_back(FlushStep::commit(std::move(persistent)));
    // The slot's batch flushes the folder both files live in.
    if (slot == 0) steps.push_back(FlushStep::syncFolder(persistent_path));
    flusher(e).submit(std::move(steps));
  }
  if (slot == 0) return failed;

  auto file = std::make_unique<SlotFile>();
  headerFromEngine(e, file->header);
  fillResumeRecord(e);
  const int w = e.config.save_screen.save_thumb_w;
  const int h = e.config.save_screen.save_thumb_h;
  file->width = w;
  file->height = h;
  file->preview = capturePreview(e, w, h);
  SlotBanks& b = file->banks;
  b.v = e.vars.v;
  b.b = e.vars.b;
  b.f = e.vars.f;
  b.d = e.vars.d;
  b.r = e.vars.r;
  b.l = e.vars.l;
  std::copy_n(e.vars.s.begin(), b.l_region_s.size(), b.l_region_s.begin());
  b.s = e.vars.s;
  const std::string path = slotPath(e, slot);
  StagedFile staged;
  FileResult r;
  if (const int err = injectedFault(e, "stage")) {
    r = {true, path + ": " + std::strerror(err)};
  } else {
    r = stageFile(path, writeSlotFile(*file), staged);
  }
  if (r.failed) {
    // Nothing moves: every older save stays in its slot.
    reportFailure(e, "game not saved: " + r.error);
    return true;
  }
  std::vector<FlushStep> steps;
  if (ring_last > 0) {
    steps.push_back(FlushStep::ring(e.save_dir, slot, ring_last, std::move(staged), slotSize(e),
                                    e.save.faults));
  } else {
    steps.push_back(FlushStep::commit(std::move(staged)));
    steps.push_back(FlushStep::syncFolder(path));
  }
  if (ring_last > 0) {
    // The lists follow the moves (the save screen reads the files again).
    int top = ring_last;
    for (int j = slot; j <= ring_last; ++j) {
      if (!fileExists(slotPath(e, j))) {
        top = j;
        break;
      }
    }
    for (int j = top; j > slot; --j) {
      const auto k = static_cast<std::size_t>(j);
      e.save.slot_exists[k] = true;
      e.save.slot_labels[k] = e.save.slot_labels[k - 1];
    }
  }
  flusher(e).submit(std::move(steps));
  e.save.slot_labels[static_cast<std::size_t>(slot)] = file->header.label;
  e.save.slot_exists[static_cast<std::size_t>(slot)] = true;
  return failed;
}

bool ringSave(Engine& e, int first) {
  if (systemVariable(e.vars, kPlayMode) != kPlayStory) return false;
  settleSaves(e);
  return stageAndSubmit(e, first, first + kRingLength - 1);
}

}  // namespace

bool saveGame(Engine& e, int slot) {
  if (slot < 0 || slot > kSaveSlotCount) return true;
  if (slot >= 1 && systemVariable(e.vars, kPlayMode) != kPlayStory) return false;
  settleSaves(e);
  return stageAndSubmit(e, slot);
}

bool loadGame(Engine& e, int slot) {
  if (slot < 0 || slot > kSaveSlotCount) return true;
  settleSaves(e);
  e.save.last_error.clear();
  bool failed = readPersistent(e);
  if (slot == 0) return failed;
  if ((slot == kQuickRingFirst || slot == kAutoRingFirst) && !fileExists(slotPath(e, slot))) {
    // A ring whose first slot is empty (deleted, or a save killed on a file
    // system that could not keep it): its newest save is loaded.
    if (const int newest = newestRingSlot(e.save_dir, slot, slot + kRingLength - 1)) slot = newest;
  }
  const std::string path = slotPath(e, slot);
  if (!fileExists(path)) return failed;
  const std::optional<Bytes> bytes = readFile(path, slotSize(e));
  if (!bytes) {
    reportFailure(e, "game not loaded: " + path + ": " + whyNotReadable(path, slotSize(e)));
    return true;
  }

  loadPicture(e, "");
  restoreGraphics(e, false);
  // A short file restores what it holds; the rest of the banks stays.
  auto file = std::make_unique<SlotFile>();
  SlotBanks& b = file->banks;
  b.v = e.vars.v;
  b.b = e.vars.b;
  b.f = e.vars.f;
  b.d = e.vars.d;
  b.r = e.vars.r;
  b.l = e.vars.l;
  b.s = e.vars.s;
  const SlotRead r = readSlotFile(*bytes, e.config.save_screen.save_thumb_w,
                                  e.config.save_screen.save_thumb_h, *file);
  if (!r.banks_complete) {
    std::fprintf(stderr, "velm: %s is short (%zu bytes): loaded as far as it goes\n", path.c_str(),
                 r.file_size);
  }
  restoreStory(e, *file);
  return failed;
}

bool quickSave(Engine& e) { return ringSave(e, kQuickRingFirst); }

bool quickLoad(Engine& e) { return loadGame(e, kQuickRingFirst); }

bool autoSave(Engine& e) { return ringSave(e, kAutoRingFirst); }

SaveFolderChoice chooseSaveFolder(const SaveFolderInputs& in) {
  if (!in.override_dir.empty()) return {in.override_dir, false};
  if (in.game_folder_writable) return {joinPath(in.game_dir, in.existing_save), false};
  std::string base = in.xdg_data_home;
  if (base.empty() || base[0] != '/')
    base = joinPath(in.home.empty() ? "/tmp" : in.home, ".local/share");
  std::string name = in.game_name;
  if (name.empty()) {
    const std::size_t slash = in.game_dir.find_last_of('/');
    name = slash == std::string::npos ? in.game_dir : in.game_dir.substr(slash + 1);
  }
  for (char& c : name) {
    if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  if (name.empty() || name == "." || name == "..") name = "game";
  return {joinPath(joinPath(joinPath(base, "velm"), name), "save"), true};
}

namespace {

// Creates a folder and its parents; true = failed.
bool makeFolders(const std::string& dir) {
  std::string path;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = dir.find('/', pos + 1);
    path = dir.substr(0, pos);
    if (!path.empty() && !directoryExists(path) && ::mkdir(path.c_str(), 0755) != 0 &&
        errno != EEXIST) {
      return true;
    }
  }
  return !directoryExists(dir);
}

// Whether a file can be made in the folder (read-only installs, read-only
// file systems).
bool folderWritable(const std::string& dir) {
  // A folder without any write permission or on a read-only file system is
  // an install not to be written, even by a user (root) whom the system
  // would let write there.
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || (st.st_mode & 0222) == 0) return false;
  struct statvfs fs {};
  if (::statvfs(dir.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0) return false;
  // Named like a save's temporary file, so a kill here leaves nothing that
  // the next start-up does not remove.
  std::string probe = joinPath(dir, std::string("probe") + kDurableTempSuffix + "XXXXXX");
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

// The saves already in a read-only game's own save folder are copied once
// into the per-user folder, so that the story goes on from them: the
// persistent data and every slot file the per-user folder does not have
// yet. A note file in the per-user folder records that the copy was made,
// so a slot the player deletes later does not come back.
void copyGameSaves(Engine& e, const std::string& game_save) {
  const std::string note = joinPath(e.save_dir, "copied-from-game-folder.txt");
  if (fileExists(note)) return;
  int copied = 0;
  for (int slot = 0; slot <= kSaveSlotCount; ++slot) {
    const std::string from =
        slot == 0 ? joinPath(game_save, "save00.sav") : slotFilePath(game_save, slot);
    const std::string to = slot == 0 ? persistentDataPath(e) : slotPath(e, slot);
    if (!fileExists(from) || fileExists(to)) continue;
    const FileResult r = copyFileDurably(from, to, slot == 0 ? kPersistentFileSize : slotSize(e));
    if (r.failed) {
      std::fprintf(stderr, "velm: a save of the game folder was not copied: %s\n", r.error.c_str());
    } else {
      ++copied;
    }
  }
  const std::string text = game_save + "\n";
  writeFileDurably(note,
                   std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (copied > 0) {
    std::fprintf(stderr, "velm: %d save file%s of %s copied to %s\n", copied,
                 copied == 1 ? "" : "s", game_save.c_str(), e.save_dir.c_str());
  }
}

}  // namespace

void prepareSaveFolder(Engine& e) {
  SaveFolderInputs in;
  in.override_dir = e.options.save_dir;
  in.game_dir = e.game_dir;
  const std::string existing = resolvePathIgnoringCase(joinPath(e.game_dir, "save"));
  if (directoryExists(existing)) {
    in.existing_save = existing.substr(existing.find_last_of('/') + 1);
    in.game_folder_writable = folderWritable(existing);
  } else {
    in.game_folder_writable = folderWritable(e.game_dir) && ::mkdir(existing.c_str(), 0755) == 0 &&
                              folderWritable(existing);
  }
  in.game_name = cp932ToUtf8Lossy(e.config.game_name);
  if (const char* x = std::getenv("XDG_DATA_HOME")) in.xdg_data_home = x;
  if (const char* h = std::getenv("HOME")) in.home = h;
  const SaveFolderChoice choice = chooseSaveFolder(in);
  e.save_dir = choice.dir;
  if (makeFolders(e.save_dir)) {
    std::fprintf(stderr, "velm: cannot create the save folder %s; games will not be saved\n",
                 e.save_dir.c_str());
    return;
  }
  if (choice.per_user) {
    std::fprintf(stderr, "velm: the game folder cannot be written; saves go to %s\n",
                 e.save_dir.c_str());
    if (directoryExists(existing)) copyGameSaves(e, existing);
  }
  removeStaleTemporaryFiles(e.save_dir);
}

}  // namespace velm
