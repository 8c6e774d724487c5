/*
 * Draws the list of settings groups and reports taps on it. The rail makes one DskSettingsGroupRow
 * per entry of dskSettingsGroups(); a tap only calls the given action, and the mark moves when
 * setCurrent() is called. The object name links the two classes: the row sets it and the rail
 * finds the row by it.
 */
#include "desktop/panes/me/dsk_settings_rail.h"

#include "ui/theme/app_colors.h"
#include "desktop/panes/me/dsk_settings_kit.h"
#include "desktop/panes/me/dsk_settings_text.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvane {

DskSettingsRail::DskSettingsRail(const QString &current, std::function<void(const QString &group)> onSelect,
                                 QWidget *parent) :
    QWidget(parent)
{
    setObjectName(QStringLiteral("dsk-settings-rail"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(2);
    for (const DskSettingsGroup &group : dskSettingsGroups()) {
        const QString id = group.id;
        // The lambda holds copies of the action and the id, because the loop's group reference
        // ends before any tap.
        column->addWidget(new DskSettingsGroupRow(group, [onSelect, id] {
            if (onSelect)
                onSelect(id);
        }));
    }
    column->addStretch(1);
    // Comes after the rows are added, since setCurrent() looks them up among the children.
    setCurrent(current);
}

void DskSettingsRail::setCurrent(const QString &current)
{
    // An id that matches no group is still stored and leaves the rows unselected.
    current_ = current;
    for (const DskSettingsGroup &group : dskSettingsGroups()) {
        // DskSettingsGroupRow declares no Q_OBJECT, so the search uses its Qt base class and the
        // cast narrows the result; a row not found is skipped. The prefix must stay the same as in
        // the row's constructor.
        if (auto *row = dynamic_cast<DskSettingsGroupRow *>(
                findChild<QAbstractButton *>(QStringLiteral("dsk-settings-group-") + group.id)))
            row->setSelected(group.id == current);
    }
}

DskSettingsGroupRow::DskSettingsGroupRow(const DskSettingsGroup &group, std::function<void()> action, QWidget *parent) :
    QAbstractButton(parent)
{
    setObjectName(QStringLiteral("dsk-settings-group-") + group.id);
    setText(group.label);
    setAccessibleName(group.label);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [action] {
        if (action)
            action();
    });
}

void DskSettingsGroupRow::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

QSize DskSettingsGroupRow::sizeHint() const
{
    return QSize(200, kHeight);
}

void DskSettingsGroupRow::paintEvent(QPaintEvent *)
{
    const SkinPalette &palette = dskSettingsPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    // Selection wins over hover, so the current row does not change under the mouse.
    if (selected_)
        painter.fillPath(path, palette.accentSoft);
    else if (underMouse())
        painter.fillPath(path, palette.softFill);
    if (selected_) {
        QPainterPath bar;
        // Ten pixels stay free above and below: at kHeight 44 the bar is 24 tall.
        bar.addRoundedRect(QRectF(0, 10, 3, height() - 20), 1.5, 1.5);
        painter.fillPath(bar, palette.accentText);
    }
    QFont font = this->font();
    font.setPixelSize(14);
    font.setWeight(selected_ ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(selected_ ? palette.textPrimary : palette.textSecondary);
    painter.drawText(rect().adjusted(16, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace orvane
