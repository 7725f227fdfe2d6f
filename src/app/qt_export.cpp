/*
 * Puts text on the system clipboard through Qt and passes a value to the editor through link_.
 */
#include "app/qt_export.h"

#include <QClipboard>
#include <QGuiApplication>

namespace rastel {

void QtExport::PutOnClipboard(const std::string& text) {
    // Clipboard mode, not Selection, so the text goes where a paste command reads it, not
    // middle-click.
    QGuiApplication::clipboard()->setText(QString::fromStdString(text), QClipboard::Clipboard);
}

EditorHandOff QtExport::SendToEditor(std::int32_t value) { return link_.Send(kKanaloxMessage, 0, value); }

}  // namespace rastel
