// The real window's picture window on Qt's offscreen platform, for the kernel
// tests: at each frequency, tuned as the scroll bar tunes, it waits for the
// picture to settle and saves what the window shows.
//
//   rastel_picture_shot PREFIX MHZ...     (ativideo.ini as the program finds it)
//
// One line per frequency: "175.25 colour picture|signal, horizontal lock, colour PREFIX-175.25.png".
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "app/idle_poller.h"
#include "app/picture_window.h"
#include "app/qt_dialogs.h"
#include "app/tform1.h"
#include "lang/eng_ver.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: rastel_picture_shot PREFIX MHZ...\n", stderr);
        return 1;
    }
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    rastel::IdlePoller poller;
    rastel::QtDialogs dialogs(&poller);
    const rastel::SettingsLoad settings = rastel::LoadStationSettings({});
    if (!settings.settings) return std::fprintf(stderr, "%s\n", settings.error.c_str()), 2;
    rastel::Station station(dialogs, *settings.settings);
    rastel::EngVer english;
    rastel::TForm1 form(station, poller, english, std::string("/eng"));
    if (!station.OpenBus() || !form.FormCreate()) return 2;
    form.show();
    form.OpenPicture();
    rastel::PictureWindow& window = form.Picture();
    window.resize(760, 700);
    if (!QTest::qWaitForWindowExposed(&window)) return 3;
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        form.Tuner().TuneTo(std::atof(argv[i]));
        // As a user waits: the frames queued before the tune, then a few more.
        const std::uint64_t after = window.FramesTaken() + 6;
        if (!QTest::qWaitFor([&] { return window.Shot().number >= after || !station.PictureOpen(); }, 10000)) status = 4;
        // The picture as the window shows it, and the whole window beside it.
        const QString name = QString("%1-%2.png").arg(argv[1], argv[i]);
        window.View().grab().save(name);
        window.grab().save(QString("%1-%2-window.png").arg(argv[1], argv[i]));
        std::printf("%s %s|%s %s\n", argv[i], qPrintable(window.findChild<QLabel*>("pictureClass")->text()),
                    qPrintable(window.findChild<QLabel*>("pictureDecoder")->text()), qPrintable(name));
        std::fflush(stdout);
    }
    window.close();
    return status;
}
