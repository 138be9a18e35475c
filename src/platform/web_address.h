// Which web addresses the player hands to the desktop: only http://,
// https:// and mailto: (the scheme in any case), so a script cannot make the
// desktop open a local file, run a program or read an option.
//
// Operations: checkWebAddress.
#pragma once

#include <string>
#include <string_view>

namespace velm {

// True when the address may be opened; otherwise false with the reason in
// `why` (ASCII).
bool checkWebAddress(std::string_view address, std::string& why);

}  // namespace velm
