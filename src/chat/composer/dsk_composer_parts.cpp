/*
 * Draws the small widgets around the composer's text field and reports clicks on them. The glyph
 * painter supplies the marks for the tools, the remove button and the file chip, while each widget
 * adds its own background and picks colours from its state at paint time. Widgets that take a
 * palette keep a reference to it, so the palette must outlive them. Draft items do not remove
 * themselves: a click hands the item's id to a callback, and the owner decides what happens. The
 * mention list holds no selection logic either; its rows are rebuilt from scratch on each
 * setMembers call.
 */
#include "chat/composer/dsk_composer_parts.h"

#include "ui/theme/app_colors.h"
#include "update/update_versions.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvane {

void paintDskComposerGlyph(QPainter &painter, DskComposerGlyph glyph, const QRectF &box, const QColor &colour)
{
    // Paired with the restore at the end, so the caller's pen, brush and render hints survive;
    // every case must therefore leave the switch with break, not return.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double unit = box.width() / 20.0; // drawn on a 20-unit grid
    // Maps grid coordinates to painter coordinates: in a tool's box, 20 pixels wide at (5, 5),
    // grid point (10, 10) lands on (15, 15).
    auto at = [&](double x, double y) { return QPointF(box.left() + x * unit, box.top() + y * unit); };
    QPen pen(colour, 1.5 * unit);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
    case DskComposerGlyph::emoji: {
        painter.drawEllipse(at(10, 10), 7.5 * unit, 7.5 * unit);
        painter.setBrush(colour);
        // The eyes are solid discs; with the pen left on they would grow by half a stroke all
        // round.
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(at(7.3, 8), 1.1 * unit, 1.1 * unit);
        painter.drawEllipse(at(12.7, 8), 1.1 * unit, 1.1 * unit);
        painter.setPen(pen);
        // An open path is still filled as if it were closed, so without clearing the brush the
        // smile would become a solid shape.
        painter.setBrush(Qt::NoBrush);
        QPainterPath smile(at(6.5, 11.5));
        smile.quadTo(at(10, 15.5), at(13.5, 11.5));
        painter.drawPath(smile);
        break;
    }
    case DskComposerGlyph::image:
        painter.drawRoundedRect(QRectF(at(2.5, 3.5), at(17.5, 16.5)), 2 * unit, 2 * unit);
        painter.drawEllipse(at(7, 8), 1.5 * unit, 1.5 * unit);
        painter.drawPolyline(QPolygonF({at(3, 15), at(8.5, 10.5), at(12, 13.5), at(14, 11.5), at(17, 14.5)}));
        break;
    case DskComposerGlyph::file: {
        QPainterPath page(at(5, 2.5));
        page.lineTo(at(11.5, 2.5));
        page.lineTo(at(15.5, 6.5));
        page.lineTo(at(15.5, 17.5));
        page.lineTo(at(5, 17.5));
        page.closeSubpath();
        painter.drawPath(page);
        // The outline already cuts the corner diagonally from (11.5, 2.5) to (15.5, 6.5); these
        // two edges complete the folded triangle.
        painter.drawPolyline(QPolygonF({at(11.5, 2.5), at(11.5, 6.5), at(15.5, 6.5)}));
        painter.drawLine(at(7.5, 10.5), at(13, 10.5));
        painter.drawLine(at(7.5, 13.5), at(13, 13.5));
        break;
    }
    case DskComposerGlyph::video: {
        // A camera body with its lens cone to the right.
        painter.drawRoundedRect(QRectF(at(2.5, 5.5), at(13, 14.5)), 2 * unit, 2 * unit);
        // The cone's left edge lies on x = 13, the right side of the body, so the two shapes join
        // without a gap.
        painter.drawPolygon(QPolygonF({at(13, 8.5), at(17.5, 6), at(17.5, 14), at(13, 11.5)}));
        break;
    }
    case DskComposerGlyph::phrases: {
        // A speech bubble holding two lines of text.
        QPainterPath bubble(at(4.5, 3.5));
        bubble.lineTo(at(15.5, 3.5));
        bubble.quadTo(at(17.5, 3.5), at(17.5, 5.5));
        bubble.lineTo(at(17.5, 12));
        bubble.quadTo(at(17.5, 14), at(15.5, 14));
        bubble.lineTo(at(9, 14));
        // The tail leaves the bottom edge at x = 9, dips to y = 17 and comes straight back up at x
        // = 5.5.
        bubble.lineTo(at(5.5, 17));
        bubble.lineTo(at(5.5, 14));
        bubble.lineTo(at(4.5, 14));
        bubble.quadTo(at(2.5, 14), at(2.5, 12));
        bubble.lineTo(at(2.5, 5.5));
        bubble.quadTo(at(2.5, 3.5), at(4.5, 3.5));
        painter.drawPath(bubble);
        painter.drawLine(at(6, 7.5), at(14, 7.5));
        painter.drawLine(at(6, 10.5), at(11.5, 10.5));
        break;
    }
    case DskComposerGlyph::location: {
        // A map pin: a round head with a point below, and its hole.
        QPainterPath pin(at(10, 18));
        pin.cubicTo(at(7, 14.5), at(4, 11.5), at(4, 8));
        // Starts at 180 degrees, which is (4, 8) where the curve before it ended, and sweeps
        // clockwise over the top to (16, 8). A positive sweep would run along the bottom of the
        // circle instead.
        pin.arcTo(QRectF(at(4, 2), at(16, 14)), 180, -180);
        pin.cubicTo(at(16, 11.5), at(13, 14.5), at(10, 18));
        painter.drawPath(pin);
        painter.drawEllipse(at(10, 8), 2.2 * unit, 2.2 * unit);
        break;
    }
    case DskComposerGlyph::remove:
        painter.drawLine(at(6, 6), at(14, 14));
        painter.drawLine(at(14, 6), at(6, 14));
        break;
    case DskComposerGlyph::voice: {
        // The corner radius is half of the 5 unit width, which rounds both ends into a capsule.
        painter.drawRoundedRect(QRectF(at(7.5, 2.5), at(12.5, 12)), 2.5 * unit, 2.5 * unit);
        QPainterPath cup(at(4.5, 9.5));
        cup.cubicTo(at(4.5, 16), at(15.5, 16), at(15.5, 9.5));
        painter.drawPath(cup);
        painter.drawLine(at(10, 14.5), at(10, 17.5));
        painter.drawLine(at(7, 17.5), at(13, 17.5));
        break;
    }
    case DskComposerGlyph::keyboard:
        painter.drawRoundedRect(QRectF(at(2.5, 5), at(17.5, 15)), 2 * unit, 2 * unit);
        // Each point is drawn as a round dot as wide as the pen, thanks to the round cap set
        // above.
        for (double x : {6.0, 10.0, 14.0})
            painter.drawPoint(at(x, 8.5));
        painter.drawLine(at(7, 12), at(13, 12));
        break;
    }
    painter.restore();
}

