// `velm --headless`: runs the program on the headless platform with an event
// script, writing screenshots and state dumps at chosen frames.
#pragma once

#include <string>
#include <vector>

namespace velm {

struct Engine;

// The engine state as a JSON object (strings in UTF-8).
std::string dumpStateJson(const Engine& engine);
// Parses the --headless arguments and runs. Returns the exit status.
int runHeadlessFromArgs(const std::vector<std::string>& args);

}  // namespace velm
