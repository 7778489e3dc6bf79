// Terminal application model: the address book's file "norva.str", read and written
// through the compound-file layer, with the site passwords enciphered.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/model/book.h"
#include "app/model/encryp.h"
#include "shared/iniplus.h"
#include "app/model/global.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/storage/structstorage.h"

namespace norva {

namespace {

constexpr const char* kNoName = "noname";
constexpr int kRecordWords = static_cast<int>(TSiteRecord::kSize / 4);

// The record crosses the stream as 120 little-endian words: the bytes as they lie.
static_assert(TSiteRecord::kSize % 4 == 0);

std::string Numbered(const char* prefix, int n) { return prefix + std::to_string(n); }

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// The storage module's name and why it cannot be had, for the user.
std::string ModuleFault(const std::string& why) {
    return std::string("程式的複合檔模組 ") + TStructuredStorage::ModuleFile() + " 無法載入 (" + why + ")";
}

std::string Transform(const std::string& text, TActionType action) {
    TYavEncryption pwkey;
    pwkey.Key = SitePasswordKey();
    pwkey.Action = action;
    pwkey.Input = text;
    if (!pwkey.Execute()) return std::string();  // a damaged stored password reads as none
    return pwkey.Output;
}

}  // namespace

struct TAddressBook::Loader {
    TAddressBook& book;
    TStructuredStorage stg;
    bool complete = true;

    bool LoadRootNode(const std::string& name) {
        IStorage storage;
        IStream data;
        std::string caption;
        int32_t count = 0;
        if (!stg.OpenStorage(stg.RootStorage(), name, STGM_READ_EXCLUSIVE, storage) ||
            !stg.OpenStream(storage, "DATA", STGM_READ_EXCLUSIVE, data) ||
            !stg.ReadString(data, caption) || !stg.ReadInteger(data, count))
            return false;
        TBookNode* folder = book.AddRootNode(caption);
        return LoadChildren(folder, storage, count, 1);
    }

    bool LoadChildren(TBookNode* parent, const IStorage& storage, int32_t count, int depth) {
        if (count < 0) return false;
        for (int32_t j = 0; j < count; ++j)
            if (!LoadNodeTree(parent, storage, j, depth)) return false;
        return true;
    }

    bool LoadNodeTree(TBookNode* parent, const IStorage& parentStorage, int j, int depth) {
        if (depth > kMaxDepth) return false;
        IStorage storage;
        IStream data;
        std::string caption;
        int32_t count = 0;
        if (!stg.OpenStorage(parentStorage, Numbered("NODE", j), STGM_READ_EXCLUSIVE, storage) ||
            !stg.OpenStream(storage, "DATA", STGM_READ_EXCLUSIVE, data) ||
            !stg.ReadString(data, caption) || !stg.ReadInteger(data, count))
            return false;
        TSiteRecord block;  // bytes that do not arrive stay zero
        auto* words = reinterpret_cast<unsigned char*>(&block);
        for (int w = 0; w < kRecordWords; ++w) {
            int32_t v = 0;
            if (!stg.ReadInteger(data, v)) break;
            std::memcpy(words + 4 * w, &v, 4);
        }
        FixUpLoadedRecord(block);
        // A size past what any font dialog offers is read as the largest it does. Small
        // sizes stay: the window's font fit stores 5, and a connect takes a size under 5
        // as 12.
        if (block.Kind() != TNodeKind::Folder && block.FontSize > kMaxFontSize) block.FontSize = kMaxFontSize;
        const auto& smth = SmthHostList();
        if (std::find(smth.begin(), smth.end(), block.Host.view()) != smth.end())
            SetBoardKind(block, TBoardKind::Smth);
        if (block.AutoLogin && !block.LoginPassword.empty())
            block.LoginPassword = CutBytes(Transform(block.LoginPassword, atDecryption), 40);
        if (block.UseSSH && !block.SSHPassword.empty())
            block.SSHPassword = CutBytes(Transform(block.SSHPassword, atDecryption), 30);
        TBookNode* node = book.AddTreeNode(caption, parent, block);
        return LoadChildren(node, storage, count, depth + 1);
    }

