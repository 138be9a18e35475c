// The backlog: the list of past pages (overlay_mode 2) and the in-window
// replay of past pages (overlay_mode 3), with voice replay.
//
// Operations: openBacklogList, closeBacklogList, backlogFrame,
// openBacklogReplay, closeBacklogReplay; the rows kBacklogListScreen and
// kBacklogReplayScreen of the screen table.
#pragma once

#include "screens/screen_ops.h"

namespace velm {

struct Engine;

void openBacklogList(Engine& e);
void closeBacklogList(Engine& e);
// The list's tick: scrolling while an arrow is held.
void backlogFrame(Engine& e);
void openBacklogReplay(Engine& e);
void closeBacklogReplay(Engine& e);

extern const ScreenOps kBacklogListScreen;
extern const ScreenOps kBacklogReplayScreen;

}  // namespace velm
