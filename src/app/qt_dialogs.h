#pragma once
#include <QMessageBox>

#include "common/dialogs.h"

namespace rastel {

class IdlePoller;

// Rastel writes no files of its own; Qt's file dialog would keep its state in
// QtProject.conf among the user's settings. Rastel keeps no settings, so the
// user scope is pointed where nothing can be created. Call after QApplication.
void KeepNoSettings();

// The program's message boxes as Qt modal boxes. The idle poll pauses while
// one is open, so a tuner that stops answering shows one error at a time.
class QtDialogs final : public Dialogs {
public:
    explicit QtDialogs(IdlePoller* poller) : poller_(poller) {}
    // The window a box belongs to when no window is active (Wayland tells
    // a client little of focus): the main window, so the box opens over it.
    void SetOwner(QWidget* owner) { owner_ = owner; }
    void ShowError(const std::string& text) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void ShowInformation(const std::string& text) override;

private:
    void Show(QMessageBox::Icon icon, const std::string& caption, const std::string& text);
    IdlePoller* poller_;
    QWidget* owner_ = nullptr;
};

}  // namespace rastel
