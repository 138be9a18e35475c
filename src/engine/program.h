// The program entry in its order: configuration, platform options, start-up,
// frame loop, shutdown.
#pragma once

namespace velm {

struct Engine;

// Reads the configuration; on failure prints one line naming the file and
// the folder and returns true.
bool readEngineConfig(Engine& engine);
// Configures the platform from the configuration and opens the window.
// True = failed.
bool configurePlatform(Engine& engine);
// Runs the whole program on an Engine whose options are set. Returns the
// process exit status.
int runProgram(Engine& engine);

}  // namespace velm
