// Fields of comma- or colon-separated lines, and "$"-hexadecimal numbers:
// how every command parameter, rule line and small text table is read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velm {

// Field n (from 0) of the text; empty when the text is empty or has no
// field n. Leading spaces and tabs of the whole text are skipped; ',' and ':'
// both separate fields.
std::string lineParam(std::string_view text, int n);
// As lineParam, but "_EOL_" where the text is empty or has no field n.
std::string lineParamOrEnd(std::string_view text, int n);
// parseNumber of field n, or 0.
std::int32_t lineNumberParam(std::string_view text, int n);
// Decimal, or hexadecimal after '$'; optional leading '-'; leading blanks
// skipped; the first other character ends the number.
std::int32_t parseNumber(std::string_view text);

}  // namespace velm
