#include "engine/startup.h"

#include "engine/engine.h"

namespace velm {

namespace {
// Window-menu labels (CP932).
constexpr const char* kMenuQuit = "\x8F\x49\x97\xB9";                 // 終了
constexpr const char* kMenuSave = "\x83\x5A\x81\x5B\x83\x75";         // セーブ
constexpr const char* kMenuLoad = "\x83\x8D\x81\x5B\x83\x68";         // ロード
constexpr const char* kMenuConfig = "\x90\xDD\x92\xE8";               // 設定
constexpr const char* kMenuMaximise = "\x8D\xC5\x91\xE5\x89\xBB";     // 最大化
constexpr const char* kMenuToTitle =
    "\x83\x5E\x83\x43\x83\x67\x83\x8B\x82\xD6\x96\xDF\x82\xE9";         // タイトルへ戻る
constexpr const char* kMenuEndGame = "\x83\x51\x81\x5B\x83\x80\x8F\x49\x97\xB9";  // ゲーム終了
}  // namespace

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
