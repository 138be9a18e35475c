// Reading script sources. By default a source that is valid UTF-8 and holds
// bytes beyond ASCII (or starts with a UTF-8 byte-order mark) is UTF-8, and
// any other source is code page 932; the author may force either. A UTF-8
// source is converted to code page 932 before it is compiled. Also finds
// the bytes of a code page 932 source that are not valid characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velm {

enum class SourceEncoding {
  kAuto,   // UTF-8 when the bytes are valid UTF-8 beyond ASCII, else code page 932
  kCp932,  // code page 932 unless the file starts with a UTF-8 byte-order mark
  kUtf8,   // always UTF-8
};

// One problem found while reading a source: 0-based line, message in UTF-8
// (English, the offending character quoted).
struct SourceIssue {
  int line = 0;
  int column = 0;  // 1-based character of the line; 0 for the whole line
  std::string message;
};

struct DecodedSource {
  std::string bytes;  // code page 932
  bool converted = false;
  std::vector<SourceIssue> issues;
};

// True when the bytes are valid UTF-8 and hold at least one byte beyond ASCII.
bool looksLikeUtf8(std::string_view bytes);

// Converts a source file's bytes to code page 932. A UTF-8 byte-order mark
// selects UTF-8 whatever `encoding` says; the mark is dropped. With kAuto
// a file that looksLikeUtf8 is converted, any other is taken as it is. Characters
// that code page 932 cannot hold, and bytes that are not UTF-8, become '?'
// and are reported with their line and column.
DecodedSource decodeSource(std::string_view file_bytes, SourceEncoding encoding);

// The first bytes of each line of a code page 932 text that do not form a
// valid character.
std::vector<SourceIssue> findInvalidCp932(const std::vector<std::string>& lines);

}  // namespace velm
