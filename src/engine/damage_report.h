// Reports of damaged or refused game data: a picture that cannot be decoded,
// a sound that cannot be read, an archive entry lying outside its file, a
// name that leaves the game's folders. Each distinct report is written once
// to stderr (also without --debug) and kept in the engine's report list, so
// that what was skipped is always said, and said once.
#pragma once

#include <string>
#include <vector>

namespace velm {

struct Engine;

// `text` is CP932; stderr gets it in UTF-8 after "velm: ".
void reportDamage(Engine& e, const std::string& text);
void reportDamage(Engine& e, std::vector<std::string>& texts);

}  // namespace velm
