// Rastel: tunes an FI1216-class PAL tuner over the I2C bus.

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "app/idle_poller.h"
#include "app/look.h"
#include "app/qt_dialogs.h"
#include "app/qt_export.h"
#include "remote_server/remote_server.h"
#include "app/tform1.h"
#include "app/window_remote.h"
#include "bus/i2cdll32.h"
#include "common/config_file.h"
#include "lang/eng_ver.h"
#include "lang/messages.h"
#include "rastel/version.h"

namespace {

constexpr char kUsage[] =
    "Usage: rastel [/eng | /debug] [Qt options]\n"
    "       rastel --help | --version\n"
    "Tunes an FI1216-class PAL TV tuner over the I2C bus.\n"
    "\n"
    "  /eng       English interface, whatever the locale\n"
    "  /debug     after start-up, show the tuner's bus address\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "The bus driver, the simulated tuner and the remote control are set in\n"
    "ativideo.ini: see rastel(1) and ativideo.ini(5).\n";

constexpr char kVersion[] =
    "rastel " RASTEL_VERSION "\n"
    "Copyright (C) 2026 The Rastel developers\n"
    "License GPL-2.0-or-later <https://www.gnu.org/licenses/old-licenses/gpl-2.0.html>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// [Display] IdlePoll: "continuous" (the default) or "frame".
rastel::IdlePoller::Mode IdlePollMode(const std::optional<std::string>& ini) {
    const std::optional<std::string> value = ini ? rastel::ReadIniValue(*ini, "Display", "IdlePoll") : std::nullopt;
    if (!value || value->empty() || *value == "continuous") return rastel::IdlePoller::Mode::Continuous;
    if (*value == "frame") return rastel::IdlePoller::Mode::Frame;
    std::fprintf(stderr, "rastel: IdlePoll=%s is neither continuous nor frame; polling continuously\n", value->c_str());
    return rastel::IdlePoller::Mode::Continuous;
}

bool HasDisplay(int argc, char** argv) {
    if (Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM")) return true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt starts, so they work without a display.
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) return std::fputs(kUsage, stdout) < 0;
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) return std::fputs(kVersion, stdout) < 0;
    // Qt would abort with a core dump; say it plainly instead.
    if (!HasDisplay(argc, argv)) {
        std::fputs("rastel: no display to show the window on (DISPLAY is not set)\n", stderr);
        return 1;
    }

    QApplication app(argc, argv);  // takes its own options out of the arguments
    rastel::SetUpLook();

    // Only the first argument counts, for "/eng" and "/debug" alike.
    std::optional<std::string> firstArgument;
    if (const QStringList args = QCoreApplication::arguments(); args.size() > 1) {
        firstArgument = args.at(1).toStdString();
    }

    rastel::EngVer language;
    language.Decide(rastel::CountryCodeFromLocale(rastel::MessagesLocaleFromEnvironment()), firstArgument);
    rastel::I2cdll32 bus;  // closed by its destructor on every way out
    const std::optional<std::string> ini = rastel::FindAtiVideoIni();
    rastel::IdlePoller poller;
    {
        double hz = 60;
        if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->refreshRate() > 1) hz = screen->refreshRate();
        poller.SetMode(IdlePollMode(ini), std::chrono::milliseconds(static_cast<int>(1000 / hz)));
    }
    rastel::QtDialogs dialogs(&poller);

    if (!bus.OpenI2CBus()) dialogs.ShowMessage(rastel::text::kCannotOpenBus, rastel::text::kCannotOpenBusCaption);

    QApplication::setApplicationName("Rastel");
    QGuiApplication::setDesktopFileName("rastel");
    QApplication::setWindowIcon(QIcon::fromTheme("rastel"));  // the installed icon, when there is one

    rastel::QtExport frequencyExport;
    rastel::TForm1 Form1(bus, dialogs, poller, language, firstArgument, &frequencyExport);
    if (!Form1.FormCreate()) return 0;
    Form1.show();

    // Remote control, when ativideo.ini asks for it. A fault in its settings
    // or a port that is taken leaves the window working without it.
    rastel::WindowRemote remoteTarget(Form1);
    std::unique_ptr<rastel::RemoteServer> remote;
    const rastel::RemoteSettingsResult remoteSettings = rastel::ReadRemoteSettings(ini);
    if (!remoteSettings.error.empty()) {
        std::fprintf(stderr, "rastel: remote control: %s; running without it\n", remoteSettings.error.c_str());
    }
    if (remoteSettings.settings) {
        remote = std::make_unique<rastel::RemoteServer>(remoteTarget, *remoteSettings.settings, RASTEL_VERSION);
        remote->Listen();
    }

    const int rc = QApplication::exec();
    bus.CloseI2CBus();
    return rc;
}