DskComposerTool::DskComposerTool(DskComposerGlyph glyph, const SkinPalette &palette, QWidget *parent)
    : QAbstractButton(parent), glyph_(glyph), palette_(palette)
{
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::NoFocus); // the text field keeps the keyboard
}

// Swaps the mark in place, for a button whose meaning changes; an unchanged glyph costs no
// repaint.
void DskComposerTool::setGlyph(DskComposerGlyph glyph)
{
    if (glyph == glyph_)
        return;
    glyph_ = glyph;
    update();
}

void DskComposerTool::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Checked takes precedence over hover, so a checked tool keeps its accent fill under the
    // mouse.
    if (isChecked() || underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(isChecked() ? palette_.accentSoft : palette_.softFill);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    // Disabled is tested first: a tool that is both checked and disabled shows the hint colour on
    // its glyph, though its accent fill remains.
    const QColor colour = !isEnabled() ? palette_.textHint : isChecked() ? palette_.accentText : palette_.textSecondary;
    // A 20 pixel box with a 5 pixel margin centres the glyph in the 30 by 30 button and makes one
    // grid unit exactly one pixel.
    paintDskComposerGlyph(painter, glyph_, QRectF(5, 5, 20, 20), colour);
}

DskSendButton::DskSendButton(const SkinPalette &palette, QWidget *parent) : QAbstractButton(parent), palette_(palette)
{
    // The paint code draws text(), so this is the visible label; the size is fixed and does not
    // follow a longer one.
    setText(QStringLiteral("发送"));
    setToolTip(QStringLiteral("发送"));
    setObjectName(QStringLiteral("dskComposerSend"));
    setFixedSize(sizeHint());
    // Clicking the button leaves keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void DskSendButton::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Enabled or not is the only state that changes the look, so whoever decides whether there is
    // something to send must set it on the button.
    painter.setBrush(isEnabled() ? palette_.accent : palette_.neutralFill);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    painter.setPen(isEnabled() ? palette_.onAccent : palette_.textSecondary);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

DskRemoveButton::DskRemoveButton(QWidget *parent) : QAbstractButton(parent)
{
    setFixedSize(kSize, kSize);
    setToolTip(QStringLiteral("移除"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void DskRemoveButton::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, underMouse() ? 170 : 128));
    // The half pixel inset keeps the antialiased rim inside the widget, where it would otherwise
    // be cut flat at the sides.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    // The glyph box is the whole 18 pixel button, a unit of 0.9, so the cross runs from 5.4 to
    // 12.6 and stays well inside the disc.
    paintDskComposerGlyph(painter, DskComposerGlyph::remove, QRectF(rect()), Qt::white);
}

namespace {

// Paints the thumb's current preview and stores no image of its own. The thumb is also its parent
// widget and deletes it, so the raw pointer stays valid for as long as the box can paint.
class ThumbPreviewBox final : public QWidget
{
public:
    explicit ThumbPreviewBox(DskThumb *thumb) : QWidget(thumb), thumb_(thumb) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 6, 6);
        painter.setClipPath(clip);
        // The image is stretched to the box without regard to its aspect ratio, so previews are
        // expected to be square.
        painter.drawImage(QRectF(rect()), thumb_->preview());
    }

private:
    DskThumb *thumb_;
};

} // namespace

