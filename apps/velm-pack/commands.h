// Sub-commands of velm-pack, each in its own source file. Every command takes
// the arguments after its own name and returns the process exit status.
#pragma once

#include <string>
#include <vector>

namespace velm {

using Args = std::vector<std::string>;

// velm-pack config build DESC OUT | config dump FILE
int configCommand(const Args& args);
// Resource archives: build, list, extract, pictures.
int archiveCommand(const std::string& name, const Args& args);
bool isArchiveCommand(const std::string& name);
// ZUVO music: encode, decode, inspect.
int musicCommand(const Args& args);
// Save files: dump (persistent data or slot, text or JSON), preview (PNG).
int saveCommand(const Args& args);

}  // namespace velm
