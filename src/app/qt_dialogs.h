#pragma once
#include <QMessageBox>

#include "common/dialogs.h"

namespace rastel {

class IdlePoller;

// The program's message boxes as Qt modal boxes. The idle poll pauses while
// one is open, so a tuner that stops answering shows one error at a time.
class QtDialogs final : public Dialogs {
public:
    explicit QtDialogs(IdlePoller* poller) : poller_(poller) {}
    void ShowError(const std::string& text) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void ShowInformation(const std::string& text) override;

private:
    void Show(QMessageBox::Icon icon, const std::string& caption, const std::string& text);
    IdlePoller* poller_;
};

}  // namespace rastel
