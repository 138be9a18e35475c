// Display modes are not built yet: the window stays as it is.
#include "screens/display_modes.h"

namespace velm {

void setScreenMode(Engine&, int) {}

}  // namespace velm
