/*
 * Reads and edits an INI-style registry file made of UTF-8 `[section]` headers and `NAME = VALUE`
 * lines. parseRegistry turns text into sections in file order and collects per-line warnings, and
 * loadRegistry reads the file and prefixes those warnings with its path. Lookups go through
 * findValue, where section paths and names compare ignoring ASCII case and the last matching line
 * wins; registryValue converts CP932 arguments to UTF-8 and the result back. Writing runs
 * writeRegistryValue, then setRegistryText, which edits the text in place and checks the edit by
 * parsing it again, then replaceKeepingMode, which swaps the file in through a temporary file and
 * rename.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/cp932.h"
#include "platform/files.h"

namespace velm {

namespace {

// Only spaces and tabs count as blanks. A trailing '\r' must be removed before this is called.
std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    // Longer overlong forms and surrogates show only after decoding. For example, E0 80 80 decodes
    // to 0, which is below 0x800, so it fails.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += len;
  }
  return true;
}

std::string lineWarning(std::size_t line, const char* reason) {
  return "line " + std::to_string(line) + ": " + reason;
}

// A later section with the same path but without the name does not hide an earlier one, because
// the search goes on to earlier sections. The pointer stays valid only while `registry` is
// unchanged.
const RegistryValue* findValue(const Registry& registry, std::string_view path,
                               std::string_view name) {
  // Sections may repeat and names may repeat: the last line wins, so search
  // from the end.
  for (auto s = registry.sections.rbegin(); s != registry.sections.rend(); ++s) {
    if (!equalsIgnoreAsciiCase(s->path, path)) continue;
    for (auto v = s->values.rbegin(); v != s->values.rend(); ++v) {
      if (equalsIgnoreAsciiCase(v->name, name)) return &*v;
    }
  }
  return nullptr;
}

// An empty string gives false.
bool hasBlankAtAnEnd(std::string_view s) {
  return !s.empty() &&
         (s.front() == ' ' || s.front() == '\t' || s.back() == ' ' || s.back() == '\t');
}

bool hasAnyOf(std::string_view s, std::string_view chars) {
  return s.find_first_of(chars) != std::string_view::npos;
}

// The explicit length of 3 makes the NUL one of the searched characters. A plain literal would end
// the view at the NUL.
constexpr std::string_view kLineBreakOrNul{"\r\n\0", 3};

// Why a path, name or value cannot be written so that it reads back as
// given; "" when it can.
const char* unwritable(std::string_view path, std::string_view name, std::string_view value) {
  // A path must be non-empty and have no blanks at its ends, because parseRegistry trims a
  // header's path and would read back something different.
  if (path.empty() || hasBlankAtAnEnd(path) || hasAnyOf(path, kLineBreakOrNul) || !isUtf8(path)) {
    return "the section path is empty, has blanks at its ends, a line break or is not UTF-8";
  }
  // These mirror how parseRegistry reads a line. A leading '#' or ';' makes it a comment, a
  // leading '[' a header, and the first '=' splits name from value.
  if (name.empty() || hasBlankAtAnEnd(name) || hasAnyOf(name, kLineBreakOrNul) ||
      hasAnyOf(name, "=") || name.front() == '#' || name.front() == ';' || name.front() == '[' ||
      !isUtf8(name)) {
    return "the value name cannot be written as a registry line";
  }
  // A value may be empty or have blanks at its ends, since setRegistryText quotes those. Any
  // double quote is refused, so stripping one pair of surrounding quotes always gives the value
  // back.
  if (hasAnyOf(value, kLineBreakOrNul) || hasAnyOf(value, "\"") || !isUtf8(value)) {
    return "the value holds a double quote, a line break or text that is not UTF-8";
  }
  // Callers test the first character; empty means writable.
  return "";
}

}  // namespace

Registry parseRegistry(std::string_view text) {
  Registry reg;
  // A UTF-8 byte order mark at the start is skipped.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  RegistrySection* current = nullptr;
  std::size_t line_no = 0;
  std::size_t pos = 0;
  // Lines end at LF, and a last line without one is still read. A final LF adds no empty line,
  // because the loop stops at the end.
  while (pos < text.size()) {
    ++line_no;
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trimBlanks(line);
    // Comments are whole lines only. A ';' or '#' later in a line stays part of the value.
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (!isUtf8(line)) {
      reg.warnings.push_back(lineWarning(line_no, "not UTF-8 text; line skipped"));
    } else if (line.front() == '[') {
      // A bad header clears current, so the values after it are warned about rather than landing
      // in the previous section.
      if (line.back() != ']') {
        reg.warnings.push_back(lineWarning(line_no, "section header without ']'; line skipped"));
        current = nullptr;
      } else {
        // "[ A\B ]" gives the path "A\B", and "[]" gives an empty path.
        std::string_view path = trimBlanks(line.substr(1, line.size() - 2));
        reg.sections.push_back(RegistrySection{std::string(path), {}});
        // This pointer into the vector is reset at every push_back, so any reallocation never
        // leaves it dangling.
        current = &reg.sections.back();
      }
    } else {
      // The split is at the first '=', so a value may itself contain '='.
      std::size_t eq = line.find('=');
      if (eq == std::string_view::npos) {
        reg.warnings.push_back(lineWarning(line_no, "expected NAME = VALUE; line skipped"));
      } else if (trimBlanks(line.substr(0, eq)).empty()) {
        reg.warnings.push_back(lineWarning(line_no, "empty value name; line skipped"));
      } else if (current == nullptr) {
        reg.warnings.push_back(lineWarning(line_no, "value outside a section; line skipped"));
      } else {
        std::string_view value = trimBlanks(line.substr(eq + 1));
        // One pair of surrounding quotes is removed, keeping blanks inside them: `"  x "` gives `
        // x `. A lone `"` stays.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
          value = value.substr(1, value.size() - 2);
        }
        current->values.push_back(
            RegistryValue{std::string(trimBlanks(line.substr(0, eq))), std::string(value)});
      }
    }
  }
  return reg;
}

Registry loadRegistry(const std::string& path) {
  // An empty path, meaning no location applies, gives an empty registry with no warnings.
  if (path.empty()) return {};
  // Read without waiting and only when a regular file of at most 1 MiB.
  auto bytes = readFile(path, kRegistryMaxFileSize);
  if (!bytes) {
    Registry reg;
    const std::string why = whyNotReadable(path, kRegistryMaxFileSize);
    // A missing file is the normal first-run case and is silent. Any other reason becomes a
    // warning.
    if (why != "no such file") reg.warnings.push_back(path + ": " + why + "; ignored");
    return reg;
  }
  Registry reg =
      parseRegistry(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  // Warnings from parseRegistry name only the line, so the file path is added in front.
  for (std::string& w : reg.warnings) w = path + ": " + w;
  return reg;
}

// The first of the three that applies wins. XDG_CONFIG_HOME counts only when it is absolute, and
// for example HOME="/h" gives "/h/.config/velm/registry.ini". Nothing applying gives "".
std::string registryPathFor(const char* velm_registry, const char* xdg_config_home,
                            const char* home) {
  if (velm_registry != nullptr && velm_registry[0] != '\0') return velm_registry;
  if (xdg_config_home != nullptr && xdg_config_home[0] == '/') {
    return std::string(xdg_config_home) + "/velm/registry.ini";
  }
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/velm/registry.ini";
  return {};
}

std::string defaultRegistryPath() {
  return registryPathFor(std::getenv("VELM_REGISTRY"), std::getenv("XDG_CONFIG_HOME"),
                         std::getenv("HOME"));
}

std::optional<std::string> registryValue(const Registry& registry, std::string_view key_path,
                                         std::string_view section, std::string_view name) {
  // Key path and section are joined with one backslash. For example, "Software\X" and "Y" look up
  // the section "Software\X\Y".
  std::string path = cp932ToUtf8Lossy(key_path) + "\\" + cp932ToUtf8Lossy(section);
  const RegistryValue* v = findValue(registry, path, name);
  if (v == nullptr) return std::nullopt;
  return utf8ToCp932(v->value);
}

std::string registryString(const Registry& registry, std::string_view key_path,
                           std::string_view section, std::string_view name,
                           std::string_view default_value) {
  auto v = registryValue(registry, key_path, section, name);
  // The default is returned only when no line holds the name.
  return v ? *v : std::string(default_value);
}

std::optional<std::string> setRegistryText(std::string_view text, std::string_view path,
                                           std::string_view name, std::string_view value,
                                           std::string& error) {
  // Requiring all of the text to be UTF-8 means every line is, so the scan below agrees with
  // parseRegistry without checking each line.
  if (!isUtf8(text)) {
    error = "the file is not UTF-8 text";
    return std::nullopt;
  }
  if (const char* why = unwritable(path, name, value); why[0] != '\0') {
    error = why;
    return std::nullopt;
  }
  // New lines follow the first line's ending. Text starting "a\r\n" gives CRLF, and text with no
  // LF, or empty text, gives LF.
  const std::size_t first_lf = text.find('\n');
  const std::string_view eol =
      first_lf != std::string_view::npos && first_lf > 0 && text[first_lf - 1] == '\r' ? "\r\n"
                                                                                       : "\n";
  // Blanks at a value's ends would be trimmed on reading back, so such a value is written inside
  // quotes.
  const std::string shown =
      hasBlankAtAnEnd(value) ? "\"" + std::string(value) + "\"" : std::string(value);
  auto valueText = [&](std::string_view written_name) {
    std::string line(written_name);
    // An empty value is written as "NAME =" with no trailing blank.
    line += shown.empty() ? " =" : " = " + shown;
    return line;
  };

  // The same reading of the lines as parseRegistry: which section a line is
  // in, and which lines are values.
  std::size_t begin = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  bool in_section = false;
  bool in_match = false;
  std::size_t replace_from = std::string_view::npos;  // the value's last line, without its end
  std::size_t replace_to = 0;
  std::string_view replace_name;
  std::size_t insert_at = std::string_view::npos;  // after the last line of the section's block
  for (std::size_t pos = begin; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::size_t content_end = end;
    if (content_end > pos && text[content_end - 1] == '\r') --content_end;
    const std::string_view raw = text.substr(pos, content_end - pos);
    const std::string_view line = trimBlanks(raw);
    // This is the offset in `text` where the trimmed line starts, so a replacement keeps the old
    // indentation.
    const std::size_t line_at = pos + static_cast<std::size_t>(line.data() - raw.data());
    pos = next;
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      // A header without ']' ends section membership, so the values after it are ignored, just as
      // parseRegistry skips them.
      in_section = line.back() == ']';
      in_match =
          in_section && equalsIgnoreAsciiCase(trimBlanks(line.substr(1, line.size() - 2)), path);
      // An insertion point after the header lets a section with no values still receive the new
      // line. Each later value in a matching section moves the point past that value.
      if (in_match) insert_at = next;
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || !in_section) continue;
    const std::string_view line_name = trimBlanks(line.substr(0, eq));
    if (line_name.empty() || !in_match) continue;
    insert_at = next;
    // The last matching line is the one findValue reads, so that is the line replaced.
    if (equalsIgnoreAsciiCase(line_name, name)) {
      replace_from = line_at;
      replace_to = content_end;  // blanks after the old value go with it
      replace_name = line_name;
    }
  }

  std::string out;
  if (replace_from != std::string_view::npos) {
    // The name keeps its spelling; blanks before it and the line end stay.
    out.append(text.substr(0, replace_from));
    out += valueText(replace_name);
    out.append(text.substr(replace_to));
  } else if (insert_at != std::string_view::npos) {
    out.append(text.substr(0, insert_at));
    if (!out.empty() && out.back() != '\n') out += eol;
    out += valueText(name);
    out += eol;
    out.append(text.substr(insert_at));
  } else {
    out.append(text);
    // Text that is empty, or only a byte order mark, gets no leading line breaks.
    if (out.size() > begin) {
      if (out.back() != '\n') out += eol;
      out += eol;  // a blank line before the new section
    }
    out += "[";
    out.append(path);
    out += "]";
    out += eol;
    out += valueText(name);
    out += eol;
  }
  // The limit matches the one loadRegistry reads with, so a file grown past it could not be loaded
  // again.
  if (out.size() > kRegistryMaxFileSize) {
    error = "the file would grow past 1 MiB";
    return std::nullopt;
  }
  // What is written must read back as the value given.
  const Registry written = parseRegistry(out);
  const RegistryValue* check = findValue(written, path, name);
  if (check == nullptr || check->value != value) {
    error = "the value would not read back as written";
    return std::nullopt;
  }
  return out;
}

namespace {

// Replaces `target` with `text` through a flushed temporary file beside it,
// giving the new file the old one's mode and owner (a new file gets 0644).
// "" on success, else why.
std::string replaceKeepingMode(const std::string& target, const std::string& text,
                               const struct stat* old) {
  // The temporary file sits beside the target so the final rename stays within one filesystem.
  // mkostemp fills in the X's with a unique name.
  std::string tmp = target + ".tmp-XXXXXX";
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return target + ": cannot be written (" + std::strerror(errno) + ")";
  int err = 0;
  std::size_t done = 0;
  // Partial writes continue where they stopped, and EINTR retries. A write of zero bytes is
  // treated as ENOSPC so the loop cannot spin.
  while (done < text.size() && err == 0) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  // A failed fchown is an error only when the old file is not already owned by this process's
  // effective user and group.
  if (err == 0 && old != nullptr && ::fchown(fd, old->st_uid, old->st_gid) != 0 &&
      (old->st_uid != ::geteuid() || old->st_gid != ::getegid())) {
    err = errno;
  }
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
  // type bits.
  if (err == 0 && ::fchmod(fd, old != nullptr ? (old->st_mode & 07777) : 0644) != 0) err = errno;
  // Flushing before the rename means the name never points at unflushed content.
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(tmp.c_str(), target.c_str()) != 0) err = errno;
  // On any failure the temporary file is removed and the target is left as it was.
  if (err != 0) {
    ::unlink(tmp.c_str());
    return target + ": cannot be written (" + std::strerror(err) + ")";
  }
  // The directory is flushed so the rename itself persists. Errors here are ignored, because the
  // file has already been replaced.
  const std::string folder = std::filesystem::path(target).parent_path().string();
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return "";
}

}  // namespace

std::string writeRegistryValue(const std::string& file, std::string_view path,
                               std::string_view name, std::string_view value) {
  if (file.empty()) {
    return "no registry file applies (VELM_REGISTRY, XDG_CONFIG_HOME and HOME are unset)";
  }
  // A registry file that is a symbolic link is written where it points, so
  // the link stays.
  std::string target = file;
  // realpath resolves every link in the chain, so a link to a link ends at the real file. A
  // dangling link is refused rather than replaced.
  struct stat link {};
  if (::lstat(file.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char* real = ::realpath(file.c_str(), nullptr);
    if (real == nullptr) {
      return file + ": a symbolic link to nothing that exists; not written";
    }
    target = real;
    std::free(real);
  }
  std::string text;
  struct stat st {};
  // A missing target leaves `text` empty, so a new file holding just the section and value is
  // created. Other stat failures stop the write.
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists) {
    if (!S_ISREG(st.st_mode)) return target + ": is not a regular file; not written";
    auto bytes = readFile(target, kRegistryMaxFileSize);
    if (!bytes) {
      return target + ": " + whyNotReadable(target, kRegistryMaxFileSize) + "; not written";
    }
    text.assign(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  } else if (errno != ENOENT) {
    return target + ": cannot be read; not written";
  }
  std::string error;
  std::optional<std::string> edited = setRegistryText(text, path, name, value, error);
  if (!edited) return target + ": " + error + "; not written";
  // Missing parent directories are created, which a first write to the default path under .config
  // needs.
  const std::filesystem::path folder = std::filesystem::path(target).parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return folder.string() + ": cannot be made (" + ec.message() + "); not written";
  }
  return replaceKeepingMode(target, *edited, exists ? &st : nullptr);
}

std::string gameSetDirectory(const Registry& registry) {
  // The value is returned as stored in UTF-8, without the CP932 conversion registryValue does. An
  // absent value gives "".
  const RegistryValue* v = findValue(registry, "Software\\Sorvane\\VELM", "GAME_SET_DIR");
  return v ? v->value : std::string();
}

}  // namespace velm