    void Load(const std::string& path) {
        if (!stg.OpenFile(path, STGM_READ_DENY_WRITE)) {
            complete = false;
            return;
        }
        IStream models;
        int32_t n = 0;
        if (!stg.OpenStream(stg.RootStorage(), "MODELS", STGM_READ_EXCLUSIVE, models) ||
            !stg.ReadInteger(models, n)) {
            complete = false;
            return;
        }
        // A count no file could hold never runs the loop past the storages there.
        const int present = stg.ChildStorageCount(stg.RootStorage());
        if (n < 0 || n > present) complete = false;
        n = std::clamp(n, 0, present);
        for (int i = 0; i < n; ++i)
            if (!LoadRootNode(Numbered("MODEL", i))) complete = false;  // the others still load
    }
};

bool TAddressBook::LoadBookFromFile(const std::string& path) {
    Loader loader{*this, {}};
    if (!loader.stg.IsStorageFile(path)) {
        if (FileExists(path)) badPath_ = path;
        return false;
    }
    const bool suppress = SuppressChange;
    SuppressChange = true;
    ClearTree();
    loader.Load(path);
    // No top-level folder read: the book still has its default folder.
    if (roots_.empty()) AddRootNode(kDefaultCaption);
    SuppressChange = suppress;
    Select(FirstNode());
    if (!loader.complete) badPath_ = path;
    return loader.complete;
}

void TAddressBook::LoadBook() {
    if (BookLoaded) return;
    BookLoaded = true;
    std::string path = GetDataFolder() + kFileName;
    if (!FileExists(path)) path = ProgramFolder() + kFileName;
    if (!FileExists(path)) return;
    LoadBookFromFile(path);
    // The sites are in the file, but nothing can read it: say so rather than show an
    // empty book.
    if (std::string why; !TStructuredStorage::Available(&why))
        Notify("地址簿 " + path + " 無法讀出: " + ModuleFault(why));
}

struct TAddressBook::Saver {
    TAddressBook& book;
    TStructuredStorage stg;

    bool WriteHeader(const IStream& data, TBookNode* node) {
        if (node->Caption.empty()) book.SetCaption(node, kNoName);
        return stg.WriteString(data, node->Caption) &&
               stg.WriteInteger(data, static_cast<int32_t>(node->Children.size()));
    }

    bool SaveRootNode(TBookNode* folder, const std::string& name) {
        IStorage storage;
        IStream data;
        if (!stg.CreateStorage(stg.RootStorage(), name, STGM_CREATE_EXCLUSIVE_WRITE, storage) ||
            !stg.CreateStream(storage, "DATA", STGM_CREATE_EXCLUSIVE_WRITE, data) ||
            !WriteHeader(data, folder))
            return false;
        return SaveChildren(folder, storage, 1);
    }

    bool SaveChildren(TBookNode* node, const IStorage& storage, int depth) {
        for (std::size_t j = 0; j < node->Children.size(); ++j)
            if (!SaveNodeTree(storage, static_cast<int>(j), node->Children[j].get(), depth)) return false;
        return true;
    }

    bool SaveNodeTree(const IStorage& parent, int j, TBookNode* node, int depth) {
        // Never a file the reader would cut: the book takes no node this deep.
        if (depth > kMaxDepth) return false;
        IStorage storage;
        IStream data;
        if (!stg.CreateStorage(parent, Numbered("NODE", j), STGM_CREATE_EXCLUSIVE_WRITE, storage) ||
            !stg.CreateStream(storage, "DATA", STGM_CREATE_EXCLUSIVE_WRITE, data) ||
            !WriteHeader(data, node))
            return false;
        // No password stands in the file in plain form: one whose switch is off is dropped.
        TSiteRecord rec = node->Block;
        rec.LoginPassword = rec.AutoLogin && !rec.LoginPassword.empty()
                                ? Transform(rec.LoginPassword, atEncryption) : std::string();
        rec.SSHPassword = rec.UseSSH && !rec.SSHPassword.empty()
                              ? Transform(rec.SSHPassword, atEncryption) : std::string();
        const auto* bytes = reinterpret_cast<const unsigned char*>(&rec);
        for (int w = 0; w < kRecordWords; ++w) {
            int32_t v;
            std::memcpy(&v, bytes + 4 * w, 4);
            if (!stg.WriteInteger(data, v)) return false;
        }
        return SaveChildren(node, storage, depth + 1);
    }

