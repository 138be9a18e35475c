// Voiced and semi-voiced kana in UTF-8 text: font names from fontconfig may
// spell が as か followed by the combining mark U+3099, which code page 932
// can only show as a separate ゛. These put the marks on their kana and take
// them off again, for the kana that have a precomposed form.
//
// Operations: composeKanaMarks, decomposeKanaMarks.
#pragma once

#include <string>
#include <string_view>

namespace velm {

// Each kana followed by U+3099 or U+309A that has a precomposed voiced or
// semi-voiced form becomes that form; everything else is kept as it is
// (also bytes that are not UTF-8).
std::string composeKanaMarks(std::string_view utf8);
// The reverse: each precomposed voiced or semi-voiced kana becomes its base
// kana followed by the combining mark.
std::string decomposeKanaMarks(std::string_view utf8);

}  // namespace velm