// The preview box is constructed before preview_ is, which works because its constructor only
// stores the pointer and reads the image when painting.
DskThumb::DskThumb(const WinComposerImage &image, const QImage &preview, std::function<void(const QString &)> onRemove,
                   QWidget *parent)
    : QWidget(parent), previewBox_(new ThumbPreviewBox(this)), preview_(preview)
{
    setFixedSize(64, 64);
    previewBox_->setObjectName(QStringLiteral("dskDraftImage-") + image.name);
    previewBox_->setGeometry(0, 8, 56, 56);
    previewBox_->setToolTip(image.name);
    // Created after the preview box so that it stacks above it: the button covers x 46 to 64 and y
    // 0 to 18, overlapping the preview's corner by 10 pixels each way.
    auto *remove = new DskRemoveButton(this);
    remove->setObjectName(QStringLiteral("dskComposerRemove-") + image.id);
    remove->move(width() - DskRemoveButton::kSize, 0);
    // The click handler runs long after the image reference is gone, so it captures its own copy
    // of the id.
    const QString id = image.id;
    connect(remove, &QAbstractButton::clicked, this, [onRemove, id] {
        if (onRemove)
            onRemove(id);
    });
}

void DskThumb::setPreview(const QImage &preview)
{
    preview_ = preview;
    // The child box does the drawing, so it is the one that needs the repaint.
    previewBox_->update();
}

ComposerFileChip::ComposerFileChip(const WinComposerFile &file, const SkinPalette &palette,
                                   std::function<void(const QString &)> onRemove, QWidget *parent)
    : QWidget(parent), file_(file), sizeText_(formatByteSize(file.byteSize)), palette_(palette)
{
    setObjectName(QStringLiteral("draftFile-") + file.name);
    setFixedSize(156, 64);
    setToolTip(file.name);
    auto *remove = new DskRemoveButton(this);
    remove->setObjectName(QStringLiteral("dskComposerFileRemove-") + file.id);
    // Inset by 3 pixels, the button spans y 3 to 21 and so straddles the chip's upper edge, which
    // is painted at 8.5.
    remove->move(width() - DskRemoveButton::kSize - 3, 3);
    const QString id = file.id;
    connect(remove, &QAbstractButton::clicked, this, [onRemove, id] {
        if (onRemove)
            onRemove(id);
    });
}

