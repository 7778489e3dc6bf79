// Platform layer: the program's own messages, those it says beyond the texts it shares
// with the boards and the dialogs' designs: why a file, a folder, a port or the hand-over
// failed. All of them are Traditional Chinese, in UTF-8, with %1, %2 ... for what they
// name (QString::arg). Each lives here once, is used where it is said, and is listed in
// OwnTexts, which a check walks: a message added in another language fails it.
#pragma once

#include <string>
#include <vector>

namespace norva::owntext {

// A port a connection or a proxy cannot use (%1: the port as the user gave it).
inline constexpr char PortNotUsable[] = "無法使用連接埠「%1」：它不是 0 到 65535 的數字，也不是已知的服務名稱。";
// A connection over anything but TCP (%1: the protocol's name).
inline constexpr char ProtocolNotSupported[] = "不支援通訊協定「%1」，只能使用 TCP。";
// A proxy kind the program does not have (%1: the kind asked for).
inline constexpr char ProxyKindUnknown[] = "沒有「%1」這種代理伺服器，只能是 3（HTTP）、4、4A 或 5（SOCKS）。";

// A file the input window does not open (%1: the path; %2: one of the reasons below).
inline constexpr char FileNotOpened[] = "沒有開啟「%1」：%2。";
inline constexpr char FileMissing[] = "沒有這個檔案";
inline constexpr char FileNotRegular[] = "它不是一般檔案（而是 FIFO、裝置或資料夾）";
inline constexpr char FileTooLarge[] = "它大於 %1 MiB";
inline constexpr char FileUnreadable[] = "無法讀取它";

// Capturing an article by ZModem.
inline constexpr char ArchiveNotAFolderForTransfer[] = "%1 不是資料夾，無法接收文章。";
inline constexpr char ArticleNotWhole[] = "文章沒有完整收到，沒有存檔。";

// The article reader's saving and hand-over to the digest viewer.
inline constexpr char FolderNotMade[] = "無法建立資料夾 %1：%2";
inline constexpr char ArchiveNotAFolder[] = "%1 不是資料夾，文章沒有存檔。";
inline constexpr char FileNotMadeIn[] = "無法在 %1 建立檔案：%2";
inline constexpr char ArticleNotWritten[] = "文章無法寫入 %1：%2";
inline constexpr char HandoverFileFull[] = "交接檔 %1 無法再加入一批文章，原檔已改名為 %2，另起新檔。";
inline constexpr char BatchNotHandedOver[] = "這批文章無法交接到 %1：%2";
inline constexpr char FileNotMade[] = "無法建立檔案 %1。%2";
inline constexpr char ProgramNotStarted[] = "無法啟動程式 %1。";

// A message log that could not take the session's messages (%1: the file; %2: why, one
// of the reasons below, or a step that failed and its system reason).
inline constexpr char MsgLogNotWritten[] = "訊息記錄 %1 無法寫入（%2），這些訊息未存入檔案";
inline constexpr char LogIsLink[] = "那裡是一個符號連結";
inline constexpr char LogIsFifoOrDevice[] = "那裡是一個 FIFO 或裝置";
inline constexpr char LogNotRegular[] = "不是一般檔案";
inline constexpr char LogOfAnotherUser[] = "檔案屬於另一位使用者";
inline constexpr char LogHasOtherNames[] = "檔案另有其他名稱（硬連結）";
inline constexpr char LogNothingWritten[] = "無法寫入：沒有寫入任何資料";
// A step on the log file that failed, said before the system's reason below.
inline constexpr char StepOpen[] = "無法開啟";
inline constexpr char StepStat[] = "無法讀取檔案資訊";
inline constexpr char StepMode[] = "無法設定檔案模式";
inline constexpr char StepWrite[] = "無法寫入";
inline constexpr char StepTruncate[] = "無法截回原長度";
// The system's reasons (errno), and any other by its number (%1).
inline constexpr char ErrNoPermission[] = "沒有權限";
inline constexpr char ErrNoSuchFile[] = "找不到檔案或資料夾";
inline constexpr char ErrNotAFolder[] = "路徑中有一項不是資料夾";
inline constexpr char ErrIsAFolder[] = "那是一個資料夾";
inline constexpr char ErrReadOnly[] = "檔案系統是唯讀的";
inline constexpr char ErrDiskFull[] = "磁碟已滿";
inline constexpr char ErrQuota[] = "超過磁碟配額";
inline constexpr char ErrIo[] = "輸入輸出錯誤";
inline constexpr char ErrTooManyFiles[] = "開啟的檔案太多";
inline constexpr char ErrNameTooLong[] = "檔名太長";
inline constexpr char ErrFileTooLarge[] = "檔案太大";
inline constexpr char ErrOther[] = "系統錯誤 %1";

// Nothing on the desktop opens a file or an address (%1: as shown).
inline constexpr char NothingOpens[] = "無法開啟 %1：沒有能開啟它的程式。";

// The hand-over between two starts is off: the folder its socket would live in belongs to
// someone else or is no private folder (%1: the folder; %2: its owner).
inline constexpr char HandOverOffForeignFolder[] = "交接已關閉：%1 屬於使用者 %2";
inline constexpr char HandOverOffOpenFolder[] = "交接已關閉：%1 不是只有你能進入的資料夾";

// A second start whose running copy did not take its command line (on the terminal).
inline constexpr char CommandLineNotTaken[] = "norva：執行中的 NORVA 沒有接下這次的命令列";
// A second viewer whose running one does not answer (%1: the lock file).
inline constexpr char ViewerNotAnswering[] = "zendrix：另一個 Zendrix 佔用 %1 卻沒有回應";

}  // namespace norva::owntext

namespace norva {

struct TOwnText {
    const char* Name;
    const char* Text;
};
// Every text above, by name.
const std::vector<TOwnText>& OwnTexts();
// A text with %1, %2 ... replaced by args in order (for the layers without QString).
std::string FillOwnText(const char* text, const std::vector<std::string>& args);

}  // namespace norva
