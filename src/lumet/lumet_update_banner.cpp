/*
 * Floats a card for an optional update over its parent, with one button to skip and one to update.
 * The state, copy and theme setters end in refresh(), which sets texts and visibility and calls
 * place(). place() takes the height from heightForWidth() and the position from lumetBannerRect();
 * the resize that follows lays out the content. The widget is larger than the visible card by
 * kShadow on each side, and cardArea() takes that off again. An event filter on the parent repeats
 * place() when the parent is resized.
 */
#include "lumet/lumet_update_banner.h"

#include "lumet/lumet_button.h"
#include "lumet/lumet_label.h"
#include "lumet/lumet_prompt_rules.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace orvane {

// Without a left or right flag the banner is centred across; without a top or centre flag it sits
// at the bottom, above bottomInset. Example: in 800 x 600 with maxWidth 360, margin 16,
// bottomInset 50 and a natural height of 120, bottom right gives x = 800 - 16 - 360 = 424 and y =
// 600 - 16 - 50 - 120 = 414.
QRect lumetBannerRect(QSize area, const LumetBannerPlacement &placement, int naturalHeight)
{
    const int width = qMax(0, qMin(placement.maxWidth, area.width() - 2 * placement.margin));
    const int height = qMin(naturalHeight, qMax(0, area.height() - 2 * placement.margin - placement.bottomInset));
    int x = (area.width() - width) / 2;
    if (placement.alignment & Qt::AlignLeft)
        x = placement.margin;
    else if (placement.alignment & Qt::AlignRight)
        x = area.width() - placement.margin - width;
    int y = area.height() - placement.margin - placement.bottomInset - height;
    if (placement.alignment & Qt::AlignTop)
        y = placement.margin;
    else if (placement.alignment & Qt::AlignVCenter)
        y = (area.height() - placement.bottomInset - height) / 2;
    return {x, y, width, height};
}

LumetUpdateBanner::LumetUpdateBanner(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("lumet.banner"));
    title_ = lumetLabel({}, {}, this);
    body_ = lumetLabel({}, {}, this);
    skip_ = new LumetButton(QString(), false, this);
    skip_->setObjectName(QStringLiteral("lumet.banner.skip"));
    primary_ = new LumetButton(QString(), true, this);
    primary_->setObjectName(QStringLiteral("lumet.banner.primary"));
    connect(skip_, &QAbstractButton::clicked, this, &LumetUpdateBanner::skip);
    connect(primary_, &QAbstractButton::clicked, this, &LumetUpdateBanner::install);
    if (parent)
        parent->installEventFilter(this);
    refresh();
}

void LumetUpdateBanner::setViewState(const LumetViewState &state)
{
    state_ = state;
    refresh();
}

void LumetUpdateBanner::setCopy(const LumetCopy &copy)
{
    copy_ = copy;
    refresh();
}

void LumetUpdateBanner::setTheme(const LumetTheme &theme)
{
    theme_ = theme;
    lumetRestyle(title_, theme_.font(theme_.bodySize, QFont::DemiBold), theme_.text);
    lumetRestyle(body_, theme_.font(theme_.captionSize), theme_.muted);
    skip_->setTheme(theme_);
    primary_->setTheme(theme_);
    refresh();
}

void LumetUpdateBanner::setPlacement(const LumetBannerPlacement &placement)
{
    placement_ = placement;
    place();
}

bool LumetUpdateBanner::offers() const { return lumetBannerShows(state_, dismissed_); }

void LumetUpdateBanner::skip()
{
    if (!offers())
        return;
    // Stored before refresh(), which then hides the banner at once, ahead of the host's action.
    // Only this version is dismissed, so a state with another one can show the banner again.
    dismissed_ = state_.version;
    refresh();
    runHostAction(actions_.skip, QStringLiteral("skip"));
}

void LumetUpdateBanner::install()
{
    if (!offers())
        return;
    const LumetPromptAction which = lumetBannerAction(state_);
    // lumetBannerAction() yields only Install or Refresh, so whatever is not Refresh is an
    // install.
    runHostAction(which == LumetPromptAction::Refresh ? actions_.refresh : actions_.install, lumetActionLabel(which));
}

