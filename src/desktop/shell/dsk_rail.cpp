/*
 * Draws the shell's navigation rail and turns clicks on it into calls on the shell state. The rail
 * builds its buttons once and remembers each with its pane and glyph; refresh() then reads the
 * state and pushes face, selection, labels and badges into the children. The children keep just
 * what they need to paint and report clicks through a callback, so they know nothing of the state.
 * A click does not change a button's look by itself; that waits for the next refresh().
 */
#include "desktop/shell/dsk_rail.h"

#include "ui/kit/avatar_painter.h"
#include "ui/theme/ovix_theme.h"
#include "desktop/caption/caption_bar.h"
#include "desktop/caption/caption_drag.h"
#include "desktop/shell/dsk_pictures.h"
#include "desktop/shell/dsk_shell_glyph.h"
#include "desktop/shell/dsk_shell_state.h"
#include "social/moments_comment_badge.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {
namespace {
constexpr double kRailIcon = 20;

QFont dskRailFont(int pixelSize)
{
    // Sizes are in pixels, not points, because the rail's geometry is laid out in fixed pixels
    // too.
    QFont font;
    font.setFamilies(ovixFontFamilies());
    font.setPixelSize(pixelSize);
    return font;
}

// The object name is derived from the pane's name, so renaming a pane in dskPaneName() also
// renames its button and the button's badge.
QString dskRailKey(DskPane pane)
{
    // "DskPane.messages" → "dsk-nav-messages"
    return QStringLiteral("dsk-nav-") + dskPaneName(pane).section(QLatin1Char('.'), 1);
}
} // namespace

DskRailButton::DskRailButton(const QString &key, char16_t glyph, const QString &label, std::function<void()> onClick,
                             QWidget *parent)
    : QWidget(parent), glyph_(glyph), label_(label), onClick_(std::move(onClick))
{
    setObjectName(key);
    setFixedSize(kDskRailWidth, 52);
    setCursor(Qt::PointingHandCursor);
    setToolTip(label);
    setAccessibleName(label);
    badge_ = new DskRailBadge(key + QStringLiteral("-badge"), this);
    // The icon spans x 22 to 42 in the 64 wide button, so the badge starts at (64 + 20) / 2 - 5 =
    // 37. It covers the icon's last 5 pixels and begins 5 above the icon's top at y 9.
    badge_->move(int((kDskRailWidth + kRailIcon) / 2) - 5, 4);
}

// Replaces the whole look at once, so the caller passes the label and glyph even when just the
// selection changed. Tooltip and accessible name follow the label, which matters for the button
// whose label switches.
void DskRailButton::setLook(char16_t glyph, const QString &label, bool selected, int badge)
{
    glyph_ = glyph;
    label_ = label;
    selected_ = selected;
    badge_->setCount(badge);
    setToolTip(label);
    setAccessibleName(label);
    update();
}

void DskRailButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = QColor::fromRgba(selected_ ? kDskRailSelected : kDskRailIdle);
    const QRectF icon((width() - kRailIcon) / 2, 9, kRailIcon, kRailIcon);
    paintDskGlyph(painter, glyph_, icon, colour);
    painter.setFont(dskRailFont(10));
    painter.setPen(colour);
    // The icon ends at y 29, so the label's box runs from 32 to 46 within the height of 52.
    painter.drawText(QRectF(0, icon.bottom() + 3, width(), 14), Qt::AlignCenter, label_);
}

DskRailBadge::DskRailBadge(const QString &key, QWidget *parent) : QWidget(parent)
{
    setObjectName(key);
    // The badge lies over its button; without this a click on the count would not reach the
    // button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Hidden explicitly, since a child widget otherwise appears along with its parent; setCount()
    // shows it once there is something to count.
    hide();
}

QFont DskRailBadge::font()
{
    QFont font = dskRailFont(9);
    font.setWeight(QFont::DemiBold);
    return font;
}

// Text, size and visibility change together, and the width is measured with the same font
// paintEvent() draws with, so the two must stay in step. A count of 120 is shown as "99+", while
// count() still answers 120.
void DskRailBadge::setCount(int count)
{
    count_ = count;
    text_ = count > 99 ? QStringLiteral("99+") : QString::number(count);
    // Four pixels of room on either side of the text, and at least as wide as high, so a single
    // narrow digit sits in a circle.
    resize(int(qMax(14.0, QFontMetricsF(font()).horizontalAdvance(text_) + 8)), 14);
    setVisible(count > 0);
    update();
}

void DskRailBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(0xFFFA5151));
    // A radius of 7 is half the height of 14, which makes the ends full half circles.
    painter.drawRoundedRect(QRectF(rect()), 7, 7);
    painter.setFont(font());
    painter.setPen(Qt::white);
    painter.drawText(QRectF(rect()), Qt::AlignCenter, text_);
}

void DskRailButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the button cancels the click, as the mouse stays grabbed by the pressed
    // widget and the release still arrives here.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_)
        onClick_();
}

