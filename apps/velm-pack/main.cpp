// velm-pack: the game author's tool for resource archives, pictures, music
// and the configuration file.
#include <cstdio>
#include <cstring>
#include <exception>

#include "commands.h"
#include "starter_game.h"

namespace {

void usage(std::FILE* out) {
  std::fputs(
      "usage: velm-pack COMMAND [ARGS...]\n"
      "\n"
      "  new DIR [--size WxH]    write a small, complete game to start from\n"
      "  config build DESC OUT   build _CONFIG.VLM from a readable description\n"
      "  config dump FILE        print a _CONFIG.VLM as a description\n"
      "  config init [WxH]       print a commented starter description\n"
      "  music ...               encode and inspect ZUVO music (velm-pack music --help)\n"
      "  save dump FILE [--json] print a save file (persistent data or slot)\n"
      "  save preview SLOT OUT   write a slot's preview picture as PNG\n"
      "  archive commands        velm-pack help archive\n"
      "\n"
      "Every command accepts --help.\n",
      out);
}

int run(int argc, char** argv) {
  // Every argument names a file, a folder or a choice: an empty one names
  // nothing and is refused before anything is read or written.
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '\0') continue;
    std::fprintf(stderr,
                 "velm-pack: argument %d (after '%s') is empty and names no file or folder\n", i,
                 argv[i - 1]);
    return 2;
  }
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
      std::strcmp(argv[1], "help") == 0) {
    if (argc >= 3 && std::strcmp(argv[2], "archive") == 0) {
      return velm::archiveCommand("--help", {});
    }
    usage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  std::string cmd = argv[1];
  velm::Args args(argv + 2, argv + argc);
  // "--help" anywhere after a command asks for that command's usage.
  bool help = false;
  for (const std::string& a : args) help = help || a == "--help" || a == "-h";
  if (help && (cmd == "config" || cmd == "music" || cmd == "save" || cmd == "new")) {
    args = {"--help"};
  }
  if (cmd == "config") return velm::configCommand(args);
  if (cmd == "new") return velm::newGameCommand(args);
  if (cmd == "music") return velm::musicCommand(args);
  if (cmd == "save") return velm::saveCommand(args);
  if (velm::isArchiveCommand(cmd)) return velm::archiveCommand(cmd, args);
  std::fprintf(stderr, "velm-pack: unknown command '%s'\n", cmd.c_str());
  usage(stderr);
  return 2;
}

}  // namespace

// Nothing thrown below reaches the C++ runtime's abort.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& ex) {
    std::fprintf(stderr, "velm-pack: stopped by an internal error: %s\n", ex.what());
  } catch (...) {
    std::fprintf(stderr, "velm-pack: stopped by an internal error\n");
  }
  return 1;
}
