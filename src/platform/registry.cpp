#include "platform/registry.h"

#include <cstdlib>

#include "platform/cp932.h"
#include "platform/files.h"

namespace velm {

namespace {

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

}  // namespace

Registry parseRegistry(std::string_view text) {
  Registry reg;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  RegistrySection* current = nullptr;
  std::size_t line_no = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    ++line_no;
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trimBlanks(line);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (!isUtf8(line)) {
      reg.warnings.push_back(lineWarning(line_no, "not UTF-8 text; line skipped"));
    } else if (line.front() == '[') {
      if (line.back() != ']') {
        reg.warnings.push_back(lineWarning(line_no, "section header without ']'; line skipped"));
        current = nullptr;
      } else {
        std::string_view path = trimBlanks(line.substr(1, line.size() - 2));
        reg.sections.push_back(RegistrySection{std::string(path), {}});
        current = &reg.sections.back();
      }
    } else {
      std::size_t eq = line.find('=');
      if (eq == std::string_view::npos) {
        reg.warnings.push_back(lineWarning(line_no, "expected NAME = VALUE; line skipped"));
      } else if (trimBlanks(line.substr(0, eq)).empty()) {
        reg.warnings.push_back(lineWarning(line_no, "empty value name; line skipped"));
      } else if (current == nullptr) {
        reg.warnings.push_back(lineWarning(line_no, "value outside a section; line skipped"));
      } else {
        std::string_view value = trimBlanks(line.substr(eq + 1));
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
  if (path.empty()) return {};
  if (!fileExists(path)) {
    Registry reg;
    if (directoryExists(path)) reg.warnings.push_back(path + ": is not a file; ignored");
    return reg;
  }
  auto bytes = readFile(path, kRegistryMaxFileSize);
  if (!bytes) {
    Registry reg;
    reg.warnings.push_back(path + ": cannot be read or is larger than 1 MiB; ignored");
    return reg;
  }
  Registry reg =
      parseRegistry(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  for (std::string& w : reg.warnings) w = path + ": " + w;
  return reg;
}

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
  std::string path = cp932ToUtf8Lossy(key_path) + "\\" + cp932ToUtf8Lossy(section);
  const RegistryValue* v = findValue(registry, path, name);
  if (v == nullptr) return std::nullopt;
  return utf8ToCp932(v->value);
}

std::string registryString(const Registry& registry, std::string_view key_path,
                           std::string_view section, std::string_view name,
                           std::string_view default_value) {
  auto v = registryValue(registry, key_path, section, name);
  return v ? *v : std::string(default_value);
}

std::string gameSetDirectory(const Registry& registry) {
  const RegistryValue* v = findValue(registry, "Software\\Sorvane\\VELM", "GAME_SET_DIR");
  return v ? v->value : std::string();
}

}  // namespace velm
