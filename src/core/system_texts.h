// The engine's own player-facing texts and script reports, in CP932 as the
// game data stores text. Each constant has its text beside it.
#pragma once

#include <string_view>

namespace velm {

// Window menu.
inline constexpr const char* kMenuQuit = "\x8FI\x97\xB9";                            // 終了
inline constexpr const char* kMenuSave = "\x83Z\x81[\x83u";                          // セーブ
inline constexpr const char* kMenuLoad = "\x83\x8D\x81[\x83h";                       // ロード
inline constexpr const char* kMenuConfig = "\x90\xDD\x92\xE8";                       // 設定
inline constexpr const char* kMenuStandardSize = "\x95W\x8F\x80\x83T\x83\x43\x83Y";  // 標準サイズ
inline constexpr const char* kMenuMaximise = "\x8D\xC5\x91\xE5\x89\xBB";             // 最大化
inline constexpr const char* kMenuToTitle =
    "\x83^\x83\x43\x83g\x83\x8B\x82\xD6\x96\xDF\x82\xE9";  // タイトルへ戻る
inline constexpr const char* kMenuEndGame = "\x83Q\x81[\x83\x80\x8FI\x97\xB9";  // ゲーム終了
inline constexpr const char* kMenuEndRecollection = "\x89\xF1\x91z\x8FI\x97\xB9";  // 回想終了
// Popup labels: the right-click menu's six items, then the menu bar's.
inline constexpr const char* kPopupMenuLabels[6] = {
    "\x91\x8B\x8F\xC1",                  // 窓消
    "\x83\x58\x83\x4C\x83\x62\x83\x76",  // スキップ
    "\x83\x49\x81\x5B\x83\x67",          // オート
    "\x83\x8D\x83\x4F",                  // ログ
    "\x82\x70\x83\x5A\x81\x5B\x83\x75",  // Ｑセーブ
    "\x82\x70\x83\x8D\x81\x5B\x83\x68",  // Ｑロード
};
inline constexpr const char* kMenuBarLabels[6] = {
    "\x83\x51\x81\x5B\x83\x80\x8F\x49\x97\xB9",  // ゲーム終了
    "\x83\x5E\x83\x43\x83\x67\x83\x8B\x83\x77",  // タイトルヘ
    "\x83\x5A\x81\x5B\x83\x75",                  // セーブ
    "\x83\x8D\x81\x5B\x83\x68",                  // ロード
    "\x90\xDD\x92\xE8",                          // 設定
    "\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45",  // ウィンドウ
};
// The menu bar's second item in a recollection.
inline constexpr const char* kMenuBarEndViewing = "\x8A\xD3\x8F\xDC\x8F\x49\x97\xB9";  // 鑑賞終了
// Confirmations.
inline constexpr const char* kAskEndRecollection =
    "\x89\xF1\x91z\x82\xF0\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81H";  // 回想を終了しますか？
inline constexpr const char* kAskToTitle =
    "\x83^\x83\x43\x83g\x83\x8B\x82\xD6\x96\xDF\x82\xE8\x82\xDC\x82\xB7\x82\xA9\x81H";  // タイトルへ戻りますか？
inline constexpr const char* kAskEndGame =
    "\x83Q\x81[\x83\x80\x82\xF0\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81H";  // ゲームを終了しますか？
inline constexpr const char* kAskChangeName =
    "\x96\xBC\x91O\x82\xF0\x95\xCF\x8DX\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81H";  // 名前を変更しますか？
inline constexpr const char* kNoticeSaved =
    "\x83Z\x81[\x83u\x82\xB5\x82\xDC\x82\xB5\x82\xBD";  // セーブしました
// Shown instead of the notice above when the quick save could not be written.
inline constexpr const char* kNoticeSaveFailed =
    "\x83Z\x81[\x83u\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD";  // セーブできませんでした
// The save and load screen's questions and notices.
inline constexpr const char* kAskOverwrite =
    "\x8f\xe3\x8f\x91\x82\xab\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81\x48";  // 上書きしますか？
inline constexpr const char* kAskDelete =
    "\x8d\xed\x8f\x9c\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81\x48";  // 削除しますか？
inline constexpr const char* kAskLoad =
    "\x83\x8d\x81\x5b\x83\x68\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81\x48";  // ロードしますか？
inline constexpr const char* kAskCopyOver =
    "\x8f\xe3\x8f\x91\x82\xab\x83\x52\x83\x73\x81\x5b\x82\xb5\x82\xdc\x82\xb7\x82\xa9"
    "\x81\x48";  // 上書きコピーしますか？
inline constexpr const char* kNoticeNoSavePage =
    "\x92\xca\x8f\xed\x83\x5a\x81\x5b\x83\x75\x95\x73\x89\xc2\x83\x79\x81\x5b\x83\x57"
    "\x82\xc5\x82\xb7";  // 通常セーブ不可ページです
// Shown when a slot could not be saved, deleted, copied or moved.
inline constexpr const char* kNoticeSlotFileFailed =
    "\x83\x5a\x81\x5b\x83\x75\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x95\xcf\x8d\x58"
    "\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd";  // セーブファイルを変更できませんでした
// Shown when the font the player chose could not be kept in the registry
// for the next start.
inline constexpr const char* kNoticeFontNotKept =
    "\x83\x74\x83\x48\x83\x93\x83\x67\x82\xf0\x95\xdb\x91\xb6\x82\xc5\x82\xab\x82\xdc"
    "\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd";  // フォントを保存できませんでした
// Start-up failures.
inline constexpr const char* kStartScriptMissing =
    "\x8BN\x93\xAE\x82\xC9\x95K\x97v\x82\xC8\x83t\x83@"
    "\x83\x43\x83\x8B\x82\xAA\x82\xDD\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42";  // 起動に必要なファイルがみつかりません。
inline constexpr const char* kVideoMemoryTooSmall =
    "64MB "
    "\x88\xC8\x8F\xE3\x82\xCC\x95K\x97v\x83r\x83\x66\x83I\x83\x81\x83\x82\x83\x8A\x81["
    "\x82\xAA\x95K\x97v\x82\xC5\x82\xB7";  // 64MB 以上の必要ビデオメモリーが必要です
inline constexpr const char* kArchivesMissing =
    "\x8BN\x93\xAE\x82\xC9\x95K\x97v\x82\xC8\x83\x41\x81[\x83J\x83\x43\x83u (vl_scr.vlm, "
    "vl_gra.vlm) \x82\xAA\x82\xDD\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42";  // 起動に必要なアーカイブ
                                                                                             // (vl_scr.vlm,
                                                                                             // vl_gra.vlm)
                                                                                             // がみつかりません。
// Script reports.
inline constexpr const char* kReportScript = "\x83X\x83N\x83\x8A\x83v\x83g";  // スクリプト
inline constexpr const char* kReportMissing = "\x82\xAA\x82\xC8\x82\xA2";     // がない
inline constexpr const char* kReportLabel = "\x83\x89\x83x\x83\x8B:";         // ラベル:
inline constexpr const char* kReportReturnNest =
    "\x83l\x83X\x83g\x83G\x83\x89\x81[\x82\xC5\x83\x8A\x83^\x81["
    "\x83\x93\x82\xC5\x82\xAB\x82\xC8\x82\xA2";  // ネストエラーでリターンできない
inline constexpr const char* kReportBlockNest =
    "\x83u\x83\x8D\x83\x62\x83N\x83l\x83X\x83g\x83G\x83\x89\x81[\x81\x42\x92\xE2\x8E~"
    "\x82\xB5\x82\xDC\x82\xB7\x81\x42";  // ブロックネストエラー。停止します。
inline constexpr const char* kReportBadRecord =
    "\x95s\x90\xB3\x82\xC8\x83\x8C\x83R\x81[\x83h\x81\x42\x92\xE2\x8E~"
    "\x82\xB5\x82\xDC\x82\xB7\x81\x42";  // 不正なレコード。停止します。
inline constexpr const char* kReportCallTooDeep =
    "\x8C\xC4\x82\xD1\x8Fo\x82\xB5\x82\xAA\x90[\x82\xB7\x82\xAC\x82\xE9";  // 呼び出しが深すぎる
inline constexpr const char* kReportBlockTooDeep =
    "\x83u\x83\x8D\x83\x62\x83N\x82\xAA\x90[\x82\xB7\x82\xAC\x82\xE9\x81\x42\x92\xE2\x8E~"
    "\x82\xB5\x82\xDC\x82\xB7\x81\x42";  // ブロックが深すぎる。停止します。
inline constexpr const char* kReportTooManyOptions =
    "\x91I\x91\xF0\x8E\x88\x82\xAA\x91\xBD\x82\xB7\x82\xAC\x82\xE9";  // 選択肢が多すぎる
inline constexpr const char* kReportBadObject =
    "\x95s\x90\xB3\x82\xC8\x83I\x83u\x83W\x83\x46\x83N\x83g\x94\xD4\x8D\x86";  // 不正なオブジェクト番号
inline constexpr const char* kReportBadWatch =
    "\x95s\x90\xB3\x82\xC8WATCH\x94\xD4\x8D\x86";  // 不正なWATCH番号

// Message font names.
inline constexpr const char* kFontMincho = "\x82\x6C\x82\x72 \x96\xBE\x92\xA9";  // ＭＳ 明朝
inline constexpr const char* kFontGothic =
    "\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E";  // ＭＳ ゴシック
inline constexpr const char* kFontMeiryo = "\x83\x81\x83\x43\x83\x8A\x83\x49";  // メイリオ

// The font chooser's top band.
inline constexpr const char* kChooserBoldLabel = "\x91\xbe\x8e\x9a";   // 太字
inline constexpr const char* kChooserNormalLabel = "\x95\x81";         // 普
inline constexpr const char* kChooserLargerLabel = "\x91\xe5";         // 大
inline constexpr const char* kChooserSmallerLabel = "\x8f\xac";        // 小
inline constexpr const char* kChooserApplyLabel = "\x93\x4b\x97\x70";  // 適用
// Variable access and expression reports.
inline constexpr std::string_view kReportOutOfRange =
    "\x95\xcf\x90\x94\x94\xcd\x88\xcd\x8a\x4f\x83\x47\x83\x89\x81\x5b";  // 変数範囲外エラー
inline constexpr std::string_view kReportBadExpression =
    "\x8e\xae\x82\xaa\x82\xa8\x82\xa9\x82\xb5\x82\xa2";  // 式がおかしい
// Damage reports: a picture drawn again after its drawable was lost, and a
// picture sheet whose layout the engine cannot honour.
inline constexpr const char* kReportDrawRetry =
    "\x95\x60\x89\xe6\x83\x8a\x83\x67\x83\x89\x83\x43\x3a";  // 描画リトライ:
inline constexpr const char* kReportDesignFault =
    "\x83\x47\x83\x93\x83\x57\x83\x93\x82\xcc\x90\xdd\x8c\x76\x83\x7e\x83\x58";  // エンジンの設計ミス

// Every text above with its UTF-8 form, for checking.
struct SystemText {
  const char* cp932;
  const char* utf8;
};
inline constexpr SystemText kSystemTexts[] = {
    {kMenuQuit, "終了"},
    {kMenuSave, "セーブ"},
    {kMenuLoad, "ロード"},
    {kMenuConfig, "設定"},
    {kMenuStandardSize, "標準サイズ"},
    {kMenuMaximise, "最大化"},
    {kMenuToTitle, "タイトルへ戻る"},
    {kMenuEndGame, "ゲーム終了"},
    {kMenuEndRecollection, "回想終了"},
    {kAskEndRecollection, "回想を終了しますか？"},
    {kAskToTitle, "タイトルへ戻りますか？"},
    {kAskEndGame, "ゲームを終了しますか？"},
    {kAskChangeName, "名前を変更しますか？"},
    {kStartScriptMissing, "起動に必要なファイルがみつかりません。"},
    {kVideoMemoryTooSmall, "64MB 以上の必要ビデオメモリーが必要です"},
    {kArchivesMissing, "起動に必要なアーカイブ (vl_scr.vlm, vl_gra.vlm) がみつかりません。"},
    {kReportScript, "スクリプト"},
    {kReportMissing, "がない"},
    {kReportLabel, "ラベル:"},
    {kReportReturnNest, "ネストエラーでリターンできない"},
    {kReportBlockNest, "ブロックネストエラー。停止します。"},
    {kReportBadRecord, "不正なレコード。停止します。"},
    {kReportCallTooDeep, "呼び出しが深すぎる"},
    {kReportBlockTooDeep, "ブロックが深すぎる。停止します。"},
    {kReportTooManyOptions, "選択肢が多すぎる"},
    {kReportBadObject, "不正なオブジェクト番号"},
    {kReportBadWatch, "不正なWATCH番号"},
    {kNoticeSaved, "セーブしました"},
    {kNoticeSaveFailed, "セーブできませんでした"},
    {kNoticeFontNotKept, "フォントを保存できませんでした"},
    {kFontMincho, "ＭＳ 明朝"},
    {kFontGothic, "ＭＳ ゴシック"},
    {kFontMeiryo, "メイリオ"},
    {kChooserBoldLabel, "太字"},
    {kChooserNormalLabel, "普"},
    {kChooserLargerLabel, "大"},
    {kChooserSmallerLabel, "小"},
    {kChooserApplyLabel, "適用"},
    {kReportOutOfRange.data(), "変数範囲外エラー"},
    {kReportBadExpression.data(), "式がおかしい"},
    {kReportDrawRetry, "描画リトライ:"},
    {kReportDesignFault, "エンジンの設計ミス"},
};

}  // namespace velm
