#!/bin/sh
# The floors of the engine library and the records each module owns, shared
# by the floor guard and the counts it prints. Sourced, not run.
#
# Floors, bottom first (a folder includes only folders on lower floors;
# graphics and sound, both on floor 1, never include each other):
#   0 core   1 graphics, sound   2 text   3 script/interpreter
#   4 screens   5 engine   6 debug

engine_folders="core graphics sound text script/interpreter screens engine debug"

# Maps a path relative to src/ to its folder and floor; the awk program
# shared by both listings.
floors_awk='
function folder(p) {
  if (p ~ /^script\/interpreter\/line_fields\./) return "lines"
  if (p ~ /^script\/interpreter\//) return "script/interpreter"
  sub(/\/.*/, "", p); return p
}
function floor_of(f) {
  if (f == "core") return 0
  if (f == "graphics" || f == "sound") return 1
  if (f == "text") return 2
  if (f == "script/interpreter") return 3
  if (f == "screens") return 4
  if (f == "engine") return 5
  if (f == "debug") return 6
  return -1
}
# The folder owning a member of the Engine value; "shared" for the records
# every folder may use (state, configuration, variables, platform, options,
# the start-up settings and the report sink).
function owner(r) {
  if (r == "interp") return "script/interpreter"
  if (r == "graphics" || r == "sound" || r == "text") return r
  if (r ~ /^(save|panel|backlog_view|save_screen|config_screen|gallery|movie|screens)$/) return "screens"
  if (r == "debug" || r == "small_glyphs") return "debug"
  return "shared"
}
'

# engine_files SRC: every source file of the engine library, relative to SRC.
engine_files() {
  (cd "$1" && for f in $engine_folders; do ls "$f"/*.h "$f"/*.cpp 2>/dev/null || true; done) |
    grep -v '^script/interpreter/line_fields\.' |
    grep -vE '^sound/(ogg_vorbis|wav|zuvo|pcm)\.'
}

# upward_includes SRC: "file: includes header" for every include of an engine
# file that reaches a floor above its own, or a sibling server on its floor.
upward_includes() {
  (cd "$1" && engine_files . | xargs grep -H '^#include "' ) |
    awk -v q='"' "$floors_awk"'
    {
      file = $0; sub(/:.*/, "", file)
      inc = $0; sub(/^[^"]*"/, "", inc); sub(/".*/, "", inc)
      from = folder(file); to = folder(inc)
      if (from == to) next
      a = floor_of(from); b = floor_of(to)
      if (b < 0) next
      if (b > a || (b == a && a == 1)) print file ": includes " inc
    }'
}

# record_uses SRC: "folder: record count" for every module record a folder
# below engine/ reaches in another module's folder.
record_uses() {
  (cd "$1" && engine_files . | grep -vE '^(engine|debug)/' | xargs grep -HoE '\<(e|engine)\.[a-z_]+\>') |
    awk "$floors_awk"'
    {
      file = $0; sub(/:.*/, "", file)
      rec = $0; sub(/^[^:]*:[a-z]+\./, "", rec)
      from = folder(file); o = owner(rec)
      if (o == "shared" || o == from) next
      n[from ": " rec]++
    }
    END { for (k in n) print k " " n[k] }' | sort
}
