// Address book figures: a book of 5,000 sites in 50 folders saved and loaded, each beside
// the same storages and streams written and read through the compound-file layer alone
// (goal: within 10 %); the look-up a new tab makes (goal < 250 ms); olefile's read of the
// same file, for comparison.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "app/model/book.h"
#include "app/model/encryp.h"
#include "app/model/global.h"
#include "platform/storage/structstorage.h"

using namespace norva;

namespace {

// The book holds 50 folders of 100 sites each, 5,000 in all; a site's place in the flat list is f
// * kSitesPerFolder + s, so folder 3, site 7 is entry 307.
constexpr int kFolders = 50, kSitesPerFolder = 100;

// Sorts the timings and takes the middle one: with 5 runs that is the third fastest. With times =
// 1, as main calls it, it returns that single timing.
double Median(const std::function<void()>& run, int times = 5) {
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// Each call builds a distinct site from its folder and site numbers, so names, hosts and passwords
// never repeat across the 5,000.
TSiteRecord MakeSite(int f, int s) {
    TSiteRecord r;
    r.NodeKind = 2;
    const std::string name = "\xAF\xB8\xA5\x78 site " + std::to_string(f) + "-" + std::to_string(s);
    r.Name = name;
    // For example, folder 3, site 7 gives the host bbs7.folder3.example.org.
    r.Host = "bbs" + std::to_string(s) + ".folder" + std::to_string(f) + ".example.org";
    r.Port = "23";
    r.IsBBS = 1;
    r.Cols = 80;
    r.Rows = 24;
    r.FontName = "\xB2\xD3\xA9\xFA\xC5\xE9";
    r.FontSize = 12;
    r.AutoLogin = 1;
    r.LoginUser = "guest";
    r.LoginPassword = "pass" + std::to_string(s);
    // Sites 0, 4, 8 and so on use SSH, which makes 25 in each folder; only these keep an SSH
    // password after saving.
    r.UseSSH = s % 4 == 0;
    r.SSHPassword = "ssh" + std::to_string(s);
    return r;
}

// Name("NODE", 7) gives "NODE7"; folders and sites are numbered this way inside their parent
// storage.
std::string Name(const char* prefix, int n) { return prefix + std::to_string(n); }

// The same file through the storage layer alone: storages, streams, captions, counts and
// records as 120 words, passwords enciphered as the book stores them.
void StorageSave(const std::string& path, const std::vector<TSiteRecord>& sites) {
    TStructuredStorage stg;
    stg.CreateFile(path, STGM_CREATE_EXCLUSIVE_WRITE);
    IStream models;
    stg.CreateStream(stg.RootStorage(), "MODELS", STGM_CREATE_EXCLUSIVE_WRITE, models);
    // The MODELS stream at the root holds a model count of 1 and the default caption. StorageLoad
    // reads the count but does not use it.
    stg.WriteInteger(models, 1);
    stg.WriteString(models, TAddressBook::kDefaultCaption);
    IStorage top;
    IStream data;
    // MODEL0 holds the tree. Its DATA stream gives the caption and the folder count, which
    // StorageLoad uses as its loop bound.
    stg.CreateStorage(stg.RootStorage(), "MODEL0", STGM_CREATE_EXCLUSIVE_WRITE, top);
    stg.CreateStream(top, "DATA", STGM_CREATE_EXCLUSIVE_WRITE, data);
    stg.WriteString(data, TAddressBook::kDefaultCaption);
    stg.WriteInteger(data, kFolders);
    TYavEncryption pwkey;
    pwkey.Key = SitePasswordKey();
    for (int f = 0; f < kFolders; ++f) {
        IStorage folder;
        stg.CreateStorage(top, Name("NODE", f), STGM_CREATE_EXCLUSIVE_WRITE, folder);
        stg.CreateStream(folder, "DATA", STGM_CREATE_EXCLUSIVE_WRITE, data);
        stg.WriteString(data, "folder " + std::to_string(f));
        stg.WriteInteger(data, kSitesPerFolder);
        // A folder's record is a default TSiteRecord with NodeKind 1. Like every site record, it
        // is written as 120 four-byte words, which is 480 bytes, taken straight from the object's
        // memory.
        TSiteRecord block;
        block.NodeKind = 1;
        for (int w = 0; w < 120; ++w) {
            int32_t v;
            std::memcpy(&v, reinterpret_cast<const char*>(&block) + 4 * w, 4);
            stg.WriteInteger(data, v);
        }
        for (int s = 0; s < kSitesPerFolder; ++s) {
            // A copy is made so the password fields can be enciphered in place while `sites` keeps
            // plain text for the next timed run.
            TSiteRecord r = sites[f * kSitesPerFolder + s];
            // One TYavEncryption object serves both passwords: Input is set, Execute runs, then
            // Output is read back before Input is set again.
            pwkey.Action = atEncryption;
            pwkey.Input = r.LoginPassword.str();
            pwkey.Execute();
            r.LoginPassword = pwkey.Output;
            pwkey.Input = r.SSHPassword.str();
            pwkey.Execute();
            // The SSH password is enciphered for every site but kept only when UseSSH is set;
            // otherwise an empty string is stored.
            r.SSHPassword = r.UseSSH ? pwkey.Output : std::string();
            IStorage site;
            stg.CreateStorage(folder, Name("NODE", s), STGM_CREATE_EXCLUSIVE_WRITE, site);
            stg.CreateStream(site, "DATA", STGM_CREATE_EXCLUSIVE_WRITE, data);
            stg.WriteString(data, r.Name.view());
            // A site has no children, so its child count is 0.
            stg.WriteInteger(data, 0);
            for (int w = 0; w < 120; ++w) {
                int32_t v;
                std::memcpy(&v, reinterpret_cast<const char*>(&r) + 4 * w, 4);
                stg.WriteInteger(data, v);
            }
        }
    }
    // Until Commit runs, the storages and streams written above are not known to be on disk.
    stg.Commit();
}

// Reads every storage and stream of that file back, deciphering the passwords.
int StorageLoad(const std::string& path) {
    TStructuredStorage stg;
    stg.IsStorageFile(path);
    stg.OpenFile(path, STGM_READ_DENY_WRITE);
    IStream models, data;
    // n takes the model count from MODELS. The walk below is driven by count, read from MODEL0.
    int32_t n = 0, count = 0;
    std::string caption;
    stg.OpenStream(stg.RootStorage(), "MODELS", STGM_READ_EXCLUSIVE, models);
    stg.ReadInteger(models, n);
    IStorage top;
    stg.OpenStorage(stg.RootStorage(), "MODEL0", STGM_READ_EXCLUSIVE, top);
    stg.OpenStream(top, "DATA", STGM_READ_EXCLUSIVE, data);
    stg.ReadString(data, caption);
    stg.ReadInteger(data, count);
    TYavEncryption pwkey;
    pwkey.Key = SitePasswordKey();
    pwkey.Action = atDecryption;
    int sites = 0;
    // Every decoded record is kept, so the copying and storing of 5,000 records is part of the
    // timed load.
    std::vector<TSiteRecord> keep;
    // One node: its storage, then caption, child count and the record's 120 words.
    auto readNode = [&](IStorage& parent, int i, IStorage& node, int32_t& children, TSiteRecord& r) {
        // A missing NODEi storage returns false. The caller then breaks out of that level, so a
        // short file ends the walk early and is not treated as an error.
        if (!stg.OpenStorage(parent, Name("NODE", i), STGM_READ_EXCLUSIVE, node)) return false;
        // The single `data` stream is reopened for each node; caption and children are overwritten
        // each time.
        stg.OpenStream(node, "DATA", STGM_READ_EXCLUSIVE, data);
        stg.ReadString(data, caption);
        stg.ReadInteger(data, children);
        for (int w = 0; w < 120; ++w) {
            int32_t v = 0;
            stg.ReadInteger(data, v);
            std::memcpy(reinterpret_cast<char*>(&r) + 4 * w, &v, 4);
        }
        return true;
    };
    for (int f = 0; f < count; ++f) {
        IStorage folder;
        int32_t children = 0;
        TSiteRecord block;
        if (!readNode(top, f, folder, children, block)) break;
        for (int s = 0; s < children; ++s) {
            IStorage site;
            int32_t c = 0;
            TSiteRecord r;
            if (!readNode(folder, s, site, c, r)) break;
            pwkey.Input = r.LoginPassword.str();
            pwkey.Execute();
            r.LoginPassword = pwkey.Output;
            // The SSH password is deciphered only when UseSSH is set, which matches the save:
            // other sites stored an empty string.
            if (r.UseSSH) {
                pwkey.Input = r.SSHPassword.str();
                pwkey.Execute();
                r.SSHPassword = pwkey.Output;
            }
            keep.push_back(r);
            ++sites;
        }
    }
    // main compares this count with 5,000 and prints a warning when they differ.
    return sites;
}

// Prints the time and, when a comparison is given, the ratio to it. For example, 54 ms against 50
// ms gives 1.080 and meets a goal of 1.10, while 56 ms gives 1.120 and is marked OVER.
void Report(const char* what, double ms, const char* beside = nullptr, double besideMs = 0,
            double goalRatio = 0) {
    std::printf("%-44s %8.1f ms", what, ms);
    if (beside) {
        const double ratio = ms / besideMs;
        std::printf("   %s %.1f ms, ratio %.3f (goal <= %.2f)%s", beside, besideMs, ratio,
                    goalRatio, ratio <= goalRatio ? "" : "   OVER");
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string home = dir.path().toStdString() + "/";
    // NORVA_HOME points at the temporary folder before the book is built, saved or loaded.
    qputenv("NORVA_HOME", dir.path().toLocal8Bit());
    PrivateProfile = false;
    // plain is the file written by the storage layer alone. path is the file LoadBookFromFile
    // reads and olefile opens.
    const std::string plain = home + "plain.str", path = home + "norva.str";

    std::vector<TSiteRecord> sites;
    for (int f = 0; f < kFolders; ++f)
        for (int s = 0; s < kSitesPerFolder; ++s) sites.push_back(MakeSite(f, s));
    TAddressBook book;
    book.BookLoaded = true;
    book.SuppressChange = true;
    for (int f = 0; f < kFolders; ++f) {
        TSiteRecord folder;
        folder.NodeKind = 1;
        // Each folder is added under book.FirstNode(), and its 100 sites are added under that
        // folder's node.
        TBookNode* node = book.AddTreeNode("folder " + std::to_string(f), book.FirstNode(), folder);
        for (int s = 0; s < kSitesPerFolder; ++s) {
            const TSiteRecord& r = sites[f * kSitesPerFolder + s];
            book.AddTreeNode(r.Name.view(), node, r);
        }
    }

    std::printf("Address book: %d sites in %d folders\n", kFolders * kSitesPerFolder, kFolders);
    // Alternated, so both meet the same cache and disk state; the best of nine runs, as
    // the machine is shared.
    auto best = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    std::vector<double> layerSave, bookSave, layerLoad, bookLoad;
    // Nine rounds alternate one layer save with one book save. best then takes the fastest of the
    // nine for each side.
    for (int i = 0; i < 9; ++i) {
        layerSave.push_back(Median([&] { StorageSave(plain, sites); }, 1));
        bookSave.push_back(Median([&] { book.SaveBook(); }, 1));
    }
    int layerSites = 0;
    for (int i = 0; i < 9; ++i) {
        layerLoad.push_back(Median([&] { layerSites = StorageLoad(plain); }, 1));
        bookLoad.push_back(Median([&] {
            // A new book for each load, so no state is carried over from an earlier run.
            TAddressBook b;
            b.SuppressChange = true;
            b.LoadBookFromFile(path);
        }, 1));
    }
    // layerSites holds the count from the last of the nine storage loads.
    if (layerSites != kFolders * kSitesPerFolder) std::printf("storage read %d sites!\n", layerSites);
    // A ratio of 1.10 allows the book up to 10 % more than the storage layer alone.
    Report("save (SaveBook)", best(bookSave), "storage alone", best(layerSave), 1.10);
    Report("load (LoadBookFromFile)", best(bookLoad), "storage alone", best(layerLoad), 1.10);

    TSiteRecord found;
    const std::string last = sites.back().Name.str();
    std::vector<double> finds;
    // The name looked up is that of the last site made, folder 49, site 99; the fastest of nine
    // look-ups is reported.
    for (int i = 0; i < 9; ++i) finds.push_back(Median([&] { FindSiteByName(last, found); }, 1));
    const double find = best(finds);
    std::printf("%-44s %8.1f ms   (goal < 250 ms)%s\n", "a new tab's look-up (FindSiteByName, last)",
                find, find < 250 ? "" : "   OVER");

    QElapsedTimer t;
    t.start();
    // python3 runs olefile on path, passed as sys.argv[1], and sums the lengths of all its
    // streams. The time measured includes starting the interpreter.
    const int rc = QProcess::execute(
        "/usr/bin/python3",
        {"-c", "import olefile,sys\n"
               "o=olefile.OleFileIO(sys.argv[1])\n"
               "n=sum(len(o.openstream(p).read()) for p in o.listdir(streams=True,storages=False))\n",
         QString::fromStdString(path)});
    const double ole = t.nsecsElapsed() / 1e6;
    // QProcess::execute returns a nonzero code when python3 cannot start, crashes or the script
    // fails. Each of these cases is reported as not available.
    if (rc == 0)
        std::printf("%-44s %8.1f ms   (whole process, for comparison)\n", "olefile reads every stream", ole);
    else
        std::printf("olefile: not available\n");
    return 0;
}
