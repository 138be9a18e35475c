// Reports of damaged or refused game data: a picture that cannot be decoded,
// a sound that cannot be read, an archive entry lying outside its file, a
// name that leaves the game's folders. Each distinct report is written once
// to stderr (also without --debug) and kept in the engine's report list, so
// that what was skipped is always said, and said once.
// The debug window shows them as level-2 reports.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "debug/debug_window.h"
#include "engine/engine.h"
#include "platform/cp932.h"

namespace velm {

// `text` is CP932; stderr gets it in UTF-8 after "velm: ".
inline void reportDamage(Engine& e, const std::string& text) {
  for (const std::string& r : e.reports) {
    if (r == text) return;
  }
  std::fprintf(stderr, "velm: %s\n", cp932ToUtf8Lossy(text).c_str());
  debugReport(e, 2, text);
  if (e.reports.size() < 10000) e.reports.push_back(text);
}

// Reports each text and empties the list.
inline void reportDamage(Engine& e, std::vector<std::string>& texts) {
  for (const std::string& t : texts) reportDamage(e, t);
  texts.clear();
}

}  // namespace velm
