// The settings tests' fixture: a fresh program folder (NORVA_HOME) and data folder
// (XDG_DATA_HOME) per test, the globals back at their start values.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>

#include "app/model/global.h"
#include "app/model/scrambler.h"
#include "app/model/settings.h"
#include "platform/files.h"
#include "recording_window.h"
#include "shared/iniplus.h"

namespace norva {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        programDir_ = dir_.path().toStdString() + "/program/";
        xdgDir_ = dir_.path().toStdString() + "/xdg";
        setenv("NORVA_HOME", programDir_.c_str(), 1);
        setenv("XDG_DATA_HOME", xdgDir_.c_str(), 1);
        dataDir_ = xdgDir_ + "/Norva/";
        PrivateProfile = false;
        SocksSettings = {};
        ResetPalettesToStandard();
        ClearHotkeyList();
        savedClock_ = ScramblerClock();
    }
    void TearDown() override {
        ScramblerClock() = savedClock_;
        ClearHotkeyList();
        PrivateProfile = false;
    }

    std::string ProgramIni() const { return programDir_ + "norva.ini"; }
    std::string DataIni() const { return dataDir_ + "norva.ini"; }
    // Writes a file whole (folders made as needed).
    void Put(const std::string& path, const std::string& text) {
        QDir().mkpath(QString::fromStdString(path.substr(0, path.rfind('/'))));
        ASSERT_TRUE(WriteFileAtomic(path, text));
    }
    static std::string Get(const std::string& path) {
        std::string s;
        ReadWholeFile(path, s);
        return s;
    }
    // A full load into a fresh window.
    void Load(RecordingWindow& w) {
        LoadSettings(nullptr, true);
        LoadSettings(&w, false);
    }

    QTemporaryDir dir_;
    std::string programDir_, xdgDir_, dataDir_;
    std::function<QDateTime()> savedClock_;
};

}  // namespace norva
