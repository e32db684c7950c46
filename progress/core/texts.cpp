// SPDX-License-Identifier: GPL-3.0-or-later
// Every text of the progress window and its command line: the English table and the Chinese
// table, entry for entry in the order of Text (texts.h).
#include "progress/core/texts.h"

namespace halvoro::progress {

// English.
constexpr ProgressTexts english_texts{{
    "Halvoro Progress",
    "Reload",
    "Export CSV…",
    "Settings…",
    "Sessions",
    "Date and time",
    "Difficulty",
    "Pointers",
    "Levels",
    "Presses",
    "Short: right",
    "Short: mean",
    "Short: spread",
    "Long: right",
    "Long: mean",
    "Long: spread",
    "Levels completed in the session",
    "The share of these presses judged right",
    "Short presses: mean hold − threshold, how far below the threshold you let go (−200 ms: "
    "0.2 s before it)",
    "Long presses: mean hold − threshold, how much longer than needed you held (+150 ms: 0.15 s "
    "past the threshold)",
    "Standard deviation of hold − threshold for these presses: the smaller, the steadier your "
    "holds",
    "Easy",
    "Normal",
    "Hard",
    "Mouse",
    "Touch screen",
    "Pen",
    "Hold errors",
    "Over time",
    "By pointer",
    "Short presses",
    "Long presses",
    "%1: %2 presses, %3 right, mean %4, spread %5",
    "Hold − threshold (ms)",
    "Presses",
    "Tolerance shown in the game ±%1 (not used in judging)",
    "Tolerance shown in the game ±%1 to ±%2 (not used in judging)",
    "Threshold",
    "Right: let go before the threshold",
    "Right: held at least the threshold",
    "Choose one or more sessions in the list to see their hold errors.",
    "The chosen sessions have no judged presses.",
    "Mean is hold − threshold. Short presses: how far below the threshold you let go; every hold "
    "below it is right. Long presses: how much longer than needed you held; every hold of at "
    "least the threshold is right. Spread: how much your holds vary (standard deviation).",
    "One point per",
    "session",
    "day",
    "Judged right (%)",
    "Mean hold − threshold (ms)",
    "Spread: standard deviation (ms)",
    "Mean reaction time (ms)",
    "No judged presses yet.",
    "The chosen sessions, by what made the presses",
    "Kind of press",
    "Reading the practice record…",
    "No practice recorded yet",
    "Start Halvoro, choose a difficulty and play a level. Every press you make is recorded, and "
    "your progress appears here.",
    "Keeping a record is turned off: turn it on in Settings first.",
    "The practice record cannot be shown",
    "The practice record %1 cannot be read: it is damaged or not a database (%2).",
    "The practice record %1 was written by a newer version of Halvoro (record version %2; this "
    "program reads version %3).",
    "%1 is a database, but not a Halvoro practice record.",
    "The practice record %1 is not a file.",
    "The practice record %1 cannot be opened (%2).",
    "Reading the practice record %1 failed (%2).",
    "The file has been left exactly as it was.",
    "%1 sessions, %2 presses in %3",
    "Export the record as CSV",
    "CSV files (*.csv)",
    "Exporting to %1…",
    "%1 presses exported to %2.",
    "The export to %1 failed: %2",
    "Settings",
    "Practice",
    "Keep a record of my practice",
    "Show hold times",
    "Show judgement marks",
    "Reduce motion",
    "Privacy",
    "Delete all records…",
    "Delete all records?",
    "Every recorded session and press will be deleted for good; this cannot be undone. A game that "
    "is running keeps playing.",
    "Delete all",
    "All records have been deleted.",
    "The records could not be deleted: %1",
    "The settings could not be saved to %1.",
    "Save",
    "Cancel",
    "Close",
    "%1 ms",
    "%1 %",
    "–",
    "…",
    "%1: %2",
    "%1 to %2 ms: %3",
    ". ",
    "; ",
    ", ",
    "Usage: halvoro-progress [--record FILE] [--csv FILE | --sessions-csv FILE]\n"
    "                        [--player NAME] [--from DAY] [--to DAY]\n"
    "                        [--difficulty LIST] [--pointer LIST]\n"
    "Shows your Halvoro practice: every session, your hold errors and your progress.\n"
    "\n"
    "  --csv FILE           write every recorded press to FILE as CSV (- for\n"
    "                       standard output) and exit without opening a window\n"
    "  --sessions-csv FILE  the same, one row per session\n"
    "  --player NAME        export only this player's sessions and presses\n"
    "  --from DAY, --to DAY export or report only the sessions of these days,\n"
    "                       YYYY-MM-DD, both included, in the local time zone\n"
    "  --difficulty LIST    only the sessions of these difficulties, by commas:\n"
    "                       easy, normal, hard\n"
    "  --pointer LIST       only the presses made with these, by commas: mouse,\n"
    "                       touch, pen (with --csv and --report)\n"
    "  --list-players       list the players, the last to practise first: name,\n"
    "                       sessions and the newest session's start (UTC), by tabs\n"
    "  --record FILE        read FILE instead of your practice record, such as one\n"
    "                       the game set aside as damaged; it is never changed\n"
    "  --delete-all --yes   delete every recorded session and press for good, as\n"
    "                       Delete all in the settings does, and exit without\n"
    "                       opening a window; a game that is running keeps playing\n"
    "                       and recording. Without --yes nothing is deleted\n"
    "  --delete-player NAME --yes\n"
    "                       delete one player with all their sessions, presses and\n"
    "                       device tests for good; a game playing as them goes on\n"
    "                       and records them as a new player of that name\n"
    "  --set-goal NAME --kind short|long [--right N] [--spread M]\n"
    "                       set a player's goal for short or long presses: at least\n"
    "                       N % judged right (0 to 100) and a spread under M ms (1 to\n"
    "                       10000); a figure left out has no goal, and with neither\n"
    "                       the kind's goal is cleared\n"
    "  --report FILE.pdf    write a report of the practice as a PDF and exit,\n"
    "                       with --player NAME for one player's, and the filters\n"
    "                       above for some of it\n"
    "  --init-server[=LINE] as the server's administrator: make or upgrade the\n"
    "                       record's tables and its two roles on the clinic's\n"
    "                       PostgreSQL server LINE names (else halvoro.conf's\n"
    "                       [record] server), and exit\n"
    "  --help               show this help and exit\n"
    "  --version            show the version and exit\n"
    "\n"
    "A CSV file is readable by you alone, like the record, and starts with a UTF-8\n"
    "byte order mark for spreadsheet programs; standard output gets plain CSV.\n"
    "The practice record is read from %1; it changes only when you delete it\n"
    "in the settings or with --delete-all. The settings are kept in %2.\n",
    "halvoro-progress %1\n",
    "halvoro-progress: unknown option %1 (see --help)",
    "halvoro-progress: %1 needs a file name, or - for standard output",
    "halvoro-progress: %1 is given more than once",
    "halvoro-progress: unexpected argument %1 (see --help)",
    "halvoro-progress: cannot write %1: %2",
    "halvoro-progress: %1",
    "standard output",
    "halvoro-progress: give --csv or --sessions-csv, not both",
    "halvoro-progress: --record needs a file name",
    "Export sessions…",
    "Export the sessions as CSV",
    "%1 sessions exported to %2.",
    "An earlier record was found damaged and set aside as %1; its sessions are not shown here.",
    "Open it read-only",
    "%1 – Halvoro Progress",
    "halvoro-progress: nothing was deleted; --delete-all deletes every record for good, so it "
    "needs --yes as well",
    "halvoro-progress: --yes only confirms --delete-all or --delete-player",
    "halvoro-progress: %1 and %2 cannot be given together",
    "halvoro-progress: deleted %1 sessions and %2 presses from %3\n",
    "The game could not keep its record on %1: %2",
    "Device test\u2026",
    "Devices",
    "Pointing throughput in bits per second from each device test, one line per device. A "
    "test repeats poorly from one day to the next: read the spread, not a single point.",
    "Throughput (bits/s)",
    "No device tests yet: the device test button starts one.",
    "%1 (%2): %3 tests, %4 to %5 bits/s, latest %6",
    "The device test could not be started: %1",
    "Player:",
    "All players",
    "(no name)",
    "Players…",
    "Players",
    "Name",
    "Sessions",
    "Last practised",
    "Add…",
    "Rename…",
    "Delete…",
    "New player",
    "Rename a player",
    "Name: a first name, initials or a code, rather than a full name.",
    "Delete a player",
    "“%1” will be deleted for good, with %2 sessions, %3 presses and every device test of theirs; "
    "this cannot be undone. A game playing as them goes on and records them as a new player of "
    "that name.",
    "Delete this player",
    "“%1” was deleted: %2 sessions and %3 presses.",
    "Type a name first.",
    "A name has at most 64 characters.",
    "A name is one line of letters, digits and signs.",
    "Another player is already called “%1”.",
    "The players could not be changed: %1",
    "halvoro-progress: %1 needs a player's name",
    "halvoro-progress: --player goes with --csv or --sessions-csv",
    "halvoro-progress: no player is called “%1” in %2",
    "halvoro-progress: nothing was deleted; --delete-player deletes that player's records for "
    "good, so it needs --yes as well",
    "halvoro-progress: deleted the player “%1”, %2 sessions and %3 presses from %4\n",
    "Player",
    "7-day mean",
    "Personal best",
    "Goal",
    "at least %1 % right",
    "spread under %1 ms",
    "Goals…",
    "Goals for “%1”",
    "A goal is met on the first day whose last 7 days of practice hold at least 10 presses of "
    "the kind, reach the share right and stay under the spread. Leave a figure at “No goal” "
    "to set none.",
    "%1: share right at least",
    "%1: spread under",
    "No goal",
    " %",
    " ms",
    "The goals of “%1” were saved.",
    "The goals could not be saved: %1",
    "halvoro-progress: --set-goal needs --kind short or --kind long",
    "halvoro-progress: %1 needs a whole number from %2 to %3",
    "halvoro-progress: %1 goes with --set-goal",
    "halvoro-progress: %2 of “%1”: the goal is now %3\n",
    "halvoro-progress: %2 of “%1”: no goal now\n",
    "Dashed: the 7-day mean. Star: the best session. Dotted: the player's goal.",
    "Length",
    "From the session's start to its end; for a session that ended without closing (a crash or "
    "a power cut), to its last press",
    "%1, ended without closing",
    "halvoro-progress: %1 needs a value (see --help)",
    "halvoro-progress: --difficulty %1 is not easy, normal or hard",
    "halvoro-progress: --pointer %1 is not mouse, touch or pen",
    "halvoro-progress: %1 goes with --csv, --sessions-csv or --report",
    "halvoro-progress: --pointer chooses presses: it goes with --csv or --report, not with "
    "--sessions-csv",
    "From",
    "to",
    "Difficulty:",
    "Pointer:",
    "Every figure counts only the presses made with: %1.",
    "Export chosen sessions…",
    "Export the chosen sessions' presses as CSV",
    "No presses of the chosen pointers in the chosen sessions.",
    "Movement while held — short presses: mean %1, most %2; long presses: mean %3, most %4",
    "Choose one or more sessions in the list to see where their presses land.",
    "The clinic's record server cannot be read (%1). The window tries again every few seconds; "
    "it does not show this machine's own record in its place.",
    "The clinic's server is not answering (%1); trying again.",
    "the record on the clinic's server (%1)",
    "Presses of this machine waiting to be sent: %1",
    "The records on the clinic's server are deleted by its administrator, not from this window.",
    "The report is made from a record file on this machine: with a clinic's server named it is "
    "off; export the server's sessions as CSV instead.",
    "halvoro-progress: this reads this machine's own record %1, not the clinic's server that "
    "halvoro.conf names; only the window shows the server's record",
}};

// Traditional Chinese.
constexpr ProgressTexts chinese_texts{{
    "Halvoro 練習進度",
    "重新載入",
    "匯出 CSV…",
    "設定…",
    "練習場次",
    "日期與時間",
    "難度",
    "指標裝置",
    "關卡",
    "按壓",
    "短按：正確率",
    "短按：平均",
    "短按：離散度",
    "長按：正確率",
    "長按：平均",
    "長按：離散度",
    "該場練習完成的關卡數",
    "這類按壓判定正確的比例",
    "短按：按住時間減門檻的平均，表示比門檻早多少放開（−200 毫秒即早 0.2 秒）",
    "長按：按住時間減門檻的平均，表示比需要的多按住多久（+150 毫秒即超過門檻 0.15 秒）",
    "這類按壓的按住時間減門檻之標準差：數值越小，按住時間越穩定",
    "簡單",
    "普通",
    "困難",
    "滑鼠",
    "觸控螢幕",
    "觸控筆",
    "按住誤差",
    "進步趨勢",
    "依指標裝置",
    "短按",
    "長按",
    "%1：%2 次按壓，正確率 %3，平均 %4，離散度 %5",
    "按住時間 − 門檻（毫秒）",
    "按壓次數",
    "遊戲中顯示的容許範圍 ±%1（不用於判定）",
    "遊戲中顯示的容許範圍 ±%1 至 ±%2（不用於判定）",
    "門檻",
    "正確：在門檻前放開",
    "正確：按住至少達到門檻",
    "在清單中選擇一場或多場練習，即可查看按住誤差。",
    "所選的練習沒有已判定的按壓。",
    "平均為按住時間減門檻。短按：比門檻早多少放開；低於門檻的按住都算正確。長按：比需要的多按住"
    "多久；達到門檻的按住都算正確。離散度：按住時間的變化程度（標準差）。",
    "每一點代表",
    "一場練習",
    "一天",
    "判定正確（%）",
    "按住時間 − 門檻的平均（毫秒）",
    "離散度：標準差（毫秒）",
    "平均反應時間（毫秒）",
    "尚無已判定的按壓。",
    "所選的練習，依按壓所用的裝置區分",
    "按壓類型",
    "正在讀取練習紀錄…",
    "尚無練習紀錄",
    "啟動 Halvoro，選擇難度並玩一關。您的每一次按壓都會被記錄下來，進度會顯示在這裡。",
    "目前未保存練習紀錄：請先在「設定」中開啟。",
    "無法顯示練習紀錄",
    "無法讀取練習紀錄 %1：檔案已損壞或不是資料庫（%2）。",
    "練習紀錄 %1 由較新版本的 Halvoro 寫入（紀錄版本 %2；本程式讀取版本 %3）。",
    "%1 是資料庫，但不是 Halvoro 練習紀錄。",
    "練習紀錄 %1 不是檔案。",
    "無法開啟練習紀錄 %1（%2）。",
    "讀取練習紀錄 %1 失敗（%2）。",
    "檔案保持原狀，未作任何更改。",
    "%3：%1 場練習，%2 次按壓",
    "將紀錄匯出為 CSV",
    "CSV 檔案 (*.csv)",
    "正在匯出至 %1…",
    "已將 %1 次按壓匯出至 %2。",
    "匯出至 %1 失敗：%2",
    "設定",
    "練習",
    "保存我的練習紀錄",
    "顯示按住時間",
    "顯示判定標記",
    "減少動態效果",
    "隱私",
    "刪除所有紀錄…",
    "刪除所有紀錄？",
    "所有練習場次與按壓紀錄都將永久刪除，且無法復原。正在進行的遊戲會繼續。",
    "全部刪除",
    "所有紀錄已刪除。",
    "無法刪除紀錄：%1",
    "無法將設定儲存至 %1。",
    "儲存",
    "取消",
    "關閉",
    "%1 毫秒",
    "%1%",
    "–",
    "…",
    "%1：%2",
    "%1 至 %2 毫秒：%3",
    "。",
    "；",
    "、",
    "用法：halvoro-progress [--record 檔案] [--csv 檔案 | --sessions-csv 檔案]\n"
    "                       [--player 名字] [--from 日期] [--to 日期]\n"
    "                       [--difficulty 清單] [--pointer 清單]\n"
    "顯示您的 Halvoro 練習：每一場練習、按住誤差，以及進步情形。\n"
    "\n"
    "  --csv 檔案           將所有已記錄的按壓以 CSV 格式寫入檔案（- 表示標準輸出），\n"
    "                       不開啟視窗即結束\n"
    "  --sessions-csv 檔案  同上，每場練習一列\n"
    "  --player 名字        只匯出此玩家的練習場次與按壓\n"
    "  --from 日期, --to 日期\n"
    "                       只匯出或報告這些日期的練習場次（YYYY-MM-DD，含首尾，\n"
    "                       依本地時區）\n"
    "  --difficulty 清單    只含這些難度的練習場次，以逗號分隔：easy、normal、hard\n"
    "  --pointer 清單       只含以這些裝置所做的按壓，以逗號分隔：mouse、touch、pen\n"
    "                       （與 --csv 及 --report 一起使用）\n"
    "  --list-players       列出玩家，最近練習的玩家在前：名字、練習場次與最新一場的\n"
    "                       開始時間（UTC），以定位字元分隔\n"
    "  --record 檔案        讀取此檔案而非您的練習紀錄，例如遊戲因損壞而另存的紀錄；\n"
    "                       檔案不會被更改\n"
    "  --delete-all --yes   永久刪除所有練習場次與按壓紀錄（與設定中的「全部刪除」\n"
    "                       相同），不開啟視窗即結束；正在進行的遊戲會繼續遊玩並記錄。\n"
    "                       未加上 --yes 時不會刪除任何紀錄\n"
    "  --delete-player 名字 --yes\n"
    "                       永久刪除此玩家及其所有練習場次、按壓與裝置測試；以此玩家\n"
    "                       進行中的遊戲會繼續，並以同名的新玩家記錄\n"
    "  --set-goal 名字 --kind short|long [--right N] [--spread M]\n"
    "                       設定玩家短按或長按的目標：判定正確至少 N%（0 至 100），\n"
    "                       分散度低於 M 毫秒（1 至 10000）；省略的數值不設目標，\n"
    "                       兩者皆省略則清除該種按壓的目標\n"
    "  --report 檔案.pdf    將練習報告寫成 PDF 後結束；加上 --player 名字 只含此玩家，\n"
    "                       加上上述篩選只含其中一部分\n"
    "  --init-server[=連線] 以伺服器管理員身分，在連線所指（未給時為 halvoro.conf 的\n"
    "                       [record] server）的診所 PostgreSQL 伺服器上建立或升級\n"
    "                       紀錄的資料表與兩個角色後結束\n"
    "  --help               顯示此說明後結束\n"
    "  --version            顯示版本後結束\n"
    "\n"
    "CSV 檔案與練習紀錄一樣只有您能讀取，並以 UTF-8 位元組順序標記開頭，\n"
    "方便試算表程式開啟；標準輸出則為一般 CSV。\n"
    "練習紀錄讀取自 %1；只有在設定中或以 --delete-all 刪除紀錄時才會更改。\n"
    "設定保存在 %2。\n",
    "halvoro-progress %1\n",
    "halvoro-progress：未知的選項 %1（請參閱 --help）",
    "halvoro-progress：%1 需要檔案名稱，或以 - 表示標準輸出",
    "halvoro-progress：%1 重複指定",
    "halvoro-progress：多餘的參數 %1（請參閱 --help）",
    "halvoro-progress：無法寫入 %1：%2",
    "halvoro-progress：%1",
    "標準輸出",
    "halvoro-progress：--csv 與 --sessions-csv 只能擇一",
    "halvoro-progress：--record 需要檔案名稱",
    "匯出練習場次…",
    "將練習場次匯出為 CSV",
    "已將 %1 場練習匯出至 %2。",
    "先前的紀錄因損壞已另存為 %1；其中的練習未顯示於此。",
    "以唯讀方式開啟",
    "%1 – Halvoro 練習進度",
    "halvoro-progress：未刪除任何紀錄；--delete-all 會永久刪除所有紀錄，因此須同時加上 --yes",
    "halvoro-progress：--yes 只用來確認 --delete-all 或 --delete-player",
    "halvoro-progress：%1 與 %2 不能同時指定",
    "halvoro-progress：已從 %3 刪除 %1 場練習與 %2 次按壓\n",
    "遊戲於 %1 無法保存練習紀錄：%2",
    "\u88dd\u7f6e\u6e2c\u8a66\u2026",
    "\u88dd\u7f6e",
    "\u6bcf\u6b21\u88dd\u7f6e\u6e2c\u8a66\u7684\u6307\u5411\u50b3\u8f38\u7387\uff08\u4f4d\u5143/"
    "\u79d2\uff09\uff0c\u6bcf\u500b\u88dd\u7f6e\u4e00\u689d\u7dda\u3002"
    "\u6e2c\u8a66\u6bcf\u5929\u7684\u7d50\u679c\u6703\u8b8a\uff1a\u8acb\u770b\u8d77\u4f0f\u7bc4"
    "\u570d\uff0c\u4e0d\u8981\u53ea\u770b\u4e00\u9ede\u3002",
    "\u50b3\u8f38\u7387\uff08\u4f4d\u5143/\u79d2\uff09",
    "\u9084\u6c92\u6709\u88dd\u7f6e\u6e2c\u8a66\uff1a\u6309\u88dd\u7f6e\u6e2c\u8a66\u6309\u9215"
    "\u958b\u59cb\u3002",
    "%1\uff08%2\uff09\uff1a%3 \u6b21\uff0c%4 \u81f3 %5 \u4f4d\u5143/\u79d2\uff0c\u6700\u8fd1 %6",
    "\u7121\u6cd5\u555f\u52d5\u88dd\u7f6e\u6e2c\u8a66\uff1a%1",
    "玩家：",
    "所有玩家",
    "（未命名）",
    "玩家…",
    "玩家",
    "名字",
    "練習場次",
    "最近練習",
    "新增…",
    "重新命名…",
    "刪除…",
    "新玩家",
    "重新命名玩家",
    "名字：建議使用名字、縮寫或代號，而非全名。",
    "刪除玩家",
    "將永久刪除「%1」，以及其 %2 場練習、%3 "
    "次按壓與所有裝置測試；此動作無法復原。以此玩家進行中的遊戲會繼續，並以同名的新玩家記錄。",
    "刪除此玩家",
    "已刪除「%1」：%2 場練習與 %3 次按壓。",
    "請先輸入名字。",
    "名字最多 64 個字。",
    "名字只能是一行文字、數字和符號。",
    "已有玩家名為「%1」。",
    "無法變更玩家：%1",
    "halvoro-progress：%1 需要玩家的名字",
    "halvoro-progress：--player 須與 --csv 或 --sessions-csv 一起使用",
    "halvoro-progress：%2 中沒有名為「%1」的玩家",
    "halvoro-progress：未刪除任何紀錄；--delete-player 會永久刪除該玩家的紀錄，因此須同時加上 "
    "--yes",
    "halvoro-progress：已從 %4 刪除玩家「%1」、%2 場練習與 %3 次按壓\n",
    "玩家",
    "7 日平均",
    "個人最佳",
    "目標",
    "判定正確至少 %1%",
    "分散度低於 %1 毫秒",
    "目標…",
    "「%1」的目標",
    "在最近 7 天的練習中，該種按壓至少有 10 次、判定正確比例達到目標且分散度低於目標的第一天，"
    "即為達成目標之日。數值留在「不設目標」即不設該項目標。",
    "%1：判定正確比例至少",
    "%1：分散度低於",
    "不設目標",
    "%",
    " 毫秒",
    "已儲存「%1」的目標。",
    "無法儲存目標：%1",
    "halvoro-progress：--set-goal 需要 --kind short 或 --kind long",
    "halvoro-progress：%1 需要 %2 至 %3 的整數",
    "halvoro-progress：%1 須與 --set-goal 一起使用",
    "halvoro-progress：「%1」的%2目標現為：%3\n",
    "halvoro-progress：「%1」的%2現在沒有目標\n",
    "虛線：7 日平均。星號：最佳的一場。點線：玩家的目標。",
    "時長",
    "從練習開始到結束；未正常結束（當機或停電）的練習算到最後一次按壓",
    "%1，未正常結束",
    "halvoro-progress：%1 需要一個值（請參閱 --help）",
    "halvoro-progress：--difficulty %1 不是 easy、normal 或 hard",
    "halvoro-progress：--pointer %1 不是 mouse、touch 或 pen",
    "halvoro-progress：%1 須與 --csv、--sessions-csv 或 --report 一起使用",
    "halvoro-progress：--pointer 選擇的是按壓，須與 --csv 或 --report 一起使用，不能與 "
    "--sessions-csv 併用",
    "從",
    "到",
    "難度：",
    "指標裝置：",
    "所有數據只計算以這些裝置所做的按壓：%1。",
    "匯出所選練習…",
    "將所選練習場次的按壓匯出為 CSV",
    "所選的練習場次中沒有所選指標裝置的按壓。",
    "按住時的移動 — 短按：平均 %1、最多 %2；長按：平均 %3、最多 %4",
    "在清單中選擇一場或多場練習，即可查看按壓落點。",
    "無法讀取診所的紀錄伺服器（%1）。視窗每隔幾秒會自動重試，不會改以顯示本機的紀錄。",
    "診所的伺服器沒有回應（%1），正在重試。",
    "診所伺服器上的紀錄（%1）",
    "本機等待傳送的按壓：%1 次",
    "診所伺服器上的紀錄由其管理員刪除，無法在此視窗刪除。",
    "報告由本機上的紀錄檔製作：設定了診所的伺服器時會關閉；請改以 CSV 匯出伺服器上的練習場次。",
    "halvoro-progress：此指令讀取的是本機自己的紀錄 %1，而非 halvoro.conf "
    "所指定的診所伺服器；只有視窗會顯示伺服器上的紀錄",
}};

static_assert(english_texts.whole() && chinese_texts.whole());

constexpr BothLanguages<ProgressTexts> progress_texts{english_texts, chinese_texts};

const ProgressTexts& texts_for(Language language) {
    return progress_texts.in(language);
}

} // namespace halvoro::progress
