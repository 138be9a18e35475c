/*
 * Runs the compiler over a folder of script sources and writes the results. scanScriptFolder
 * builds the ScriptList of upper-cased names and paths that the other calls look scripts up in.
 * compileScript reads one source, compiles it with the session's global definitions (loaded once
 * from "_DEF") and keeps the result in session.last. compileToFile writes that result next to the
 * source, skipping or only touching files that are current, and compileAllToFiles spreads
 * compileToFile over threads. packScripts then reads all compiled files back and packs them into
 * one archive.
 */
#include "script/compiler/driver.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <numeric>
#include <system_error>
#include <thread>

#include "platform/cp932.h"
#include "platform/files.h"
#include "script/compiler/compiled_image.h"

namespace velm {

// Returns nullopt only when the file cannot be read; decoding and CP932 problems are appended to
// issues, which is never cleared here, and the lines are still returned.
std::optional<std::vector<std::string>> readScriptSource(const std::string& path,
                                                         SourceEncoding encoding,
                                                         std::vector<SourceIssue>& issues) {
  std::optional<Bytes> bytes = readFile(path, kMaxSourceFileSize);
  if (!bytes) return std::nullopt;
  DecodedSource decoded = decodeSource(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), encoding);
  issues.insert(issues.end(), decoded.issues.begin(), decoded.issues.end());
  std::vector<std::string> lines = splitSourceLines(decoded.bytes);
  if (!decoded.converted) {
    std::vector<SourceIssue> invalid = findInvalidCp932(lines);
    issues.insert(issues.end(), invalid.begin(), invalid.end());
  }
  return lines;
}

std::optional<ScriptList> scanScriptFolder(const std::string& dir, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    error = "cannot read the folder " + dir + ": " + ec.message();
    return std::nullopt;
  }
  std::vector<std::pair<std::string, std::string>> found;
  // A failure while advancing ends the scan with an error instead of returning a partial list.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) {
      error = "cannot read the folder " + dir + ": " + ec.message();
      return std::nullopt;
    }
    std::error_code type_ec;
    // An entry whose type cannot be read counts as not regular and is skipped.
    if (!it->is_regular_file(type_ec)) continue;
    std::string file = it->path().filename().string();
    // At least one character must come before the two-byte extension: "A.S" gives the name "A",
    // while ".S" is skipped.
    if (file.size() < 3) continue;
    std::string ext = file.substr(file.size() - 2);
    if (ext != ".S" && ext != ".s") continue;
    // Names are upper-cased, so "intro.s" and "INTRO.S" give the same name and clash below.
    std::string name = upperCp932(file.substr(0, file.size() - 2));
    found.emplace_back(std::move(name), it->path().string());
  }
  // Sorting puts equal names next to each other, so comparing each name with its neighbour finds
  // every duplicate; the list ends up in name order.
  std::sort(found.begin(), found.end());
  ScriptList list;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (i > 0 && found[i].first == found[i - 1].first) {
      error = "two sources give the script name " + cp932ToUtf8Lossy(found[i].first) + ": " +
              found[i - 1].second + " and " + found[i].second;
      return std::nullopt;
    }
    list.names.push_back(found[i].first);
    list.paths.push_back(found[i].second);
  }
  return list;
}

std::optional<std::size_t> findScript(const ScriptList& list, std::string_view name) {
  std::string key = upperCp932(name);
  // A scanned list holds upper-case names: the exact match is found without
  // upper-casing every name of a large list on every lookup.
  for (std::size_t i = 0; i < list.names.size(); ++i) {
    if (list.names[i] == key) return i;
  }
  // This pass covers lists not built by scanScriptFolder; upper-casing keeps the length, so names
  // of another size are skipped without converting them.
  for (std::size_t i = 0; i < list.names.size(); ++i) {
    if (list.names[i].size() == key.size() && upperCp932(list.names[i]) == key) return i;
  }
  return std::nullopt;
}

// For a scanned path the last character is the S or s of its extension, so "data/INTRO.S" becomes
// "data/INTRO.CMP".
std::string compiledPath(const std::string& source_path) {
  if (source_path.empty()) return "CMP";
  return source_path.substr(0, source_path.size() - 1) + "CMP";
}

namespace {

// Reads the global definitions from "_DEF" once a session; true with a
// message when "_DEF" is listed but cannot be read (tried again next time).
bool loadDefinitions(CompilerSession& session, std::string& error) {
  // The flag is set before the attempt, so a missing "_DEF" is looked for only once, while a read
  // failure clears the flag again.
  if (session.definitions_loaded) return false;
  session.definitions_loaded = true;
  std::optional<std::size_t> def = findScript(session.list, "_DEF");
  if (!def) {
    session.definitions_missing = true;
    return false;
  }
  std::vector<SourceIssue> ignored;  // reported when "_DEF" itself is compiled
  std::optional<std::vector<std::string>> lines =
      readScriptSource(session.list.paths[*def], session.encoding, ignored);
  if (!lines) {
    session.definitions_loaded = false;
    error = "cannot read " + session.list.paths[*def];
    return true;
  }
  session.globals = readDefinitions(*lines);
  return false;
}

}  // namespace

// failed is set only when the definitions, the name or the file cannot be read; a rejected compile
// still counts as done here.
ScriptCompilation compileScript(CompilerSession& session, std::string_view name) {
  ScriptCompilation out;
  if (loadDefinitions(session, out.error)) {
    out.failed = true;
    return out;
  }
  std::optional<std::size_t> index = findScript(session.list, name);
  if (!index) {
    out.failed = true;
    out.error = "no script named " + cp932ToUtf8Lossy(name);
    return out;
  }
  std::optional<std::vector<std::string>> lines =
      readScriptSource(session.list.paths[*index], session.encoding, out.source_issues);
  if (!lines) {
    out.failed = true;
    out.error = "cannot read " + session.list.paths[*index];
    return out;
  }
  out.result = compileSource(*lines, session.globals, session.options);
  // compileToFile reads the result through session.last, so this store must come before it is used
  // there.
  session.last = out.result;
  return out;
}

