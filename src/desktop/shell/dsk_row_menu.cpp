/*
 * Paints a popup menu's rows by hand so that one action can differ in colour from the rest.
 * Callers mark an action beforehand, and painting looks the mark up again; layout, hit testing and
 * triggering remain QMenu's.
 */
#include "desktop/shell/dsk_row_menu.h"

#include "ui/theme/app_colors.h"

#include <QAction>
#include <QPainter>

namespace orvane {
namespace {

// The mark is a dynamic property on the action, so it stays with the action and the menu keeps no
// list.
const char *const kDskDangerProperty = "dskDanger";
constexpr QRgb kDskRowMenuGround = 0xFF2A2A2A;
constexpr QRgb kDskRowMenuHover = 0xFF3A3A3A;
constexpr QRgb kDskRowMenuText = 0xFFE6E6E6;
constexpr int kDskRowMenuTextInset = 18;

} // namespace

DskRowMenu::DskRowMenu(QWidget *parent) : QMenu(parent) {}

void DskRowMenu::markDanger(QAction *action)
{
    if (action)
        action->setProperty(kDskDangerProperty, true);
}

bool DskRowMenu::isDanger(const QAction *action)
{
    // An unmarked action yields an invalid variant, which reads as false; null is false as well.
    return action && action->property(kDskDangerProperty).toBool();
}

void DskRowMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kDskRowMenuGround));
    painter.setFont(font());
    for (QAction *action : actions()) {
        // Separators draw no line; their space shows as plain ground.
        if (!action->isVisible() || action->isSeparator())
            continue;
        const QRect row = actionGeometry(action);
        // A disabled action can be the active one under the mouse, but gets no hover ground.
        if (action == activeAction() && action->isEnabled())
            painter.fillRect(row, QColor::fromRgba(kDskRowMenuHover));
        painter.setPen(isDanger(action) ? OvixColors::danger() : QColor::fromRgba(kDskRowMenuText));
        painter.drawText(row.adjusted(kDskRowMenuTextInset, 0, -kDskRowMenuTextInset, 0),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, action->text());
    }
}

} // namespace orvane
