/*
 * Draws the phone composer's controls (icon buttons, send pill and attach grid) and works out the
 * counter text. The controls hold only what they need to paint and report clicks as signals; what
 * a click does is decided by their owner. Marks go through paintPhoneComposerMark(), which borrows
 * the desktop glyphs and draws only the plus itself. In the attach panel cellRects() is the one
 * source of geometry, for placing the cells as well as for the panel's height, so the two agree.
 */
#include "chat/composer/phone_composer_parts.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace orvane {

namespace {

constexpr int kMarkSize = 28;
constexpr int kLabelGap = 8;

// An empty result tells paintPhoneComposerMark() to draw the plus. The switch has no default, so
// compilers can warn about a new mark that is not listed; it would show as a plus.
std::optional<DskComposerGlyph> deskGlyphOf(PhoneComposerMark mark)
{
    switch (mark) {
    case PhoneComposerMark::voice:
        return DskComposerGlyph::voice;
    case PhoneComposerMark::keyboard:
        return DskComposerGlyph::keyboard;
    case PhoneComposerMark::emoji:
        return DskComposerGlyph::emoji;
    case PhoneComposerMark::image:
        return DskComposerGlyph::image;
    case PhoneComposerMark::video:
        return DskComposerGlyph::video;
    case PhoneComposerMark::location:
        return DskComposerGlyph::location;
    case PhoneComposerMark::file:
        return DskComposerGlyph::file;
    case PhoneComposerMark::phrases:
        return DskComposerGlyph::phrases;
    case PhoneComposerMark::plus:
        return std::nullopt;
    }
    return std::nullopt;
}

// One attach cell: the rounded tile with the mark and the label under it.
class PhoneAttachCell final : public QAbstractButton
{
public:
    PhoneAttachCell(const PhoneAttachEntry &entry, const OvixTheme &theme, QWidget *parent)
        : QAbstractButton(parent), mark_(entry.mark), theme_(theme)
    {
        setObjectName(entry.key);
        setText(entry.label);
        setAccessibleName(entry.label);
        setCursor(Qt::PointingHandCursor);
        setFont(theme_.font(OvixTextRole::bodySmall));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const SkinPalette &colours = theme_.colours();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The tile is centred across the cell and flush with its top, which leaves the space below
        // for the label.
        const QRectF tile((width() - PhoneAttachPanel::kTile) / 2.0, 0, PhoneAttachPanel::kTile,
                          PhoneAttachPanel::kTile);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? colours.neutralFill : colours.softFill);
        painter.drawRoundedRect(tile, 14, 14);
        const QRectF mark(tile.center().x() - kMarkSize / 2.0, tile.center().y() - kMarkSize / 2.0, kMarkSize,
                          kMarkSize);
        paintPhoneComposerMark(painter, mark_, mark, colours.textPrimary);
        painter.setPen(colours.textSecondary);
        // The label gets what remains under the tile and the gap. A text wider than the cell ends
        // in an ellipsis.
        const QRect label(0, PhoneAttachPanel::kTile + kLabelGap, width(), height() - PhoneAttachPanel::kTile - kLabelGap);
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                         fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }

private:
    PhoneComposerMark mark_;
    // Held by reference and read at each paint, so the theme must outlive the cell.
    const OvixTheme &theme_;
};

} // namespace

PhoneComposerCounter phoneComposerCounter(const QString &text, int limit)
{
    if (text.isEmpty())
        return {};
    // QString counts UTF-16 code units, the unit of the limit.
    const qsizetype units = text.size();
    // Reaching the limit is not yet over it: with a limit of 5000, 5000 units give false and 5001
    // give true. An emoji such as 😀 takes two units. The text itself is not cut.
    return {true, QString::number(units) + QLatin1Char('/') + QString::number(limit), units > limit};
}