    bool Save(const std::string& path) {
        if (!stg.CreateFile(path, STGM_CREATE_EXCLUSIVE_WRITE)) return false;
        IStream models;
        if (!stg.CreateStream(stg.RootStorage(), "MODELS", STGM_CREATE_EXCLUSIVE_WRITE, models) ||
            !stg.WriteInteger(models, static_cast<int32_t>(book.roots_.size())))
            return false;
        for (auto& root : book.roots_) {
            if (root->Caption.empty()) book.SetCaption(root.get(), kNoName);
            if (!stg.WriteString(models, root->Caption)) return false;
        }
        for (std::size_t i = 0; i < book.roots_.size(); ++i)
            if (!SaveRootNode(book.roots_[i].get(), Numbered("MODEL", static_cast<int>(i))))
                return false;
        return true;
    }
};

bool TAddressBook::SaveBookToFile(const std::string& path, std::string* error, bool* oldKept) {
    if (oldKept) *oldKept = true;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (std::string why; !TStructuredStorage::Available(&why)) return fail(ModuleFault(why));
    Saver saver{*this, {}};
    struct stat st {};
    if (badPath_ != path || ::lstat(path.c_str(), &st) != 0) {
        // The new file is built whole before anything on disk changes.
        if (!saver.Save(path)) return fail("檔案內容無法建立");
        if (!saver.stg.Commit(error)) return false;
        if (badPath_ == path) badPath_.clear();
        return true;
    }
    // What could not be read stays beside the new book, never under it, and is moved only
    // once the new book is written whole under a name of its own beside it. A book kept as
    // a link is replaced where the link points; the link stays.
    const std::string target = ReplacedPath(path);
    std::string fresh = target + ".XXXXXX";
    const int fd = ::mkstemp(fresh.data());
    if (fd < 0) return fail(std::string("新檔無法建立: ") + std::strerror(errno));
    ::close(fd);
    std::string why;
    if (!saver.Save(fresh) || !saver.stg.Commit(&why)) {
        ::unlink(fresh.c_str());
        return fail(why.empty() ? "檔案內容無法建立" : why);
    }
    const std::optional<std::string> aside = MoveAsideBad(target);
    if (!aside && ::lstat(target.c_str(), &st) == 0) {
        ::unlink(fresh.c_str());
        return fail("損壞的舊檔無法改名保存");
    }
    if (::rename(fresh.c_str(), target.c_str()) != 0) {
        why = std::strerror(errno);
        if (aside && ::rename(aside->c_str(), target.c_str()) == 0) {
            ::unlink(fresh.c_str());
            return fail("新檔無法放上: " + why);
        }
        // Neither file is under the book's name: say where each is.
        if (oldKept) *oldKept = false;
        return fail("新檔無法改名為 " + target + " (" + why + ")，新檔在 " + fresh +
                    (aside ? "，原檔已改名為 " + *aside : std::string()));
    }
    badPath_.clear();
    if (aside) Notify("地址簿 " + path + " 未能完整讀出，原檔已改名為 " + *aside);
    return true;
}

void TAddressBook::Notify(const std::string& utf8) const {
    if (OnNotice) OnNotice(QString::fromStdString(utf8));
}

bool TAddressBook::SaveBook() {
    if (roots_.empty()) return true;
    const std::string path = GetDataFolder() + kFileName;
    std::string error;
    bool oldKept = true;
    if (SaveBookToFile(path, &error, &oldKept)) return true;
    Notify(oldKept ? "地址簿無法儲存 (" + path + ": " + error + ")，原檔未變" : "地址簿無法儲存: " + error);
    return false;
}

}  // namespace norva
