#pragma once
#include <string>

namespace rastel {

// Every modal box the program shows goes through here, so tests can record
// them instead of blocking on a real window. Each call returns when the user
// has closed the box.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Error symbol, caption "Error", one OK button.
    virtual void ShowError(const std::string& text) = 0;
    // No symbol, the given caption, one OK button.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    // Information symbol, caption "Information", one OK button.
    virtual void ShowInformation(const std::string& text) = 0;
};

}  // namespace rastel
