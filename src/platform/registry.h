// The registry: a per-user text file holding the few values the engine reads
// (the game directory, the player-set names, the message font and an
// alternative data directory). The engine reads it at start-up and writes
// one value back: FONT, when the player applies a face in the font chooser.
//
// Location, first that applies:
//   1. the path in the environment variable VELM_REGISTRY, when set and not empty;
//   2. $XDG_CONFIG_HOME/velm/registry.ini, when XDG_CONFIG_HOME is an absolute path;
//   3. $HOME/.config/velm/registry.ini, when HOME is set and not empty;
//   4. none: the registry is empty.
// A missing file is an empty registry.
//
// Format (UTF-8, an optional byte-order mark, LF or CRLF line ends):
//
//   # the game directory the player starts without an argument
//   [Software\Sorvane\VELM]
//   GAME_SET_DIR = /home/me/games/mygame
//
//   ; values of one game: key "Software\" + the game's key, then its section
//   [Software\MyGame\MyTitle]
//   NAME0 = 太郎
//   FONT = "IPAexゴシック"
//   CDDir = /media/cdrom
//
// - A line whose first non-blank character is '#' or ';' is a comment; blank
//   lines are ignored.
// - "[PATH]" starts a section. PATH is the registry key and the section
//   (subkey) joined by one backslash, as on the left of the table of values
//   the engine reads: "Software\Sorvane" + "\" + "VELM". Blanks around PATH
//   are dropped. A section may appear more than once; its values add up.
// - "NAME = VALUE" sets a value of the current section. Blanks (spaces and
//   tabs) around NAME and VALUE are dropped; a VALUE written in double quotes
//   keeps its inner text as it is (blanks included; there are no escapes).
//   When a NAME appears twice in a section, the later line wins.
// - Section paths and value names are matched ignoring the case of the
//   letters a-z, as the Windows registry does.
// - A line that is none of these (no '=', an unclosed '[', an empty NAME, a
//   value before the first section, text that is not UTF-8) is skipped and
//   reported in Registry::warnings with its line number; the rest of the file
//   still counts. A file larger than 1 MiB or unreadable gives an empty
//   registry and one warning.
//
// Writing a value edits the file's text: the value's last line in its section
// is rewritten (or a line is added at the end of the section's last block, or
// a new section at the end of the file) and every other byte stays as it was.
// A value with blanks at its ends is written in double quotes. A value that
// contains a double quote, a line break or a NUL cannot be written back so
// that it reads the same, and is refused, as are names and section paths that
// would not read back as themselves.
//
// Values are given to the engine in code page 932; a value that has no
// code page 932 form reads as missing (its default). GAME_SET_DIR is a path
// of this system and is given as written (UTF-8).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velm {

struct RegistryValue {
  std::string name;   // UTF-8
  std::string value;  // UTF-8
};

struct RegistrySection {
  std::string path;  // UTF-8, e.g. "Software\\Sorvane\\VELM"
  std::vector<RegistryValue> values;
};

struct Registry {
  std::vector<RegistrySection> sections;
  std::vector<std::string> warnings;  // "line N: reason", for the player's stderr
};

inline constexpr std::size_t kRegistryMaxFileSize = 1 << 20;

// Parses the text of a registry file. Never fails: bad lines become warnings.
Registry parseRegistry(std::string_view text);

// Reads the file at path; an empty path or a missing file gives an empty
// registry.
Registry loadRegistry(const std::string& path);

// The file's location from the given environment values (nullptr = unset);
// "" when none applies.
std::string registryPathFor(const char* velm_registry, const char* xdg_config_home,
                            const char* home);
// The same from this process's environment.
std::string defaultRegistryPath();

// The value NAME under key_path and section (both code page 932, as the
// configuration file gives them), converted to code page 932; nullopt when
// it is missing or has no code page 932 form.
std::optional<std::string> registryValue(const Registry& registry, std::string_view key_path,
                                         std::string_view section, std::string_view name);
// The same with a default for a missing value.
std::string registryString(const Registry& registry, std::string_view key_path,
                           std::string_view section, std::string_view name,
                           std::string_view default_value);

// The text with value NAME of section PATH (both UTF-8, matched ignoring the
// case of a-z) set to VALUE (UTF-8). nullopt, with the reason in `error`,
// when the text is not UTF-8, grows past kRegistryMaxFileSize, or the path,
// name or value cannot be written so as to read back as given.
std::optional<std::string> setRegistryText(std::string_view text, std::string_view path,
                                           std::string_view name, std::string_view value,
                                           std::string& error);

// Sets one value in the registry file at `file`: creates the file and its
// folder when missing, else edits its text (setRegistryText) and replaces it
// through a flushed temporary file in the same folder. A file that cannot be
// read, is larger than kRegistryMaxFileSize or is not UTF-8 is left as it is.
// Returns "" on success, else why nothing was written (an empty `file` means
// no registry location applies).
std::string writeRegistryValue(const std::string& file, std::string_view path,
                               std::string_view name, std::string_view value);

// "GAME_SET_DIR" under "Software\Sorvane", section "VELM", as written (UTF-8);
// empty when missing.
std::string gameSetDirectory(const Registry& registry);

}  // namespace velm
