/*
 * Paints one conversation row: background, avatar, then two lines of text with their marks. The
 * row geometry is computed first from the skin and the width, in coordinates that start at the
 * row's own corner, and the painter is moved there to match. Each text line is filled from its
 * right edge inwards, so the title and preview get the width that the time, pin, badge and mute
 * glyph leave over. The selection comes from a key compared with the row's view, not from the item
 * view's state.
 */
#include "legacy/win_thread_delegate.h"

#include "desktop/shell/dsk_shell_glyph.h"
#include "legacy/win_glyphs.h"
#include "legacy/win_thread_model.h"
#include "legacy/win_thread_view.h"
#include "ui/theme/app_colors.h"

#include <QFontMetricsF>
#include <QPainter>

namespace orvane {

WinThreadRowLayout winThreadRowLayout(const WinSkinSpec &skin, double width)
{
    WinThreadRowLayout layout;
    const double height = skin.rowHeight;
    // At width 300 the soft look fills x 8 to 292, starts the avatar at 20 and ends the text at
    // 280; the other look fills the whole row, with 23 and 288.
    layout.fill = skin.softLook ? QRectF(8, 4, width - 16, height - 8) : QRectF(0, 0, width, height);
    double left = skin.softLook ? 8 + 12 : 12 + 3 + 8;
    const double size = skin.listAvatarSize;
    layout.avatar = QRectF(left, (height - size) / 2, size, size);
    left += size + 10;
    const double right = (skin.softLook ? width - 8 : width) - 12;
    // A row too narrow for any text gets width 0 rather than a negative rectangle.
    layout.text = QRectF(left, layout.fill.top() + 4, qMax(0.0, right - left), layout.fill.height() - 8);
    return layout;
}

QSizeF winUnreadPillSize(double textWidth, double textHeight)
{
    // The text gets 5 of padding on each side, with 16 as the least width: text 4 wide gives 16,
    // text 14 wide gives 24.
    return {qMax(8.0, qMax(16.0, textWidth + 10)), qMax(16.0, textHeight)};
}

void paintWinAvatar(QPainter &p, const WinSkinSpec &skin, const QRectF &box, const WinAvatarSpec &spec)
{
    const WinAvatarLook look = winAvatarLook(skin, spec);
    if (look.pictureUrl) {
        paintDskFace(p, box, spec.name, spec.seed, look.pictureUrl, look.radius);
    } else {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(look.background));
        p.drawRoundedRect(box, look.radius, look.radius);
        QFont font = p.font();
        // QFont rejects a pixel size of 0 or less, so a tiny avatar still gets 1.
        font.setPixelSize(qMax(1, int(look.letterSize)));
        font.setWeight(QFont::Bold);
        p.setFont(font);
        p.setPen(QColor::fromRgba(kWinAvatarLetterColour));
        p.drawText(box, Qt::AlignCenter, look.letter);
        p.restore();
    }
    if (look.borderWidth > 0) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(look.borderColour), look.borderWidth));
        p.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so insetting by half its width keeps the whole border
        // inside the box: a width of 2 insets each side by 1.
        const double half = look.borderWidth / 2;
        p.drawRoundedRect(box.adjusted(half, half, -half, -half), look.radius, look.radius);
        p.restore();
    }
}

WinThreadDelegate::WinThreadDelegate(OvixTheme theme, QObject *parent)
    : QStyledItemDelegate(parent), theme_(std::move(theme))
{
}

QSize WinThreadDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Must use the same rowHeight that paint() lays out with, or rows would overlap or leave gaps.
    return QSize(option.rect.width(), int(WinSkinSpec::parse().rowHeight));
}

void WinThreadDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The cast yields null for any other model, such as a proxy placed in between; the row then
    // stays unpainted.
    const auto *model = qobject_cast<const WinThreadModel *>(index.model());
    if (!model)
        return;
    const WinThreadView &view = model->viewAt(index.row());
    const WinSkinSpec &skin = WinSkinSpec::parse();
    const SkinPalette &colours = theme_.colours();
    const bool selected = selectedKey_ && *selectedKey_ == view.key;
    const WinThreadRowLayout layout = winThreadRowLayout(skin, option.rect.width());

    p->save();
    // From here on x and y count from the row's corner, so only the width of option.rect may be
    // used.
    p->translate(option.rect.topLeft());
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    if (selected) {
        QColor fill = skin.softLook ? QColor::fromRgba(kWinSoftHighlight) : colours.accentSoft;
        // Alpha is set only for the soft look; accentSoft keeps its own.
        if (skin.softLook)
            fill.setAlphaF(0.42);
        p->setPen(Qt::NoPen);
        p->setBrush(fill);
        p->drawRoundedRect(layout.fill, skin.rowCornerRadius, skin.rowCornerRadius);
        if (!skin.softLook) {
            p->setBrush(QColor::fromRgba(skin.id == WinSkinId::c ? 0xFF5FA878 : 0xFF2F6B49));
            p->drawRect(QRectF(0, (skin.rowHeight - 28) / 2, 3, 28));
        }
    } else if (!skin.softLook) {
        p->setPen(QPen(colours.divider, 1));
        // The half pixel puts the 1-wide line exactly on the row's last pixel line.
        p->drawLine(QPointF(64, skin.rowHeight - 0.5), QPointF(option.rect.width(), skin.rowHeight - 0.5));
    }

    paintWinAvatar(*p, skin, layout.avatar,
                   WinAvatarSpec{view.title, winNameSeed(view.title), layout.avatar.width(), view.team, selected,
                                 view.avatarUrl});

    QFont titleFont = theme_.font(OvixTextRole::bodyLarge);
    titleFont.setPixelSize(15);
    QFont smallFont = theme_.font(OvixTextRole::bodySmall);
    smallFont.setPixelSize(12);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF smallMetrics(smallFont);
    const QRectF text = layout.text;
    const double firstHeight = titleMetrics.height();
    // At least 16, the badge's height, so a small font cannot make the pill taller than its line.
    const double secondHeight = qMax(smallMetrics.height(), 16.0);
    const double top = text.top() + (text.height() - firstHeight - layout.lineGap - secondHeight) / 2;

    // First line: title, pin, time.
    const double timeWidth = smallMetrics.horizontalAdvance(view.timeText);
    // With the text ending at 300 and a time 40 wide, the title may reach 252. A pin then takes
    // 238 to 252, and the title stops at 234, a gap of 4 before it.
    double titleRight = text.right() - timeWidth - 8;
    if (view.pinned) {
        const QRectF pin(titleRight - 14, top + (firstHeight - 14) / 2, 14, 14);
        paintWinGlyph(*p, WinGlyph::kPin, pin, colours.textHint);
        titleRight -= 18;
    }
    p->setFont(titleFont);
    p->setPen(colours.textPrimary);
    p->drawText(QRectF(text.left(), top, qMax(0.0, titleRight - text.left()), firstHeight), Qt::AlignLeft | Qt::AlignVCenter,
                titleMetrics.elidedText(view.title, Qt::ElideRight, qMax(0.0, titleRight - text.left())));
    p->setFont(smallFont);
    p->setPen(colours.textHint);
    p->drawText(QRectF(text.right() - timeWidth, top, timeWidth, firstHeight), Qt::AlignRight | Qt::AlignVCenter,
                view.timeText);

    // Second line: preview, mute, badge.
    const double second = top + firstHeight + layout.lineGap;
    // The badge is placed before the mute glyph, since each takes its room from the current right
    // edge. Ending at 300, a pill 16 wide leaves 280, the glyph takes 266 to 280, and the preview
    // stops at 262.
    double previewRight = text.right();
    switch (winUnreadMark(view.unread, view.muted)) {
    case WinUnreadMark::none: break;
    case WinUnreadMark::dot: {
        p->setPen(Qt::NoPen);
        p->setBrush(colours.textHint);
        p->drawEllipse(QRectF(previewRight - 8, second + (secondHeight - 8) / 2, 8, 8));
        previewRight -= 12;
        break;
    }
    case WinUnreadMark::count: {
        QFont badgeFont = smallFont;
        badgeFont.setPixelSize(11);
        const QFontMetricsF badgeMetrics(badgeFont);
        const QString label = winUnreadText(view.unread);
        // Measured with the badge's own 11 pixel font, the one it is drawn in; the preview's font
        // would give the wrong width.
        const QSizeF pill = winUnreadPillSize(badgeMetrics.horizontalAdvance(label), 16);
        const QRectF box(previewRight - pill.width(), second + (secondHeight - pill.height()) / 2, pill.width(),
                         pill.height());
        p->setPen(Qt::NoPen);
        p->setBrush(QColor::fromRgba(0xFFFA5151));
        p->drawRoundedRect(box, 9, 9);
        p->setFont(badgeFont);
        p->setPen(Qt::white);
        p->drawText(box, Qt::AlignCenter, label);
        previewRight -= pill.width() + 4;
        break;
    }
    }
    if (view.muted) {
        const QRectF mute(previewRight - 14, second + (secondHeight - 14) / 2, 14, 14);
        paintWinGlyph(*p, WinGlyph::kMute, mute, colours.textHint);
        previewRight -= 18;
    }
    // Set again because the badge may have left its own font and a white pen on the painter.
    p->setFont(smallFont);
    p->setPen(colours.textSecondary);
    const double previewWidth = qMax(0.0, previewRight - text.left());
    p->drawText(QRectF(text.left(), second, previewWidth, secondHeight), Qt::AlignLeft | Qt::AlignVCenter,
                smallMetrics.elidedText(view.preview, Qt::ElideRight, previewWidth));
    p->restore();
}

} // namespace orvane
