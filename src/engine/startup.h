// Start-up of every subsystem in its fixed order, and the window menu.
#pragma once

namespace velm {

struct Engine;

// Builds the window menu with its items.
void buildWindowMenu(Engine& engine);
// Initialises the subsystems; sets quit_requested when start-up must not go
// on.
void initialiseEngine(Engine& engine);

}  // namespace velm