void paintPhoneComposerMark(QPainter &painter, PhoneComposerMark mark, const QRectF &box, const QColor &colour)
{
    if (const auto glyph = deskGlyphOf(mark)) {
        paintDskComposerGlyph(painter, *glyph, box, colour);
        return;
    }
    // The plus: a ring with a cross.
    painter.save();
    // The hint, pen and brush set from here on are undone by restore(), so the caller's painter
    // keeps its own.
    painter.setRenderHint(QPainter::Antialiasing);
    // In a box of 24 the ring is 18.72 across and each arm of the cross 5.24 long, which keeps the
    // cross well inside the ring's radius of 9.36.
    const double side = qMin(box.width(), box.height()) * 0.78;
    const QRectF ring(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring);
    const double arm = side * 0.28;
    painter.drawLine(QPointF(ring.center().x() - arm, ring.center().y()), QPointF(ring.center().x() + arm, ring.center().y()));
    painter.drawLine(QPointF(ring.center().x(), ring.center().y() - arm), QPointF(ring.center().x(), ring.center().y() + arm));
    painter.restore();
}

PhoneIconButton::PhoneIconButton(PhoneComposerMark mark, QSize size, const SkinPalette &palette, QWidget *parent)
    : QAbstractButton(parent), mark_(mark), size_(size), palette_(palette)
{
    setMinimumSize(size);
    setCursor(Qt::PointingHandCursor);
}

void PhoneIconButton::setMark(PhoneComposerMark mark)
{
    // The composer sets the mark on every refresh, so an unchanged one should cost no repaint.
    if (mark_ == mark)
        return;
    mark_ = mark;
    update();
}

void PhoneIconButton::setActive(bool active)
{
    if (active_ == active)
        return;
    active_ = active;
    update();
}

// The accent at 15 % opacity, set on a copy so that the palette keeps its own colour.
QColor PhoneIconButton::activeFill(const SkinPalette &palette)
{
    QColor fill = palette.accent;
    fill.setAlphaF(0.15);
    return fill;
}

void PhoneIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The circle stays 2 pixels inside the shorter side: a button of 36 by 44 gets 32, one of 44
    // by 44 gets 40.
    const double side = qMin(width(), height()) - 4;
    const QRectF round(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
    if (active_ || isDown()) {
        painter.setPen(Qt::NoPen);
        // The active fill wins over the pressed one, so an active button looks the same while it
        // is held down.
        painter.setBrush(active_ ? activeFill(palette_) : palette_.softFill);
        painter.drawEllipse(round);
    }
    const QRectF mark(width() / 2.0 - 12, height() / 2.0 - 12, 24, 24);
    paintPhoneComposerMark(painter, mark_, mark, isEnabled() ? palette_.textPrimary : palette_.textHint);
}

PhoneSendButton::PhoneSendButton(const SkinPalette &palette, QWidget *parent) : QAbstractButton(parent), palette_(palette)
{
    setText(QStringLiteral("发送"));
    setMinimumHeight(44);
    setCursor(Qt::PointingHandCursor);
}

// Muting changes only the colours; the button stays enabled and still emits clicked().
void PhoneSendButton::setMuted(bool muted)
{
    if (muted_ == muted)
        return;
    muted_ = muted;
    update();
}

void PhoneSendButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool live = isEnabled() && !muted_;
    // The pill is 34 high in the middle of the button, so at a height of 44 it starts at 5. The
    // radius of 17 is half of 34 and makes the ends round. Clicks count on the whole button, not
    // just on the pill.
    const QRectF pill(0, (height() - 34) / 2.0, width(), 34);
    painter.setPen(Qt::NoPen);
    painter.setBrush(live ? palette_.accent : palette_.neutralFill);
    painter.drawRoundedRect(pill, 17, 17);
    painter.setPen(live ? palette_.onAccent : palette_.textHint);
    painter.drawText(pill, Qt::AlignCenter, text());
}

