/*
 * Gives the shell's panes their fixed order, their internal names and the labels users read. The
 * two switches have no default, so a compiler that warns on missing enumerators will point here
 * when a pane is added; the list has no such check and must be extended by hand.
 */
#include "desktop/shell/dsk_pane.h"

namespace orvane {

const QList<DskPane> &dskPanes()
{
    static const QList<DskPane> panes = {DskPane::messages, DskPane::contacts, DskPane::favorites, DskPane::settings,
                                         DskPane::me};
    return panes;
}

QString dskPaneName(DskPane pane)
{
    switch (pane) {
    case DskPane::messages:
        return QStringLiteral("DskPane.messages");
    case DskPane::contacts:
        return QStringLiteral("DskPane.contacts");
    case DskPane::favorites:
        return QStringLiteral("DskPane.favorites");
    case DskPane::settings:
        return QStringLiteral("DskPane.settings");
    case DskPane::me:
        return QStringLiteral("DskPane.me");
    }
    // Reached for a value outside the enumerators, such as a cast integer; the result is then an
    // empty string.
    return {};
}

QString dskPaneLabel(DskPane pane)
{
    switch (pane) {
    case DskPane::messages:
        return QStringLiteral("聊天");
    case DskPane::contacts:
        return QStringLiteral("通讯录");
    case DskPane::favorites:
        return QStringLiteral("社交");
    case DskPane::settings:
        return QStringLiteral("设置");
    case DskPane::me:
        return QStringLiteral("我凡");
    }
    return {};
}

} // namespace orvane
