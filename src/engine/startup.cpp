#include "engine/startup.h"

#include "engine/engine.h"
#include "engine/system_texts.h"

namespace velm {


void buildWindowMenu(Engine& e) {
  Platform& p = e.platform;
  p.addMenuItem("", kMenuQuit);
  p.addMenuItem(kMenuQuit, kMenuToTitle);
  p.addMenuItem(kMenuQuit, kMenuEndGame);
  p.addMenuItem("", kMenuSave);
  p.addMenuItem("", kMenuLoad);
  p.addMenuItem("", kMenuConfig);
  p.addMenuItem("", kMenuMaximise);
}

void initialiseEngine(Engine& e) {
  // The subsystems arrive one by one; for now the story state starts running.
  e.state.scene_state = 1;
}

}  // namespace velm
