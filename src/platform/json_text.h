// JSON text for the dumps the player and the tools write.
//
// Operations: appendJsonString.
#pragma once

#include <string>
#include <string_view>

namespace velm {

// Appends `utf8` as a quoted JSON string: quotes, backslashes and control
// characters escaped, everything else as it stands.
void appendJsonString(std::string& out, std::string_view utf8);

}  // namespace velm
