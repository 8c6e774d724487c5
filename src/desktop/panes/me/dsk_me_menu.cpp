/*
 * Builds the me menu as a column of self-painted rows, plus the plain text page for entries that
 * have none. The entry id ties it together: it forms the row's object name and is what the menu
 * hands to its callback, so a label can change without affecting what a tap does. The rows hold no
 * selection; the hover fill is their only visual state.
 */
#include "desktop/panes/me/dsk_me_menu.h"

#include "ui/theme/app_colors.h"
#include "desktop/panes/me/dsk_settings_kit.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvane {

// The order here is the order on screen. The given label only replaces the text of the last entry,
// whose id stays "about".
QList<DskMeEntry> dskMeEntries(const QString &lastLabel)
{
    return {
        {QStringLiteral("favorites"), QStringLiteral("收藏")}, {QStringLiteral("moments"), QStringLiteral("朋友圈")},
        {QStringLiteral("emoji"), QStringLiteral("表情")},     {QStringLiteral("phrases"), QStringLiteral("常用话术")},
        {QStringLiteral("feedback"), QStringLiteral("反馈建议")},
        {QStringLiteral("settings"), QStringLiteral("设置")},  {QStringLiteral("about"), lastLabel}};
}

DskMeMenu::DskMeMenu(const QString &lastLabel, std::function<void(const QString &id)> onChoose, QWidget *parent) :
    QWidget(parent)
{
    setObjectName(QStringLiteral("dsk-me-menu"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(2);
    for (const DskMeEntry &entry : dskMeEntries(lastLabel)) {
        // Copied because the lambda outlives the temporary list that the loop runs over.
        const QString id = entry.id;
        column->addWidget(new DskMeRow(entry, [onChoose, id] {
            if (onChoose)
                onChoose(id);
        }));
    }
    // Takes up the spare height, so the rows stay together at the top.
    column->addStretch(1);
}

void DskMeMenu::setLastLabel(const QString &label)
{
    // Looks the row up by the object name DskMeRow makes from its id. The search goes by
    // QAbstractButton and then casts, since DskMeRow declares no Q_OBJECT and findChild cannot
    // look for it directly. Without such a row nothing happens.
    if (auto *row = dynamic_cast<DskMeRow *>(findChild<QAbstractButton *>(QStringLiteral("dsk-me-about")))) {
        row->setText(label);
        row->setAccessibleName(label);
        row->update();
    }
}

DskMeRow::DskMeRow(const DskMeEntry &entry, std::function<void()> action, QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("dsk-me-") + entry.id);
    setText(entry.label);
    setAccessibleName(entry.label);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse() test in
    // paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    QFont font = this->font();
    font.setPixelSize(14);
    setFont(font);
    connect(this, &QAbstractButton::clicked, this, [action] {
        if (action)
            action();
    });
}

QSize DskMeRow::sizeHint() const
{
    return QSize(200, kHeight);
}

void DskMeRow::paintEvent(QPaintEvent *)
{
    const SkinPalette &palette = dskSettingsPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, palette.softFill);
    }
    // The right inset keeps the text clear of the arrow. In a row 200 wide the text runs from x 14
    // to 166 and is elided beyond that, while the arrow spans 179.5 to 184.
    const QRect textBox = rect().adjusted(14, 0, -34, 0);
    painter.setPen(palette.textPrimary);
    painter.setFont(font());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font()).elidedText(text(), Qt::ElideRight, textBox.width()));
    // The forward arrow: a small chevron at the right end.
    const QPointF tip(width() - 16.0, height() / 2.0);
    QPen pen(palette.textHint, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    // Drawn from the upper arm through the tip to the lower arm: at height 48 the tip is at y 24
    // and the arms end at 19 and 29.
    painter.drawPolyline(QList<QPointF>{tip + QPointF(-4.5, -5), tip, tip + QPointF(-4.5, 5)});
}

DskMeGap::DskMeGap(const QString &text, const QString &key, QWidget *parent) : QWidget(parent)
{
    // A plain QWidget fills its background from the palette only with this on; the Window colour
    // set below is what it paints.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, dskSettingsPalette().pageBg);
    setPalette(colours);
    auto *column = new QVBoxLayout(this);
    QLabel *label = dskSettingsLabel(text, key, 13, dskSettingsPalette().textSecondary);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
}

} // namespace orvane
