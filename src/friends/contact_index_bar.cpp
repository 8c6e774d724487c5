/*
 * Draws a vertical strip of index letters, reports the letter picked by a drag or a tap, and draws
 * the bubble that shows one large letter. The index state decides whether the strip is shown, and
 * a change fades it from the opacity it has at that moment. Painting and the child cells take
 * their places from the same function, so a cell lies where its letter is drawn. A press and its
 * moves pick with true, a release without movement with false.
 */
#include "friends/contact_index_bar.h"

#include "friends/contact_index_state.h"
#include "friends/contact_lines.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace orvane {
namespace {

QFont contactIndexFont(const OvixTheme &theme)
{
    // Never grown with the user's text scale: 28 letters have to fit the bar.
    QFont font = theme.font(OvixTextRole::labelSmall);
    font.setPixelSize(10);
    return font;
}

} // namespace

// Splits the bar's height evenly: with 28 letters on a bar 280 high each share is 10, so cell 3
// covers 30 to 40. A count of zero gives an empty rectangle instead of a division by zero.
QRectF contactIndexCell(int at, int count, const QSizeF &bar)
{
    if (count <= 0)
        return {};
    const double share = bar.height() / count;
    return {0, at * share, bar.width(), share};
}

ContactIndexBar::ContactIndexBar(const OvixTheme &theme, ContactIndexState *index, Pick onPick, QWidget *parent)
    : QWidget(parent), theme_(theme), index_(index), onPick_(std::move(onPick))
{
    setObjectName(QStringLiteral("contactsIndexBar"));
    setFixedWidth(kContactIndexWidth);
    setCursor(Qt::PointingHandCursor);
    fade_ = new QVariantAnimation(this);
    fade_->setObjectName(QStringLiteral("contactsIndexFade"));
    fade_->setDuration(kFadeMillis);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        opacity_ = value.toDouble();
        update();
    });
    if (index_)
        connect(index_, &ContactIndexState::changed, this, [this] { follow(); });
    // The index may be visible already, and no changed() would come to tell so.
    follow();
}

void ContactIndexBar::follow()
{
    const bool shown = index_ && index_->visible();
    // Only a turn between shown and not shown starts a fade; otherwise each changed() would
    // restart the one that is running.
    if (shown == shown_)
        return;
    shown_ = shown;
    fade_->stop();
    // Starting from the present opacity avoids a jump: a bar hidden when it has faded in to 0.4
    // goes from 0.4 to 0.
    fade_->setStartValue(opacity_);
    fade_->setEndValue(shown ? 1.0 : 0.0);
    fade_->start();
}

void ContactIndexBar::setLetters(const QStringList &letters, const QSet<QString> &present)
{
    if (letters == letters_ && present == present_)
        return;
    present_ = present;
    // A change in the present letters alone only needs new colours, so the cells are kept and the
    // bar is repainted.
    if (letters != letters_) {
        letters_ = letters;
        // Deleted at once and not later, because placeCells() takes every direct child widget for
        // a cell and would count the old ones too.
        for (QWidget *cell : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            delete cell;
        // Cells only name their letter and place; the bar draws them and takes the touches.
        for (const QString &letter : letters_) {
            auto *cell = new QWidget(this);
            cell->setObjectName(QStringLiteral("contactsIndex-") + letter);
            cell->setAccessibleName(letter);
            cell->setAttribute(Qt::WA_TransparentForMouseEvents);
            // A child added to a parent that is already visible stays hidden until it is shown.
            cell->show();
        }
        placeCells();
    }
    update();
}

void ContactIndexBar::placeCells()
{
    // Children come in the order they were created, which is the order of letters_, so index i
    // means the same letter here and in paintEvent().
    const QList<QWidget *> cells = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // toAlignedRect() rounds outwards, so neighbours can overlap by a pixel: with a share of 10.5,
    // cell 0 ends at 11 and cell 1 begins at 10. The letters are drawn with the exact rectangles.
    for (int i = 0; i < cells.size(); ++i)
        cells.at(i)->setGeometry(contactIndexCell(i, int(cells.size()), QSizeF(size())).toAlignedRect());
}

void ContactIndexBar::resizeEvent(QResizeEvent *)
{
    placeCells();
}

void ContactIndexBar::paintEvent(QPaintEvent *)
{
    if (opacity_ <= 0 || letters_.isEmpty())
        return;
    QPainter painter(this);
    painter.setOpacity(opacity_);
    painter.setFont(contactIndexFont(theme_));
    const SkinPalette &colours = theme_.colours();
    for (int i = 0; i < letters_.size(); ++i) {
        const QString &letter = letters_.at(i);
        // A letter without entries is only drawn fainter; dragTo() and a tap still pick it.
        painter.setPen(present_.contains(letter) ? colours.textPrimary : colours.textHint);
        painter.drawText(contactIndexCell(i, int(letters_.size()), QSizeF(size())), Qt::AlignCenter, letter);
    }
}

void ContactIndexBar::dragTo(double y)
{
    const int at = contactIndexAt(y, height(), int(letters_.size()));
    // Moves within one letter are reported once. Going from A to B and back gives A, B, A, as only
    // the last letter is remembered.
    if (at < 0 || letters_.at(at) == dragLetter_)
        return;
    dragLetter_ = letters_.at(at);
    if (onPick_)
        onPick_(dragLetter_, true);
}

void ContactIndexBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    dragged_ = false;
    // Cleared so that pressing the letter the last drag ended on is reported again.
    dragLetter_.clear();
    dragTo(event->position().y());
}

void ContactIndexBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!pressed_)
        return;
    // Any move during the press, however small, makes it a drag, and the release then picks
    // nothing.
    dragged_ = true;
    dragTo(event->position().y());
}

void ContactIndexBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    if (index_)
        index_->release();
    // A tap on a cell picks that letter without the bubble.
    const int at = contactIndexAt(event->position().y(), height(), int(letters_.size()));
    // The letter is found from the vertical position alone, so rect() is what rejects a release
    // beside the bar. A tap therefore picks twice: with true on the press and with false here.
    if (!dragged_ && at >= 0 && rect().contains(event->position().toPoint()) && onPick_)
        onPick_(letters_.at(at), false);
}

ContactIndexBubble::ContactIndexBubble(const OvixTheme &theme, QWidget *parent)
    : QWidget(parent), font_(theme.font(OvixTextRole::displayLarge))
{
    setObjectName(QStringLiteral("contactsIndexBubble"));
    setFixedSize(kSide, kSide);
    // Pointer events pass through to whatever lies under the bubble.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void ContactIndexBubble::setLetter(const QString &letter)
{
    letter_ = letter;
    setAccessibleName(letter);
    update();
}

void ContactIndexBubble::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // No pen while the box is filled, so it gets no outline; the white pen for the letter is set
    // afterwards.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kFill));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    painter.setFont(font_);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(rect()), Qt::AlignCenter, letter_);
}

} // namespace orvane
