/*
 * Frames the step column either as a plain portrait column or as a rounded card with a skin label
 * below it. The constructor builds the top bar and column inside phone_ in both cases; with the
 * card on it then moves phone_ into the card and sets the backdrop and label. Later code tells the
 * two modes apart by whether card_ is null, so skinLabel_ must exist whenever card_ does. The
 * frame's direct children are in no layout of its own: layOut() places them on each resize.
 */
#include "desktop/signin/flows/auth_flow_frame.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"
#include "ui/theme/ovix_window.h"
#include "desktop/host/desktop_host.h"
#include "desktop/shell/win_skin_spec.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

constexpr QRgb kAuthCardSkinCBackdrop = 0xFFE8F3E8;
constexpr int kAuthCardLabelGap = 12;

// The rounded card that clips the phone frame inside it.
class AuthFlowCard : public QWidget
{
public:
    AuthFlowCard(QColor fill, std::optional<QColor> border, double radius, QWidget *parent)
        : QWidget(parent), fill_(fill), border_(border), radius_(radius)
    {
        setObjectName(QStringLiteral("win-auth-card"));
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius_, radius_);
        // Children paint over their parent's corners, so rounding the fill alone would not round
        // the page inside. The mask cuts the children too, and has to be rebuilt for each new
        // size.
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(border_ ? QPen(*border_, 1) : Qt::NoPen);
        painter.setBrush(fill_);
        // The half-pixel inset puts the centre of the 1-wide pen on the middle of the edge pixels,
        // so the border lies inside the widget instead of being half cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    }

private:
    QColor fill_;
    std::optional<QColor> border_;
    double radius_;
};

QColor overlay(QColor base, QColor top, double opacity)
{
    return QColor::fromRgbF(base.redF() * (1 - opacity) + top.redF() * opacity,
                            base.greenF() * (1 - opacity) + top.greenF() * opacity,
                            base.blueF() * (1 - opacity) + top.blueF() * opacity);
}

} // namespace

QSizeF authFlowCardSize(QSizeF available)
{
    // A space of 800 by 600 gives 440 by 528: 752 is cut to the upper bound and 528 is within
    // range. Below 280 the card is larger than its space, since the lower bound wins.
    return {std::clamp(available.width() - 48, 280.0, 440.0), std::clamp(available.height() - 72, 280.0, 640.0)};
}

QColor authFlowCardBackdrop(const WinSkinSpec &skin, const OvixTheme &theme)
{
    switch (skin.id) {
    case WinSkinId::a: return overlay(theme.colours().barBg, OvixColors::accent(), 0.08);
    case WinSkinId::b: return QColor::fromRgba(kWinDarkRail);
    case WinSkinId::c: return QColor::fromRgba(kAuthCardSkinCBackdrop);
    }
    return theme.colours().barBg;
}

// The host is asked once, here. The mode then holds for the frame's life, because card_ is
// assigned only during construction.
AuthFlowFrame::AuthFlowFrame(const OvixTheme &theme, const QString &title, int step, QWidget *parent)
    : AuthFlowFrame(theme, title, step, dskDesktopHost(), parent)
{
}

AuthFlowFrame::AuthFlowFrame(const OvixTheme &theme, const QString &title, int step, bool desktopCard,
                             QWidget *parent)
    : AuthFlowShell(theme, step, parent), pageBg_(theme.colours().pageBg)
{
    phone_ = new QWidget(this);
    phone_->setObjectName(QStringLiteral("authFlowPhoneFrame"));
    auto *page = new QVBoxLayout(phone_);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto *bar = new QWidget(phone_);
    bar->setFixedHeight(kTopBarHeight);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 0, 16, 0);
    barRow->setSpacing(4);
    auto *back = new AuthBackButton(theme.colours().textPrimary, 22, QSize(48, 48), bar);
    connect(back, &QAbstractButton::clicked, this, [this] { runBack(); });
    barRow->addWidget(back);
    auto *titleLabel = new QLabel(title, bar);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(theme.font(OvixTextRole::titleMedium));
    QPalette ink = titleLabel->palette();
    ink.setColor(QPalette::WindowText, theme.colours().textPrimary);
    titleLabel->setPalette(ink);
    barRow->addWidget(titleLabel, 1);
    page->addWidget(bar);
    auto *content = new QHBoxLayout;
    content->setContentsMargins(kInset, 0, kInset, 0);
    // content has no parent widget yet; adding it to page below is what moves the column into
    // phone_.
    content->addWidget(column(), 1);
    page->addLayout(content, 1);

    if (!desktopCard)
        return;
    const WinSkinSpec &skin = WinSkinSpec::parse();
    backdrop_ = authFlowCardBackdrop(skin, theme);
    std::optional<QColor> border;
    // Without a border the card paints its fill with no pen, which is the case for skin b.
    if (skin.id != WinSkinId::b)
        border = theme.colours().outline;
    card_ = new AuthFlowCard(pageBg_, border, skin.cardCornerRadius, this);
    // From here on the card's layout sizes phone_, and layOut() places only the card and the
    // label.
    phone_->setParent(card_);
    auto *inCard = new QVBoxLayout(card_);
    inCard->setContentsMargins(0, 0, 0, 0);
    inCard->addWidget(phone_);
    skinLabel_ = new QLabel(skin.label.toString(), this);
    skinLabel_->setObjectName(QStringLiteral("win-auth-skin"));
    skinLabel_->setTextFormat(Qt::PlainText);
    skinLabel_->setAlignment(Qt::AlignHCenter);
    QFont small = theme.font(OvixTextRole::bodySmall);
    small.setPixelSize(12);
    skinLabel_->setFont(small);
    QPalette labelInk = skinLabel_->palette();
    labelInk.setColor(QPalette::WindowText, skin.id == WinSkinId::b ? QColor::fromRgba(kWinSoftHighlight)
                                                                     : theme.colours().textSecondary);
    skinLabel_->setPalette(labelInk);
}

void AuthFlowFrame::resizeEvent(QResizeEvent *event)
{
    AuthFlowShell::resizeEvent(event);
    layOut();
}

void AuthFlowFrame::layOut()
{
    if (!card_) {
        // At most the portrait width, centred.
        const double most = OvixWindow::portraitMaxWidthOf(*this);
        // Converting an infinite limit to int is undefined, so a non-finite one means the full
        // width. With a width of 900 and a limit of 480 the column is 480 wide and starts at 210.
        const int w = std::isfinite(most) ? std::min(width(), int(most)) : width();
        phone_->setGeometry((width() - w) / 2, 0, w, height());
        return;
    }
    const QSizeF cardSize = authFlowCardSize(QSizeF(width(), height()));
    const int labelHeight = skinLabel_->sizeHint().height();
    const int w = qRound(cardSize.width());
    const int h = qRound(cardSize.height());
    // Centres card, gap and label as one block. At height 700 the card is 628 high; with a 16-high
    // label that leaves 700 - 628 - 12 - 16 = 44, so top is 22. In a short window the difference
    // goes negative, and the bound at 0 keeps the top bar in view and lets the label run off the
    // bottom.
    const int top = std::max(0, (height() - h - kAuthCardLabelGap - labelHeight) / 2);
    card_->setGeometry((width() - w) / 2, top, w, h);
    skinLabel_->setGeometry(0, top + h + kAuthCardLabelGap, width(), labelHeight);
}

void AuthFlowFrame::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), card_ ? backdrop_ : pageBg_);
}

} // namespace orvane
