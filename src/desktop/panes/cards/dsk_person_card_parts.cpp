/*
 * Holds the building blocks the cards share: labels, faces, clickable rows, switch names, the
 * title bar and the page that puts them together. The page stacks a bar, a scrolling list and a
 * foot; its list is thrown away and built again on each refill, while bar, foot and scroll
 * position stay. Widgets are created without a parent and get one when a layout takes them in.
 * Input is passed on through stored callbacks, and colours come from one fixed light theme.
 */
#include "desktop/panes/cards/dsk_person_card_parts.h"

#include "ui/kit/ovix_button.h"
#include "ui/theme/ovix_theme.h"
#include "ui/kit/dsk_switch.h"
#include "desktop/shell/dsk_pictures.h"
#include "desktop/shell/dsk_shell_glyph.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QAbstractButton>
#include <QVBoxLayout>

namespace orvane {

const OvixTheme &dskCardTheme()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const OvixTheme theme = ovixSnowTheme();
    return theme;
}

QLabel *dskCardLabel(const QString &text, const QString &key, int pixelSize, QRgb colour, bool bold)
{
    auto *label = new QLabel(text);
    if (!key.isEmpty())
        label->setObjectName(key);
    // Names and remarks are typed by people. Without this, QLabel would guess the format and could
    // render a name such as "<b>x</b>" as rich text instead of showing it literally.
    label->setTextFormat(Qt::PlainText);
    QFont font;
    font.setFamilies(ovixFontFamilies());
    font.setPixelSize(pixelSize);
    if (bold)
        font.setWeight(QFont::DemiBold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(colour));
    label->setPalette(palette);
    return label;
}

DskCardFace::DskCardFace(const QString &name, const QString &seed, int side,
                         std::optional<QList<TeamAvatarFace>> team, QWidget *parent)
    : QWidget(parent), name_(name), seed_(seed), team_(std::move(team))
{
    setFixedSize(side, side);
    setAccessibleName(name);
    dskRepaintOnPictures(this);
}

// Only stores the address and asks for a repaint; paintEvent() hands it to the painting function.
void DskCardFace::setPictureUrl(std::optional<QString> url)
{
    url_ = std::move(url);
    update();
}

void DskCardFace::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A given team wins over name and picture, even when its list is empty. For a person the
    // number passed along depends on the seed alone, so changing the name does not change it.
    if (team_)
        paintDskTeamFace(painter, QRectF(rect()), *team_);
    else
        paintDskFace(painter, QRectF(rect()), name_, qHash(seed_), url_);
}

DskCardRow::DskCardRow(const QString &label, const QString &key, std::optional<QString> value, const QString &valueKey,
                       std::function<void()> onClick, std::optional<QRgb> labelColour, QWidget *parent)
    : QWidget(parent), onClick_(std::move(onClick))
{
    setObjectName(key);
    setAccessibleName(label);
    setFixedHeight(44);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    auto *line = new QHBoxLayout(this);
    // The right margin of 22 keeps the text clear of the chevron, and the bottom margin of 1 keeps
    // it off the divider; paintEvent() draws both straight onto the row.
    line->setContentsMargins(0, 0, 22, 1);
    line->setSpacing(8);
    line->addWidget(dskCardLabel(label, QString(), 14, labelColour.value_or(kDskCardInk)));
    line->addStretch(1);
    if (value) {
        QLabel *shown = dskCardLabel(*value, valueKey, 14, kDskCardGrey);
        // Ignoring the label's own width keeps a long value from widening the row. It shares the
        // spare room with the stretch before it at 2 to 1, so with 300 to spare it gets about 200.
        shown->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(shown, 2);
    }
}

void DskCardRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor::fromRgba(0xFFB2B2B2), 1.6);
    painter.setPen(pen);
    // In a row 300 wide and 44 high, x is 290 and y is 21.5, so the chevron runs from (286, 16.5)
    // through (291, 21.5) to (286, 26.5). The height less one centres it above the divider, which
    // fills the last pixel line.
    const double x = width() - 10;
    const double y = (height() - 1) / 2.0;
    painter.drawPolyline(QList<QPointF>{{x - 4, y - 5}, {x + 1, y}, {x - 4, y + 5}});
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(kDskCardDivider));
}

void DskCardRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that was pressed, even with the pointer outside it. The
    // position check lets a user slide off the row to call the click off.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_)
        onClick_();
}

void DskCardRow::keyPressEvent(QKeyEvent *event)
{
    // Makes the row usable from the keyboard, as it accepts focus by Tab. Without an action the
    // key goes on to the base class and so to the parents.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        onClick_) {
        onClick_();
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace {

// A line of the card's list: its content, then a divider.
class DskCardDivided final : public QWidget
{
public:
    explicit DskCardDivided(QWidget *content)
    {
        auto *column = new QVBoxLayout(this);
        // The extra pixel at the bottom is the divider's, leaving 6 free on either side of the
        // content.
        column->setContentsMargins(0, 6, 0, 7);
        column->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(kDskCardDivider));
    }
};

// The bar's back button: a chevron.
class DskCardBack final : public QAbstractButton
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgba(kDskCardInk), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // On the bar's 32 x 32 button the tip lies at (14, 16) and the arms end at (19, 9) and
        // (19, 23).
        const QPointF mid(width() / 2.0 - 2, height() / 2.0);
        painter.drawPolyline(QList<QPointF>{mid + QPointF(5, -7), mid, mid + QPointF(5, 7)});
    }
};

} // namespace

