// Handing a web address to the desktop's opener.
//
// Operations: openWebAddress.
#pragma once

#include <string>

namespace velm {

struct Engine;

void openWebAddress(Engine& e, const std::string& address);

}  // namespace velm
