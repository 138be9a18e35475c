// What the player says about a game's mistakes while it runs: each missing
// resource, script or label once, as "SCRIPT.S:LINE: message" with the line
// counted from 1, and a script that simply ends says nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "archive/picture_codec.h"
#include "core/state_names.h"
#include "script/interpreter/interpreter.h"
#include "script_run/script_test_util.h"

namespace velm {
namespace {

Bytes flatPicture(int w, int h, std::uint32_t colour) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.resize(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < p.pixels.size(); i += 4) std::memcpy(&p.pixels[i], &colour, 4);
  std::string error;
  return *encodePicture(p, error, {});
}

// The script reports of a run (UTF-8): the lines naming a script position,
// and those saying something was not found.
std::vector<std::string> scriptReports(Engine& e) {
  std::vector<std::string> out;
  for (const std::string& r : e.reports) {
    std::string utf8 = cp932ToUtf8Lossy(r);
    if (utf8.find(".S:") != std::string::npos || utf8.find("not found") != std::string::npos) {
      out.push_back(utf8);
    }
  }
  return out;
}

struct ReportCase {
  std::string what;
  std::string start;              // "_start", UTF-8
  std::string sprites;            // "_sprset", or empty
  int click_wait_cells = 0;       // >0: the configuration asks for "sys_clickw"
  std::vector<std::string> want;  // every script report of the run, in order
};

TEST(ScriptReports, EachMistakeOnceAtItsLine) {
  const std::vector<ReportCase> cases = {
      {"missing background",
       "!V1=1\n@BG room,0\n@STOP\n",
       "",
       0,
       {"_START.S:2: picture 'ROOM' not found"}},
      {"missing piece of a sprite group",
       "@SPR hero\n@STOP\n",
       "#RULE_SPR\n#HERO\nBODY,0\nNOPIECE,5,5\n",
       0,
       {"_START.S:1: picture 'NOPIECE' not found"}},
      {"missing sprite group",
       "@SPR heroine\n@STOP\n",
       "#RULE_SPR\n#HERO\nBODY,0\n",
       0,
       {"_START.S:1: picture group '#HEROINE' not found"}},
      {"missing effect and voice",
       "@SE BOOM\n@CV A001\n@STOP\n",
       "",
       0,
       {"_START.S:1: effect 'BOOM' not found", "_START.S:2: voice 'A001' not found"}},
      {"missing music track",
       "@MUSIC 3\n@STOP\n",
       "",
       0,
       {"_START.S:1: music track 3 (BGM03.OGG) not found"}},
      {"missing system picture the configuration asks for",
       "@STOP\n",
       "",
       2,
       {"system picture 'sys_clickw' not found"}},
      {"unknown command built with --allow-unknown",
       "@MUSC 3\n@STOP\n",
       "",
       0,
       {"_START.S:1: unknown command '@MUSC 3' does nothing"}},
      {"missing script: one line",
       "@JMP nowhere\n@STOP\n",
       "",
       0,
       {"_START.S:1: script 'NOWHERE' not found"}},
      {"missing label of another script",
       "@CALL other:THERE\n@STOP\n",
       "",
       0,
       {"_START.S:1: label 'THERE' not found in script 'OTHER'"}},
      {"a mistake met again and again is said once",
       ":TOP\n!V1=V1+1\n@BG room,0\n@IF V1<5 @GO TOP\n@GO NOLABEL\n@STOP\n",
       "",
       0,
       {"_START.S:3: picture 'ROOM' not found", "_START.S:5: label 'NOLABEL' not found"}},
      {"a script that simply ends says nothing", "!V1=1\n@BG BODY,0\n", "", 0, {}},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptRun t("reports");
    t.game.pictures["BODY"] = flatPicture(40, 100, 0xFFFFFF00u);
    // The cells the message window is built from (the fixture has no
    // window picture).
    t.game.pictures["WIN_PARTS"] = flatPicture(48, 48, 0xC0202040u);
    t.game.scripts["other"] = "@STOP\n";
    if (!c.sprites.empty()) t.game.scripts["_sprset"] = c.sprites;
    t.game.config.click_wait.clickWaitCells = static_cast<std::uint8_t>(c.click_wait_cells);
    ASSERT_TRUE(t.start(c.start));
    t.run.runFrames(30);
    EXPECT_EQ(scriptReports(t.e()), c.want);
    EXPECT_EQ(t.e().script_report_count, static_cast<int>(c.want.size()));
  }
}

TEST(ScriptReports, ASummaryLineOnlyWhenThereWereReports) {
  ScriptRun quiet("reports_quiet");
  quiet.game.pictures["WIN_PARTS"] = flatPicture(48, 48, 0xC0202040u);
  ASSERT_TRUE(quiet.start("!V1=1\n"));
  quiet.run.runFrames(10);
  EXPECT_EQ(quiet.e().state.scene_state, kSceneStopped);
  EXPECT_EQ(scriptReportSummary(quiet.e()), "");

  ScriptRun noisy("reports_noisy");
  noisy.game.pictures["WIN_PARTS"] = flatPicture(48, 48, 0xC0202040u);
  ASSERT_TRUE(noisy.start("@BG room,0\n@SE BOOM\n@STOP\n"));
  noisy.run.runFrames(10);
  EXPECT_EQ(scriptReportSummary(noisy.e()),
            "velm: 2 script reports (missing pictures, sounds, scripts or labels); run with "
            "--debug to see them");
}

}  // namespace
}  // namespace velm
