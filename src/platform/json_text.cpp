/*
 * Escapes a UTF-8 byte string into quoted JSON text byte by byte. Only quote, backslash and bytes
 * below 0x20 are rewritten, so multi-byte sequences pass through unchanged.
 */
#include "platform/json_text.h"

#include <cstdio>

namespace velm {

void appendJsonString(std::string& out, std::string_view utf8) {
  out.push_back('"');
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

}  // namespace velm
