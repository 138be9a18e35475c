#include "platform/web_address.h"

#include "platform/cp932.h"

namespace velm {

bool checkWebAddress(std::string_view address, std::string& why) {
  if (address.empty()) {
    why = "empty address";
    return false;
  }
  // A leading '-' would reach the opener as an option.
  if (address.front() == '-') {
    why = "address begins with '-'";
    return false;
  }
  const std::string upper = upperAscii(address.substr(0, 8));
  for (std::string_view scheme : {"HTTP://", "HTTPS://", "MAILTO:"}) {
    if (upper.starts_with(scheme) && address.size() > scheme.size()) return true;
  }
  why = "only http://, https:// and mailto: addresses are opened";
  return false;
}

}  // namespace velm
