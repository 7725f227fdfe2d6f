// Rastel: tunes an FI1216-class PAL tuner over the I2C bus.

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "app/accessible.h"
#include "app/command_line.h"
#include "app/idle_poller.h"
#include "app/look.h"
#include "app/qt_dialogs.h"
#include "app/qt_export.h"
#include "app/tform1.h"
#include "lang/eng_ver.h"
#include "lang/messages.h"
#include "station/station.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) return std::fputs(rastel::app::kUsage, stdout) < 0;
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) return std::fputs(rastel::app::kVersion, stdout) < 0;
    // Qt would abort with a core dump; say it plainly instead.
    if (!rastel::app::HasDisplay(argc, argv)) {
        std::fputs("rastel: no display to show the window on (DISPLAY is not set)\n", stderr);
        return 1;
    }

    QApplication app(argc, argv);  // takes its own options out of the arguments
    rastel::KeepNoSettings();  // no QtProject.conf from the file dialog
    rastel::SetUpLook();
    rastel::InstallAccessibility();
    // Only the first argument counts, for "/eng" and "/debug" alike.
    std::optional<std::string> firstArgument;
    if (const QStringList args = QCoreApplication::arguments(); args.size() > 1) firstArgument = args.at(1).toStdString();
    rastel::EngVer language;
    language.Decide(rastel::CountryCodeFromLocale(rastel::MessagesLocaleFromEnvironment()), firstArgument);

    rastel::IdlePoller poller;
    rastel::QtDialogs dialogs(&poller);
    const rastel::SettingsLoad settings = rastel::LoadStationSettings({});
    if (!settings.settings) {
        std::fprintf(stderr, "rastel: %s\n", settings.error.c_str());
        dialogs.ShowError(settings.error);
        return 1;
    }
    double hz = 60;
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->refreshRate() > 1) hz = screen->refreshRate();
    poller.SetMode(settings.settings->idlePoll == rastel::IdlePoll::Frame ? rastel::IdlePoller::Mode::Frame
                                                                           : rastel::IdlePoller::Mode::Continuous,
                   std::chrono::milliseconds(static_cast<int>(1000 / hz)));

    QApplication::setApplicationName("Rastel");
    QGuiApplication::setDesktopFileName("rastel");
    QApplication::setWindowIcon(QIcon::fromTheme("rastel"));  // the installed icon, when there is one

    rastel::Station station(dialogs, *settings.settings);  // closes the bus on every way out
    rastel::QtExport frequencyExport;
    rastel::TForm1 Form1(station, poller, language, firstArgument, &frequencyExport);
    dialogs.SetOwner(&Form1);
    station.SaySettingsWarnings();
    if (!station.OpenBus()) dialogs.ShowMessage(rastel::text::kCannotOpenBus, rastel::text::kCannotOpenBusCaption);
    if (!Form1.FormCreate()) return 0;
    Form1.show();
    // A fault in the remote control's settings or a port that is taken
    // leaves the window working without it.
    station.StartRemote("running without it");
    return QApplication::exec();
}
