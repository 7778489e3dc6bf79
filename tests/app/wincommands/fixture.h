// The main window as the program shows it, with a recording desktop: message boxes,
// errors, the launcher, the font dialog, the beep and a stepped monotonic clock.
#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/model/actions.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/desktop.h"
#include "app/ui/tnform.h"
#include "platform/files.h"

namespace wintest {

inline void WriteFile(const std::string& path, const std::string& bytes) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = norva::TheDesktop();
        for (const char* f : {"norva.ini", "norva.str", "norva.str.bad"})
            QFile::remove(QString::fromStdString(norva::ProgramFolder() + f));
        norva::Desktop& d = norva::TheDesktop();
        d.MessageBox = [this](QWidget*, const QString&, const QString& text, int, int, int) {
            boxes.push_back(text);
            return int(QMessageBox::Ok);
        };
        d.ShowError = [this](QWidget*, const QString&, const QString& text) { errors.push_back(text); };
        d.StartProgram = [this](const QString& program, const QStringList& args) {
            started.push_back(QStringList{program} + args);
            return true;
        };
        d.OpenUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        d.Beep = [this] { ++beeps; };
        d.MonotonicMs = [this] { return mono; };
    }
    void TearDown() override {
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        norva::TheDesktop() = saved_;
    }

    // The window shown with an ini of its own (sections as the program writes them).
    norva::TTelnetForm& Show(const std::string& ini = {}) {
        WriteFile(norva::ProgramFolder() + "norva.ini", ini);
        form = std::make_unique<norva::TTelnetForm>(norva::TheDesktop());
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return *form;
    }
    norva::TTnEmulVTPanel* Panel(int i) const {
        return norva::TTelnetForm::PanelOf(form->TermPage()->widget(i));
    }
    // Counts the runs of every handler, keeping nothing else of them.
    void CountRuns() {
        for (const auto& info : norva::ActionTable())
            form->Actions().SetHandler(info.Id, [this, a = info.Id] { ++runs[a]; });
    }

    std::unique_ptr<norva::TTelnetForm> form;
    std::map<norva::Act, int> runs;
    std::vector<QString> boxes, errors;
    std::vector<QStringList> started;
    std::vector<QUrl> opened;
    int beeps = 0;
    std::int64_t mono = 1000000;
    norva::Desktop saved_;
};

}  // namespace wintest
