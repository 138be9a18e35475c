// Reading script sources: a source is code page 932, unless it starts with
// a UTF-8 byte-order mark or the author asks for UTF-8 for every file; a
// UTF-8 source is converted to code page 932 before it is compiled. Also
// finds the bytes of a code page 932 source that are not valid characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velm {

enum class SourceEncoding { kCp932, kUtf8 };

// One problem found while reading a source: 0-based line, message in UTF-8
// (English, the offending character quoted).
struct SourceIssue {
  int line = 0;
  std::string message;
};

struct DecodedSource {
  std::string bytes;  // code page 932
  bool converted = false;
  std::vector<SourceIssue> issues;
};

// Converts a source file's bytes to code page 932. A UTF-8 byte-order mark
// selects UTF-8 whatever `encoding` says; the mark is dropped. Characters
// that code page 932 cannot hold, and bytes that are not UTF-8, become '?'
// and are reported with their line and column.
DecodedSource decodeSource(std::string_view file_bytes, SourceEncoding encoding);

// The first bytes of each line of a code page 932 text that do not form a
// valid character.
std::vector<SourceIssue> findInvalidCp932(const std::vector<std::string>& lines);

}  // namespace velm
