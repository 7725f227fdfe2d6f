/*
 * Builds a submenu with one checkable action per deinterlace mode, starting with the station's
 * current mode checked. Picking an action passes its mode to the station, and the submenu is hung
 * on the window's right-click menu.
 */
#include "app/deinterlace_menu.h"

#include <QActionGroup>
#include <QCoreApplication>

#include "station/station.h"

namespace rastel {

QMenu* AddDeinterlaceMenu(QWidget& window, Station& station) {
    // Translates in the same context the QT_TRANSLATE_NOOP markers below use, so the marked texts
    // are found at run time.
    const auto tr = [](const char* text) { return QCoreApplication::translate("rastel::DeinterlaceMenu", text); };
    auto* menu = new QMenu(tr("Deinterlace"), &window);
    menu->setObjectName("deinterlaceMenu");
    // An action group is exclusive by default, so checking one mode unchecks the others.
    auto* group = new QActionGroup(menu);
    const struct {
        DeinterlaceMode mode;
        const char* name;
        const char* text;
    } modes[] = {
        {DeinterlaceMode::Bob, "deinterlaceBob", QT_TRANSLATE_NOOP("rastel::DeinterlaceMenu", "&Bob: each field alone, no combing")},
        {DeinterlaceMode::Weave, "deinterlaceWeave", QT_TRANSLATE_NOOP("rastel::DeinterlaceMenu", "&Weave: both fields, for still pictures")},
        {DeinterlaceMode::Adaptive, "deinterlaceAdaptive",
         QT_TRANSLATE_NOOP("rastel::DeinterlaceMenu", "&Motion-adaptive: woven where nothing moves")},
    };
    for (const auto& m : modes) {
        QAction* action = menu->addAction(tr(m.text));
        action->setObjectName(m.name);
        action->setCheckable(true);
        action->setChecked(station.Deinterlace() == m.mode);
        group->addAction(action);
        // The station is captured by reference and must outlive the menu; the menu as context
        // object ends the connection when the menu is destroyed.
        QObject::connect(action, &QAction::triggered, menu, [&station, mode = m.mode] { station.SetDeinterlace(mode); });
    }
    // The window's actions are its menu: each part of the window adds its own.
    window.setContextMenuPolicy(Qt::ActionsContextMenu);
    // With ActionsContextMenu, a right click lists the window's actions, and this one opens the
    // submenu.
    window.addAction(menu->menuAction());
    return menu;
}

}  // namespace rastel
