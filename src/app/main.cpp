// Rastel: tunes an FI1216-class PAL tuner over the I2C bus.

#include <QApplication>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/idle_poller.h"
#include "app/look.h"
#include "app/qt_dialogs.h"
#include "app/qt_export.h"
#include "app/remote_server.h"
#include "app/tform1.h"
#include "app/window_remote.h"
#include "bus/i2cdll32.h"
#include "common/config_file.h"
#include "lang/eng_ver.h"
#include "lang/messages.h"
#include "rastel/version.h"

int main(int argc, char** argv) {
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
    rastel::IdlePoller poller;
    rastel::QtDialogs dialogs(&poller);

    if (!bus.OpenI2CBus()) dialogs.ShowMessage(rastel::text::kCannotOpenBus, rastel::text::kCannotOpenBusCaption);

    QApplication::setApplicationName("Rastel");
    QGuiApplication::setDesktopFileName("rastel");

    rastel::QtExport frequencyExport;
    rastel::TForm1 Form1(bus, dialogs, poller, language, firstArgument, &frequencyExport);
    if (!Form1.FormCreate()) return 0;
    Form1.show();

    // Remote control, when ativideo.ini asks for it. A fault in its settings
    // or a port that is taken leaves the window working without it.
    rastel::WindowRemote remoteTarget(Form1, dialogs);
    std::unique_ptr<rastel::RemoteServer> remote;
    const rastel::RemoteSettingsResult remoteSettings = rastel::ReadRemoteSettings(rastel::FindConfigFile("ativideo.ini"));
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
