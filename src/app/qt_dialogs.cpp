#include "app/qt_dialogs.h"

#include <QApplication>
#include <QSettings>

#include "app/idle_poller.h"

namespace rastel {

void KeepNoSettings() {
    // Below /dev/null, which is no folder: no file can be made there by anyone.
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, "/dev/null/rastel-keeps-no-settings");
    }
}

void QtDialogs::Show(QMessageBox::Icon icon, const std::string& caption, const std::string& text) {
    IdlePoller::Suspension paused(poller_);
    QWidget* parent = QApplication::activeWindow();
    if (!parent) parent = owner_;
    // Its parent makes the box transient for that window: over it, not at the
    // screen's corner, and with a width the compositor does not cut.
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok, parent);
    box.exec();
}

void QtDialogs::ShowError(const std::string& text) { Show(QMessageBox::Critical, "Error", text); }

void QtDialogs::ShowMessage(const std::string& text, const std::string& caption) {
    Show(QMessageBox::NoIcon, caption, text);
}

void QtDialogs::ShowInformation(const std::string& text) { Show(QMessageBox::Information, "Information", text); }

}  // namespace rastel