void ComposerFileChip::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half pixel offsets put the 1 pixel border on pixel centres, where it stays sharp. The extra
    // 8 at the top leaves room for the remove button to overhang.
    const QRectF chip = QRectF(rect()).adjusted(0.5, 8.5, -0.5, -0.5);
    painter.setPen(QPen(palette_.divider, 1));
    painter.setBrush(palette_.surface);
    painter.drawRoundedRect(chip, 6, 6);
    paintDskComposerGlyph(painter, DskComposerGlyph::file, QRectF(8, 20, 28, 28), palette_.accentText);

    const int textLeft = 42;
    // 156 - 42 - 8 leaves 106 pixels for both lines of text.
    const int textWidth = width() - textLeft - 8;
    QFont nameFont = font();
    nameFont.setPixelSize(13);
    painter.setFont(nameFont);
    painter.setPen(palette_.textPrimary);
    // Measured with the same font that paints it, or the cut would miss the width. Eliding in the
    // middle keeps the file extension readable.
    const QString name = QFontMetrics(nameFont).elidedText(file_.name, Qt::ElideMiddle, textWidth);
    painter.drawText(QRect(textLeft, 16, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter, name);
    QFont sizeFont = font();
    sizeFont.setPixelSize(11);
    painter.setFont(sizeFont);
    painter.setPen(palette_.textSecondary);
    painter.drawText(QRect(textLeft, 38, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter, sizeText_);
}

namespace {

// One candidate of the mention list. Its colours are fixed at construction, so moving the
// highlight means building new rows through setMembers.
class MentionRow final : public QWidget
{
public:
    MentionRow(const QString &text, bool active, const SkinPalette &palette, std::function<void()> onPick, QWidget *parent)
        : QWidget(parent), onPick_(std::move(onPick))
    {
        setFixedHeight(DskMentionList::kRowHeight);
        setCursor(Qt::PointingHandCursor);
        // Without this the Window colour set below would not be painted, and the active row would
        // show no highlight.
        setAutoFillBackground(true);
        // The constructor parameter hides the widget's own palette(), hence the explicit this.
        QPalette colours = this->palette();
        colours.setColor(QPalette::Window, active ? palette.accentSoft : palette.surface);
        setPalette(colours);
        auto *label = new QLabel(text, this);
        label->setObjectName(active ? QStringLiteral("chatAtActive") : QStringLiteral("chatAtLabel"));
        label->setTextFormat(Qt::PlainText); // member names come from outside
        QPalette labelColours = label->palette();
        labelColours.setColor(QPalette::WindowText, active ? palette.accentText : palette.textPrimary);
        label->setPalette(labelColours);
        auto *row = new QVBoxLayout(this);
        row->setContentsMargins(12, 0, 12, 0);
        row->addWidget(label);
    }

protected:
    // Picks on press rather than release. The label inside does not handle mouse presses, so a
    // press on the name arrives here too.
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (onPick_)
            onPick_();
    }

private:
    std::function<void()> onPick_;
};

} // namespace

DskMentionList::DskMentionList(const SkinPalette &palette, QWidget *parent)
    : QWidget(parent), palette_(palette), scroll_(new QScrollArea(this)), body_(new QWidget), column_(new QVBoxLayout(body_))
{
    setObjectName(QStringLiteral("chatAtList"));
    // These 4 pixels above and below the rows are the 8 that setMembers adds to the height.
    column_->setContentsMargins(0, 4, 0, 4);
    column_->setSpacing(0);
    // The body was created without a parent; the scroll area takes ownership of it here.
    scroll_->setWidget(body_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);
}

// Replaces all rows and resizes the list to fit. An active index that matches no row, such as -1,
// leaves every row plain and scrolls nothing into view.
void DskMentionList::setMembers(const QList<TeamMemberInfo> &members, int active,
                                const std::function<QString(const TeamMemberInfo &)> &label,
                                std::function<void(const TeamMemberInfo &)> onPick)
{
    // A layout item does not own its widget, so both are deleted. takeAt returns null once the
    // column is empty, which ends the loop.
    while (QLayoutItem *item = column_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    rows_ = int(members.size());
    QWidget *activeRow = nullptr;
    for (int i = 0; i < rows_; ++i) {
        const TeamMemberInfo &member = members[i];
        // Without a label function the row shows the account id.
        const QString text = label ? label(member) : member.accid;
        // The row keeps its own copies of the member and the callback, so it does not depend on
        // the caller's list staying alive.
        auto *row = new MentionRow(text, i == active, palette_, [onPick, member] {
            if (onPick)
                onPick(member);
        }, body_);
        row->setObjectName(QStringLiteral("chatAtMember-") + member.accid);
        column_->addWidget(row);
        if (i == active)
            activeRow = row;
    }
    // Three members give 3 * 32 + 8 = 104 pixels and five give 168; six would need 200, so from
    // there on the height stays at 180 and the rows scroll.
    setFixedHeight(qMin(kMaxHeight, rows_ * kRowHeight + 8));
    if (activeRow)
        scroll_->ensureWidgetVisible(activeRow, 0, 0);
}

} // namespace orvane

#include "moc_dsk_composer_parts.cpp"
