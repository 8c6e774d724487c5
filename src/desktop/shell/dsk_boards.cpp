/*
 * Gives each choice of a conversation row's menu its fixed text; a value outside the enum falls
 * past the switch and yields an empty string.
 */
#include "desktop/shell/dsk_boards.h"

namespace orvane {

QString dskThreadMenuName(DskThreadMenu choice)
{
    switch (choice) {
    case DskThreadMenu::stick:
        return QStringLiteral("DskThreadMenu.stick");
    case DskThreadMenu::mute:
        return QStringLiteral("DskThreadMenu.mute");
    case DskThreadMenu::remove:
        return QStringLiteral("DskThreadMenu.delete");
    case DskThreadMenu::popout:
        return QStringLiteral("DskThreadMenu.popout");
    }
    return {};
}

} // namespace orvane