DskRailAvatar::DskRailAvatar(std::function<void()> onClick, QWidget *parent)
    : QWidget(parent), onClick_(std::move(onClick))
{
    setObjectName(QStringLiteral("dsk-nav-avatar"));
    setFixedSize(36, 36);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("我凡"));
    setAccessibleName(QStringLiteral("我凡"));
    // The picture may arrive after the first paint, and this repaint is what then brings it in.
    dskRepaintOnPictures(this);
}

void DskRailAvatar::setFace(const QString &name, const std::optional<QString> &avatarUrl)
{
    name_ = name;
    avatarUrl_ = avatarUrl;
    update();
}

void DskRailAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintDskFace(painter, QRectF(rect()), name_, qHash(name_), avatarUrl_, 8);
}

void DskRailAvatar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && onClick_)
        onClick_();
}

// Takes a live state, as the drag strip's window port is read from it right away. Afterwards the
// state may go first: the callbacks hold a guarded pointer and do nothing once it is null.
DskRail::DskRail(DskDesktopShellState *state, QWidget *parent) : QWidget(parent), state_(state)
{
    setObjectName(QStringLiteral("dsk-nav"));
    setFixedWidth(kDskRailWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);
    QPointer<DskDesktopShellState> guard(state);
    auto *strip = new QWidget;
    auto *drag = dskWindowDragArea(state->window().ports().window, strip, [guard] {
        if (guard)
            guard->window().toggleMaximize();
    });
    drag->setFixedHeight(kCaptionBarHeight);
    column->addWidget(drag);

    avatar_ = new DskRailAvatar([guard] {
        if (guard)
            guard->list().selectPane(DskPane::me);
    });
    column->addWidget(avatar_, 0, Qt::AlignHCenter);
    column->addSpacing(14);

    // Makes a pane's button, records it for refresh() and adds it to the column, so the order of
    // calls below is the order on screen. The click handler copies the guard and pane because it
    // outlives this constructor.
    const auto paneButton = [&](DskPane pane, char16_t glyph) {
        auto *button = new DskRailButton(dskRailKey(pane), glyph, dskPaneLabel(pane), [guard, pane] {
            if (guard)
                guard->list().selectPane(pane);
        });
        slots_.append({button, pane, glyph});
        column->addWidget(button);
    };
    paneButton(DskPane::messages, DskGlyph::kChat);
    paneButton(DskPane::contacts, DskGlyph::kPerson);
    paneButton(DskPane::favorites, DskGlyph::kSocial);
    // The stretch takes the spare height and pushes the buttons added after it to the bottom.
    column->addStretch(1);
    paneButton(DskPane::me, DskGlyph::kPerson);
    auto *update = new DskRailButton(QStringLiteral("dsk-nav-update"), DskGlyph::kAbout, QStringLiteral("关于"), [guard] {
        if (guard)
            guard->list().openVersion();
    });
    // No pane marks this slot as the one refresh() treats apart; its stored glyph is not used
    // there, since the glyph depends on the state.
    slots_.append({update, std::nullopt, DskGlyph::kAbout});
    column->addWidget(update);
    paneButton(DskPane::settings, DskGlyph::kSettings);
    // The comment count changes independently of the shell state, so it triggers a refresh of its
    // own. The connection ends with the rail.
    connect(&MomentsCommentBadge::instance(), &MomentsCommentBadge::countChanged, this, [this] { refresh(); });
    refresh();
}

// Reads everything afresh, so it can be called at any time and repeated without harm; once the
// state is gone the last look stays.
void DskRail::refresh()
{
    if (!state_)
        return;
    avatar_->setFace(state_->list().navName(), state_->list().navAvatarUrl());
    const DskPane pane = state_->list().pane();
    const bool held = state_->list().updateHeld();
    const std::optional<DskContactBoard> &contacts = state_->inputs().contacts;
    for (const Slot &slot : std::as_const(slots_)) {
        if (!slot.pane) {
            // This button has no pane of its own: it counts as selected when the me pane shows its
            // "about" section.
            const bool about = pane == DskPane::me && state_->list().meSection() == QStringLiteral("about");
            slot.button->setLook(held ? DskGlyph::kUpdate : DskGlyph::kAbout,
                                 held ? QStringLiteral("版本更新") : QStringLiteral("关于"), about, 0);
            continue;
        }
        // Badges exist for two panes: contacts shows the pending requests if there is a contact
        // board, favorites shows the comment count. The others pass 0, which hides the badge.
        int badge = 0;
        if (*slot.pane == DskPane::contacts && contacts)
            badge = contacts->pendingRequests;
        else if (*slot.pane == DskPane::favorites)
            badge = MomentsCommentBadge::instance().count();
        slot.button->setLook(slot.glyph, dskPaneLabel(*slot.pane), *slot.pane == pane, badge);
    }
}

void DskRail::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor::fromRgba(kDskRailBackground));
}

} // namespace orvane
