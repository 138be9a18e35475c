// Start-up of every subsystem in its fixed order, and the window menu.
#pragma once

#include <string>

namespace velm {

struct Engine;

// Shows a fatal start-up message and waits for the player to read it.
void showFatalMessage(Engine& engine, const std::string& cp932_text);
// Chooses the message font from the registry and the configuration, its size
// from the configuration and the saved size step (G53), and the glyph cell
// size.
void chooseMessageFont(Engine& engine);
// Replaces the window menu with an empty one, then adds its items when
// `with_items` (the windowed display; full screens have none).
void buildWindowMenu(Engine& engine, bool with_items = true);
// Opens the archive catalogue of the game (and of the alternative data
// directory); true = a first volume is missing. Damage is reported.
bool openArchives(Engine& engine);
// Initialises the subsystems; sets quit_requested when start-up must not go
// on.
void initialiseEngine(Engine& engine);

}  // namespace velm
