// Player-facing texts of the window menu and the input routing, in CP932.
#pragma once

namespace velm {

inline constexpr const char* kMenuQuit = "\x8F\x49\x97\xB9";  // 終了
inline constexpr const char* kMenuSave = "\x83\x5A\x81\x5B\x83\x75";  // セーブ
inline constexpr const char* kMenuLoad = "\x83\x8D\x81\x5B\x83\x68";  // ロード
inline constexpr const char* kMenuConfig = "\x90\xDD\x92\xE8";  // 設定
inline constexpr const char* kMenuStandardSize = "\x95\x57\x8F\x80\x83\x54\x83\x43\x83\x59";  // 標準サイズ
inline constexpr const char* kMenuMaximise = "\x8D\xC5\x91\xE5\x89\xBB";  // 最大化
inline constexpr const char* kMenuToTitle = "\x83\x5E\x83\x43\x83\x67\x83\x8B\x82\xD6\x96\xDF\x82\xE9";  // タイトルへ戻る
inline constexpr const char* kMenuEndGame = "\x83\x51\x81\x5B\x83\x80\x8F\x49\x97\xB9";  // ゲーム終了
inline constexpr const char* kMenuEndRecollection = "\x89\xF1\x91\x7A\x8F\x49\x97\xB9";  // 回想終了
inline constexpr const char* kAskEndRecollection = "\x89\xF1\x91\x7A\x82\xF0\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48";  // 回想を終了しますか？
inline constexpr const char* kAskToTitle = "\x83\x5E\x83\x43\x83\x67\x83\x8B\x82\xD6\x96\xDF\x82\xE8\x82\xDC\x82\xB7\x82\xA9\x81\x48";  // タイトルへ戻りますか？
inline constexpr const char* kAskEndGame = "\x83\x51\x81\x5B\x83\x80\x82\xF0\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48";  // ゲームを終了しますか？

}  // namespace velm