void LumetUpdateBanner::refresh()
{
    // Without a version the old title stays, unseen, since offers() is false then and the banner
    // is hidden.
    if (state_.version)
        title_->setText(copy_.titleFor(*state_.version));
    body_->setText(copy_.optionalBody);
    skip_->setLabel(copy_.skipLabel);
    primary_->setLabel(lumetBannerPrimaryLabel(state_, copy_));
    // Shown only inside its parent: a banner without one must not become a window.
    if (!offers())
        hide();
    else if (parentWidget())
        show();
    // Comes after show(), because place() does nothing for a hidden banner.
    place();
}

QRect LumetUpdateBanner::cardArea() const { return rect().adjusted(kShadow, kShadow, -kShadow, -kShadow); }

// Has to add up the same steps as layOutContent(). With a title of 20, a body of 34 and a gap of 8
// the content is 20 + 4 + 34 + 8 + 4 + 40 = 110, plus padding and shadow on both sides.
int LumetUpdateBanner::heightForWidth(int width) const
{
    const int inner = qMax(0, width - 2 * kShadow - 2 * kPadding);
    return 2 * kShadow + 2 * kPadding + title_->heightForWidth(inner) + 4 + body_->heightForWidth(inner) + theme_.gap
        + 4 + LumetButton::kHeight;
}

void LumetUpdateBanner::place()
{
    // isHidden() is false once show() was called, even if the parent is not on screen yet, so the
    // banner is in place before the first frame.
    if (!parentWidget() || isHidden())
        return;
    const QSize area = parentWidget()->size();
    LumetBannerPlacement outer = placement_;
    outer.maxWidth += 2 * kShadow; // the shadow lies in the margin
    // Moves the widget outwards by the shadow so that the card itself keeps the margin asked for;
    // a margin smaller than the shadow ends at 0.
    outer.margin = qMax(0, outer.margin - kShadow);
    // The same width lumetBannerRect() will arrive at, needed beforehand because the height
    // depends on how the texts wrap.
    const int width = qMax(0, qMin(outer.maxWidth, area.width() - 2 * outer.margin));
    setGeometry(lumetBannerRect(area, outer, heightForWidth(width)));
    raise();
}

void LumetUpdateBanner::layOutContent()
{
    const QRect card = cardArea().adjusted(kPadding, kPadding, -kPadding, -kPadding);
    int y = card.top();
    const int titleHeight = title_->heightForWidth(card.width());
    title_->setGeometry(card.left(), y, card.width(), titleHeight);
    y += titleHeight + 4;
    const int bodyHeight = body_->heightForWidth(card.width());
    body_->setGeometry(card.left(), y, card.width(), bodyHeight);
    y += bodyHeight + theme_.gap + 4;
    // The buttons sit at the end edge: skip, then update.
    const QSize primary = primary_->sizeHint();
    const QSize skip = skip_->sizeHint();
    // QRect::right() is the last pixel inside, hence + 1 for the edge. With an edge at 310, a
    // primary of 100, a gap of 8 and a skip of 80, the buttons start at 210 and 122.
    const int right = card.right() + 1;
    primary_->setGeometry(right - primary.width(), y, primary.width(), LumetButton::kHeight);
    skip_->setGeometry(right - primary.width() - theme_.gap - skip.width(), y, skip.width(), LumetButton::kHeight);
}

bool LumetUpdateBanner::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // The event is only observed: the base class's answer is passed on, so the parent still
    // handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void LumetUpdateBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardArea();
    // A soft shadow under the raised card, darker towards it and a little lower.
    for (int step = kShadow; step > 0; --step) {
        QPainterPath shadow;
        shadow.addRoundedRect(card.adjusted(-step, -step + 1, step, step + 1), theme_.cornerRadius + step,
                              theme_.cornerRadius + step);
        // Each layer is nearly transparent, and they overlap: the outermost ring gets one of them,
        // the pixels next to the card nearly all.
        painter.fillPath(shadow, QColor(0, 0, 0, 10));
    }
    QPainterPath shape;
    shape.addRoundedRect(card, theme_.cornerRadius, theme_.cornerRadius);
    painter.fillPath(shape, theme_.surface);
}

void LumetUpdateBanner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOutContent();
}

} // namespace orvane
