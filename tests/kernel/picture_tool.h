// What the kernel tests' picture tools start with: the program's main window
// and its picture window as a user opens them, on Qt's offscreen platform
// unless QT_QPA_PLATFORM says otherwise, with ativideo.ini where the program
// finds it.
#pragma once

#include <QApplication>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/idle_poller.h"
#include "app/picture_window.h"
#include "app/qt_dialogs.h"
#include "app/tform1.h"
#include "lang/eng_ver.h"

namespace rastel::kernel_tool {

class PictureTool {
public:
    explicit PictureTool(char** argv) : app_((Offscreen(), qtArgc_), argv) {}

    // 0 once the picture window of that size is on screen, else the tool's
    // exit status: 2 when the settings or the tuner failed, 3 when the window
    // never showed.
    int Open(int width, int height) {
        const SettingsLoad settings = LoadStationSettings({});
        if (!settings.settings) return std::fprintf(stderr, "%s\n", settings.error.c_str()), 2;
        station_ = std::make_unique<Station>(dialogs_, *settings.settings);
        form_ = std::make_unique<TForm1>(*station_, poller_, english_, std::string("/eng"));
        if (!station_->OpenBus() || !form_->FormCreate()) return 2;
        form_->show();
        form_->OpenPicture();
        form_->Picture().resize(width, height);
        return QTest::qWaitForWindowExposed(&form_->Picture()) ? 0 : 3;
    }

    Station& station() { return *station_; }
    TForm1& form() { return *form_; }
    PictureWindow& window() { return form_->Picture(); }

private:
    static void Offscreen() {
        if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    int qtArgc_ = 1;  // QApplication keeps a reference to it
    QApplication app_;
    IdlePoller poller_;
    QtDialogs dialogs_{&poller_};
    EngVer english_;
    std::unique_ptr<Station> station_;
    std::unique_ptr<TForm1> form_;
};

}  // namespace rastel::kernel_tool