QString dskCardSwitchKey(DskCardSwitch which)
{
    switch (which) {
    case DskCardSwitch::banner:
        return QStringLiteral("banner");
    case DskCardSwitch::pin:
        return QStringLiteral("pin");
    case DskCardSwitch::sound:
        return QStringLiteral("sound");
    case DskCardSwitch::mute:
        return QStringLiteral("mute");
    case DskCardSwitch::hidden:
        return QStringLiteral("hidden");
    }
    // Reached only by a value outside the enumerators; the result is then an empty key.
    return {};
}

QString dskCardSwitchLabel(DskCardSwitch which)
{
    switch (which) {
    case DskCardSwitch::banner:
        return QStringLiteral("通知栏（横幅）提醒");
    case DskCardSwitch::pin:
        return QStringLiteral("置顶");
    case DskCardSwitch::sound:
        return QStringLiteral("提醒·声音");
    case DskCardSwitch::mute:
        return QStringLiteral("免打扰");
    case DskCardSwitch::hidden:
        return QStringLiteral("隐藏会话");
    }
    return {};
}

OvixButton *dskCardMessageButton()
{
    OvixButtonLook look;
    look.expand = true;
    look.cornerRadius = 6;
    auto *button = new OvixButton(dskCardTheme(), QStringLiteral("发送消息"), look);
    button->setKey(QStringLiteral("dsk-card-message"));
    button->setAccessibleName(QStringLiteral("发送消息"));
    button->setFixedHeight(40);
    return button;
}

QWidget *dskCardLine(QWidget *content, int height)
{
    auto *line = new DskCardDivided(content);
    // A height of 0 leaves the line at its natural size. A fixed height includes the 13 pixels of
    // margins, so 44 leaves 31 for the content.
    if (height > 0)
        line->setFixedHeight(height);
    return line;
}

QWidget *dskCardBar(const QString &title, const QString &backKey, const QString &titleKey, std::function<void()> onBack)
{
    auto *bar = new QWidget;
    bar->setFixedHeight(48);
    auto *line = new QHBoxLayout(bar);
    line->setContentsMargins(8, 0, 16, 0);
    line->setSpacing(6);
    auto *back = new DskCardBack;
    back->setObjectName(backKey);
    back->setToolTip(QStringLiteral("返回"));
    back->setAccessibleName(QStringLiteral("返回"));
    back->setFixedSize(32, 32);
    back->setCursor(Qt::PointingHandCursor);
    // The button is also the connection's context, so the connection and the callback it owns go
    // away with the button.
    QObject::connect(back, &QAbstractButton::clicked, back, [onBack = std::move(onBack)] {
        if (onBack)
            onBack();
    });
    line->addWidget(back);
    line->addWidget(dskCardLabel(title, titleKey, 16, kDskCardInk, true), 1);
    return bar;
}

DskCardPage::DskCardPage(QWidget *bar, QWidget *parent) : QWidget(parent)
{
    setPalette(dskCardTheme().qtPalette());
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // QScrollArea::setWidget() turns on background filling for the list, which then paints in the
    // Window colour it inherits from here. Without white in this palette the list could stand out
    // from the page.
    QPalette white = scroll_->palette();
    white.setColor(QPalette::Window, Qt::white);
    scroll_->setPalette(white);
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);
    auto *footBox = new QWidget;
    footLine_ = new QVBoxLayout(footBox);
    footLine_->setContentsMargins(20, 10, 20, 16);
    column->addWidget(footBox);
}

void DskCardPage::setFoot(QWidget *foot)
{
    footLine_->addWidget(foot);
}

QWidget *DskCardPage::list() const
{
    return content_;
}

// Swaps in a new list. content_ is replaced before `fill` runs, so list() already returns the new
// widget during the call. takeWidget() gives up ownership of the old list, so it must be deleted
// here.
void DskCardPage::refill(const std::function<void(QVBoxLayout *)> &fill)
{
    const int at = scroll_->verticalScrollBar()->value();
    // A click inside the old list may be what asked for the new one: it goes after that event.
    if (QWidget *old = scroll_->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(24, 8, 24, 16);
    column->setSpacing(0);
    fill(column);
    // Takes up the spare height, so a short list stays at the top.
    column->addStretch(1);
    scroll_->setWidget(content_);
    // The scroll bar clamps the value: an old position of 300 on a new list that scrolls to 120 at
    // most ends at 120.
    scroll_->verticalScrollBar()->setValue(at);
}

void DskCardPage::setFillHeight(int height)
{
    fillHeight_ = height;
    updateGeometry();
}

QSize DskCardPage::sizeHint() const
{
    const QSize hint = QWidget::sizeHint();
    // Only the height is replaced; the width still follows the content. A height of 0 means
    // natural size, and setFillHeight() calls updateGeometry() so that the layout asks again.
    return fillHeight_ > 0 ? QSize(hint.width(), fillHeight_) : hint;
}

void DskCardPage::setOnEscape(std::function<void()> onEscape)
{
    onEscape_ = std::move(onEscape);
}

bool DskCardPage::event(QEvent *event)
{
    // Claims Esc only when a callback is set. Otherwise the event travels up the parents, and
    // inside a dialog DskCardOverlay claims it and closes.
    if (event->type() == QEvent::ShortcutOverride && onEscape_ &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void DskCardPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && onEscape_) {
        event->accept();
        // Runs a copy, because the callback may replace onEscape_ or take the page down while it
        // is still executing.
        auto run = onEscape_;
        run();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DskCardPage::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void DskCardPage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Qt::white);
}

} // namespace orvane