// Mode 0 writes the last compiled result without compiling again, and mode 1 compiles first; both
// skip a script whose source is older than its compiled file. Any other mode always compiles and
// writes.
FileCompilation compileToFile(CompilerSession& session, std::string_view name, int mode) {
  FileCompilation out;
  std::optional<std::size_t> index = findScript(session.list, name);
  if (!index) {
    out.error = "no script named " + cp932ToUtf8Lossy(name);
    return out;
  }
  const std::string& source = session.list.paths[*index];
  std::string target = compiledPath(source);
  if (mode == 0 || mode == 1) {
    std::optional<std::int64_t> source_time = modificationTime(source);
    std::optional<std::int64_t> target_time = modificationTime(target);
    // Both times must exist and the source must be strictly older; equal times count as out of
    // date.
    if (source_time && target_time && *source_time < *target_time) {
      out.status = CompileStatus::kUpToDate;
      return out;
    }
  }
  const CompileResult* result = nullptr;
  if (mode == 0) {
    if (!session.last) {
      out.error = "nothing compiled yet";
      return out;
    }
    result = &*session.last;
  } else {
    // Compiled under the list's stored name, which findScript matches exactly on its first pass.
    ScriptCompilation c = compileScript(session, session.list.names[*index]);
    if (c.failed) {
      out.error = c.error;
      return out;
    }
    out.source_issues = std::move(c.source_issues);
    result = &*session.last;
  }
  out.diagnostics = result->diagnostics;
  // A rejected result writes no file, but its diagnostics are still returned.
  if (result->rejected) {
    out.status = CompileStatus::kRejected;
    return out;
  }
  Bytes image = buildCompiledImage(result->script);
  // A compiled file that already holds these bytes is left in place (a
  // rebuild of unchanged sources writes and renames nothing); it only gets
  // a new time when the source is newer, so that the up-to-date test holds.
  if (std::optional<Bytes> present = readFile(target, image.size()); present && *present == image) {
    std::optional<std::int64_t> source_time = modificationTime(source);
    std::optional<std::int64_t> target_time = modificationTime(target);
    // A null times argument sets the file's times to now, which makes the target newer than the
    // source for the next up-to-date test.
    if (!(source_time && target_time && *source_time < *target_time) &&
        ::utimensat(AT_FDCWD, target.c_str(), nullptr, 0) != 0) {
      out.error = "cannot write " + target;
      return out;
    }
    out.status = CompileStatus::kWritten;
    return out;
  }
  // A compiled script is made again from its source, so it is not flushed
  // to the disk one by one; the archive packed from them is.
  if (writeFileReplacing(target, image)) {
    out.error = "cannot write " + target;
    return out;
  }
  out.status = CompileStatus::kWritten;
  return out;
}

std::vector<FileCompilation> compileAllToFiles(CompilerSession& session, int mode, int threads) {
  const std::size_t n = session.list.names.size();
  std::vector<FileCompilation> out(n);
  std::string error;
  // Workers share nothing but the read-only definitions, loaded here first;
  // when they cannot be, every script reports it as compileToFile does.
  if (threads < 2 || n < 2 || loadDefinitions(session, error)) {
    for (std::size_t i = 0; i < n; ++i)
      out[i] = compileToFile(session, session.list.names[i], mode);
    return out;
  }
  // The calling thread is one of the workers: 8 threads for 3 scripts give a count of 3, with 2
  // extra threads.
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(threads), n);
  std::atomic<std::size_t> next{0};
  auto work = [&](CompilerSession& own) {
    // fetch_add hands each index to exactly one worker, and each worker writes only its own
    // out[i], so the results need no lock.
    for (std::size_t i; (i = next.fetch_add(1)) < n;) {
      out[i] = compileToFile(own, own.list.names[i], mode);
    }
  };
  // The copies are made after the definitions are loaded, so each carries the globals and the
  // loaded flag and never reads "_DEF" again; their session.last values are dropped at the end.
  std::vector<CompilerSession> sessions(count - 1, session);
  std::vector<std::thread> workers;
  workers.reserve(count - 1);
  for (CompilerSession& own : sessions) workers.emplace_back(work, std::ref(own));
  work(session);
  for (std::thread& t : workers) t.join();
  return out;
}

// Returns true with a message at the first compiled file that cannot be read or unpacked, before
// anything is written; otherwise the archive gets the scripts in list order.
bool packScripts(const ScriptList& list, const std::string& archive_path, std::string& error) {
  std::vector<ScriptArchiveInput> inputs;
  inputs.reserve(list.names.size());
  for (std::size_t i = 0; i < list.names.size(); ++i) {
    std::string path = compiledPath(list.paths[i]);
    // The read is capped at the header size plus 16 MiB.
    std::optional<Bytes> image = readFile(path, kScriptImageHeaderSize + (16u << 20));
    if (!image) {
      error = "cannot read " + path;
      return true;
    }
    // Only images the interpreter can load go into the archive.
    std::string why;
    if (!unpackCompiledScript(*image, why)) {
      error = path + ": " + why;
      return true;
    }
    inputs.push_back({list.names[i], std::move(*image)});
  }
  return writeScriptArchive(archive_path, inputs, error);
}

}  // namespace velm