// The actions are empty here, and the composer ignores a click on an entry without one. The order
// of the list is the order of the cells and gives the index in triggered(). The keys become the
// cells' object names.
QList<PhoneAttachEntry> phoneAttachEntries()
{
    // "相册" and "原图" share the picture mark.
    return {
        {QStringLiteral("chatAttachImage"), QStringLiteral("相册"), PhoneComposerMark::image, {}},
        {QStringLiteral("chatAttachVideo"), QStringLiteral("视频"), PhoneComposerMark::video, {}},
        {QStringLiteral("chatAttachLocation"), QStringLiteral("位置"), PhoneComposerMark::location, {}},
        {QStringLiteral("chatAttachFile"), QStringLiteral("文件"), PhoneComposerMark::file, {}},
        {QStringLiteral("chatAttachOriginal"), QStringLiteral("原图"), PhoneComposerMark::image, {}},
        {QStringLiteral("chatAttachPhrase"), QStringLiteral("常用话术"), PhoneComposerMark::phrases, {}},
    };
}

PhoneAttachPanel::PhoneAttachPanel(const OvixTheme &theme, QWidget *parent) : QWidget(parent), theme_(theme)
{
    setObjectName(QStringLiteral("chatAttachPanel"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PhoneAttachPanel::setEntries(QList<PhoneAttachEntry> entries)
{
    qDeleteAll(cells_);
    cells_.clear();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        auto *cell = new PhoneAttachCell(entries.at(i), theme_, this);
        connect(cell, &QAbstractButton::clicked, this, [this, i] { Q_EMIT triggered(int(i)); });
        // A child added to a parent that is already on show stays hidden until it is shown itself.
        cell->show();
        cells_.append(cell);
    }
    // Runs once cells_ is complete, because the number of cells decides the panel's height.
    layOutCells();
    updateGeometry();
}

QList<QRect> PhoneAttachPanel::cellRects(int width, int count)
{
    QList<QRect> rects;
    // What is left of the width after both margins and the gaps is shared equally by the columns.
    // kAspect is width over height, so dividing by it gives the cell's height.
    const double cell = (width - 2.0 * kMargin - (kColumns - 1) * kSpacing) / kColumns;
    const double high = cell / kAspect;
    for (int i = 0; i < count; ++i) {
        // Cells fill row by row: with four columns, index 5 lands in row 1, column 1, both counted
        // from 0.
        const int row = i / kColumns;
        const int column = i % kColumns;
        const double x = kMargin + column * (cell + kSpacing);
        const double y = kMargin + row * (high + kSpacing);
        // Each position is worked out in doubles and rounded only here, so rounding errors do not
        // add up along a row.
        rects.append(QRect(qRound(x), qRound(y), qRound(cell), qRound(high)));
    }
    return rects;
}

int PhoneAttachPanel::heightForWidth(int width) const
{
    const QList<QRect> rects = cellRects(width, int(cells_.size()));
    // bottom() of a QRect is its last pixel, top + height - 1, hence the + 1: a cell at 100 with a
    // height of 80 has bottom 179 and ends at 180. The last cell is in the lowest row, so it sets
    // the height. Without cells the height is 0.
    return rects.isEmpty() ? 0 : rects.last().bottom() + 1 + kMargin;
}

QSize PhoneAttachPanel::sizeHint() const { return QSize(360, heightForWidth(360)); }

void PhoneAttachPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Fixing the height in layOutCells() can cause another resize, but the height depends only on
    // the width and the cell count, so the second pass changes nothing and it ends there.
    layOutCells();
}

void PhoneAttachPanel::layOutCells()
{
    const QList<QRect> rects = cellRects(width(), int(cells_.size()));
    // The rects were made for the same count as cells_, so each cell has one.
    for (qsizetype i = 0; i < cells_.size(); ++i)
        cells_[i]->setGeometry(rects[i]);
    setFixedHeight(heightForWidth(width()));
}

void PhoneAttachPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme_.colours().surface);
}

} // namespace orvane

#include "moc_phone_composer_parts.cpp"
