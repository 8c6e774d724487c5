/*
 * Builds the labels, cards, buttons and round avatar that the settings sections are put together
 * from, and lets a tap start a coroutine nobody waits for. Labels and buttons take their fonts
 * from one helper, so pixel sizes and weights are set the same way. Labels come back without a
 * parent, so the caller has to place them in a layout.
 */
#include "desktop/panes/me/dsk_settings_kit.h"

#include "ui/kit/avatar.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {
namespace {

QFont dskSettingsFont(QFont font, int pixelSize, bool semibold)
{
    font.setPixelSize(pixelSize);
    font.setWeight(semibold ? QFont::DemiBold : QFont::Normal);
    return font;
}

// Takes its arguments by value because the caller returns before the load ends; the coroutine
// frame keeps the loader and the url alive until then.
QCoro::Task<void> dskOwnAvatarPicture(QPointer<OvixAvatar> avatar, WinPictureLoader loader, QString url)
{
    const std::optional<QPixmap> picture = co_await loader(url);
    // The page may have been rebuilt during the load, which leaves the pointer null. Without a
    // usable picture the avatar stays as it was built.
    if (avatar && picture && !picture->isNull())
        avatar->setPicture(*picture);
}

// Stops an std::exception from going further; anything thrown that does not derive from it is not
// caught here.
QCoro::Task<void> dskSettingsSwallow(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &) {
        // The page does not show this failure.
    }
}

} // namespace

// The returned task can be dropped: a QCoro task starts at once and runs on without its handle.
// The operation therefore goes on after this call returns and must hold its own guards on objects
// that may go.
void dskSettingsDetach(QCoro::Task<void> task)
{
    dskSettingsSwallow(std::move(task));
}

const SkinPalette &dskSettingsPalette()
{
    return SkinPalette::dark();
}

QLabel *dskSettingsLabel(const QString &text, const QString &key, int pixelSize, const QColor &colour, bool semibold)
{
    auto *label = new QLabel(text);
    // Qt's default AutoText would render a string that looks like HTML as rich text; here it shows
    // as typed.
    label->setTextFormat(Qt::PlainText);
    if (!key.isEmpty())
        label->setObjectName(key);
    label->setFont(dskSettingsFont(label->font(), pixelSize, semibold));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

DskSettingsCard::DskSettingsCard(QWidget *parent) : QWidget(parent), column_(new QVBoxLayout(this))
{
    column_->setContentsMargins(16, 14, 16, 14);
    column_->setSpacing(10);
}

void DskSettingsCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(path, QColor::fromRgba(0xFF232323));
}

DskSettingsAction::DskSettingsAction(const QString &label, const QString &key, bool danger,
                                     std::function<void()> action, QWidget *parent) :
    QAbstractButton(parent),
    danger_(danger), action_(std::move(action))
{
    setText(label);
    setObjectName(key);
    setAccessibleName(label);
    setFont(dskSettingsFont(font(), 14, true));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    setCursor(action_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_)
            action_();
    });
}

QSize DskSettingsAction::sizeHint() const
{
    return QSize(QFontMetrics(font()).horizontalAdvance(text()) + 32, kHeight);
}

void DskSettingsAction::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    // The lighter fill needs both an action and the mouse. WA_Hover, set in the constructor,
    // brings the repaint when the mouse enters or leaves.
    painter.fillPath(path, QColor::fromRgba(action_ && underMouse() ? 0xFF2C2C2C : 0xFF232323));
    const SkinPalette &palette = dskSettingsPalette();
    painter.setPen(danger_ ? palette.danger : palette.textPrimary);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

DskSettingsElided::DskSettingsElided(const QString &text, const QString &key, int pixelSize, const QColor &colour,
                                     bool semibold, QWidget *parent) :
    QWidget(parent),
    text_(text), colour_(colour)
{
    setObjectName(key);
    setAccessibleName(text);
    setFont(dskSettingsFont(font(), pixelSize, semibold));
    // Ignored makes the layout disregard the text's width, so a long name is cut to the space
    // given instead of widening the card.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(QFontMetrics(font()).height() + 2);
}

QSize DskSettingsElided::sizeHint() const
{
    return QSize(QFontMetrics(font()).horizontalAdvance(text_) + 2, QFontMetrics(font()).height() + 2);
}

QSize DskSettingsElided::minimumSizeHint() const
{
    return QSize(12, sizeHint().height());
}

void DskSettingsElided::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(colour_);
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font()).elidedText(text_, Qt::ElideRight, width()));
}

// Returns the avatar at once; a picture, if any, arrives later through dskOwnAvatarPicture. A
// radius of half the size makes the circle: 48 gives 24.0, and an odd 45 still gives 22.5.
OvixAvatar *dskOwnAvatar(int size, const QString &glyph, const std::optional<QString> &url,
                         const WinPictureLoader &loader)
{
    AvatarSpec spec;
    spec.size = size;
    spec.name = glyph;
    spec.radius = size / 2.0;
    // An address of blanks counts as none, so no load is started for it.
    if (url && !url->trimmed().isEmpty())
        spec.imageUrl = url->trimmed();
    auto *avatar = new OvixAvatar(ovixBuildTheme(dskSettingsPalette()), spec);
    if (spec.imageUrl && loader)
        dskOwnAvatarPicture(avatar, loader, *spec.imageUrl);
    return avatar;
}

} // namespace orvane
