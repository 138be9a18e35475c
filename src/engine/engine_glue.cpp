// Handing a web address to the desktop's opener.
#include "engine/engine_glue.h"

#include "core/system_variables.h"
#include "engine/engine.h"
#include "platform/cp932.h"
#include "platform/web_address.h"
#include "screens/display_modes.h"
#include "script/interpreter/interpreter.h"

namespace velm {

void openWebAddress(Engine& e, const std::string& address) {
  // The platform opens only web and mail addresses, without waiting for the
  // desktop's handler; every address asked for is in the reports.
  std::string why;
  // The browser opens behind a full-screen picture or one stretched over the
  // desktop, so the game goes back to its window first.
  if (checkWebAddress(address, why) &&
      settingValue(e.vars, kSettingScreenMode) != kScreenWindowed) {
    setScreenMode(e, kScreenWindowed);
  }
  if (e.platform.openWebAddress(address, why)) {
    reportScriptLine(e, "WEB " + address + ": refused: " + why);
  } else {
    reportScriptLine(e, "WEB " + address + ": opened");
  }
}

}  // namespace velm
