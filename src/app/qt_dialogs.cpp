#include "app/qt_dialogs.h"

#include <QApplication>

#include "app/idle_poller.h"

namespace rastel {

void QtDialogs::Show(QMessageBox::Icon icon, const std::string& caption, const std::string& text) {
    IdlePoller::Suspension paused(poller_);
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

void QtDialogs::ShowError(const std::string& text) { Show(QMessageBox::Critical, "Error", text); }

void QtDialogs::ShowMessage(const std::string& text, const std::string& caption) {
    Show(QMessageBox::NoIcon, caption, text);
}

void QtDialogs::ShowInformation(const std::string& text) { Show(QMessageBox::Information, "Information", text); }

}  // namespace rastel
