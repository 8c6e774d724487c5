/*
 * Builds the modal card for one operations notice and keeps input from reaching the page under it.
 * The constructor stacks a fixed title bar, a scrolling middle and a fixed footer, and fitCard()
 * later sizes the card from those three parts and the window. The button only emits
 * acknowledged(); the code awaiting that signal marks the notice read and closes the dialog. The
 * event overrides swallow keys and clicks that the child widgets leave unhandled.
 */
#include "notices/ops/ops_notice_dialog.h"

#include "ui/kit/ovix_button.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace orvane {
namespace {

constexpr int kContentSide = 20;
constexpr int kContentTop = 16;
constexpr int kContentBottom = 8;
constexpr int kFooterTop = 12;
constexpr int kFooterBottom = 20;

// The title centred over a hairline that parts it from the notice.
class OpsNoticeDialogBar final : public QWidget
{
public:
    // Copies the divider colour, so painting does not depend on the theme reference staying alive.
    OpsNoticeDialogBar(const OvixTheme &theme, QWidget *parent) : QWidget(parent), line_(theme.colours().divider)
    {
        setObjectName(QStringLiteral("opsNoticeTitleBar"));
        setFixedHeight(OpsNoticeDialog::kTitleBarHeight);
        auto *row = new QVBoxLayout(this);
        row->setContentsMargins(kContentSide, 0, kContentSide, 0);
        auto *title = new QLabel(QStringLiteral("公告"), this);
        title->setObjectName(QStringLiteral("opsNoticeTitle"));
        title->setAlignment(Qt::AlignCenter);
        QFont font = theme.font(OvixTextRole::titleMedium);
        font.setPixelSize(16);
        font.setWeight(QFont::DemiBold);
        title->setFont(font);
        QPalette palette = title->palette();
        palette.setColor(QPalette::WindowText, theme.colours().textPrimary);
        title->setPalette(palette);
        row->addWidget(title);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Fills the bottom pixel row inside the bar's fixed height. It spans the full width, while
        // the title keeps its side margins.
        painter.fillRect(QRect(0, height() - 1, width(), 1), line_);
    }

private:
    QColor line_;
};

} // namespace

int opsNoticeCardWidth(QSize window)
{
    const int width = window.width() < 480 ? window.width() - 48 : 420;
    // The inner cap matters just below the 480 limit: a window 475 wide gives 427, which is cut to
    // 420, while 400 gives 352. Windows under 48 wide give 0 instead of a negative size.
    return std::max(0, std::min(420, width));
}

int opsNoticeCardMaxHeight(QSize window)
{
    // Multiplies before dividing, because 72 / 100 alone is 0 in whole numbers. A window 800 high
    // allows 576.
    return std::max(0, window.height() * 72 / 100);
}

// The base class is initialised before theme_, so its colours must come from the parameter. Later
// code uses the dialog's own copy of the theme.
OpsNoticeDialog::OpsNoticeDialog(QWidget *over, const NoticeEvent &event, const OvixTheme &theme,
                                 NoticeBodyServices body)
    : OvixScrimDialog(over, QColor(0, 0, 0, 102), theme.colours().surface, theme.colours().outline, kCornerRadius),
      theme_(theme)
{
    setObjectName(QStringLiteral("opsNoticeScrim"));
    setAccessibleName(QStringLiteral("公告"));
    setFocusPolicy(Qt::StrongFocus);
    const SkinPalette &colours = theme_.colours();

    QWidget *surface = card();
    surface->setObjectName(QStringLiteral("opsNoticeDialog"));
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    titleBar_ = new OpsNoticeDialogBar(theme_, surface);
    column->addWidget(titleBar_);

    scroll_ = new QScrollArea(surface);
    scroll_->setObjectName(QStringLiteral("opsNoticeScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so text wraps there and no horizontal bar is
    // needed.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    // A thin bar in the card's own colours instead of the style's boxed one with arrows.
    QColor handle = colours.textHint;
    // The alpha reaches the style sheet only because the colour is written as HexArgb; the default
    // name format would drop it.
    handle.setAlpha(140);
    scroll_->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 6px; margin: 2px 2px 2px 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 2px; min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(handle.name(QColor::HexArgb)));

    content_ = new QWidget(scroll_);
    content_->setAutoFillBackground(false);
    auto *text = new QVBoxLayout(content_);
    text->setContentsMargins(kContentSide, kContentTop, kContentSide, kContentBottom);
    text->setSpacing(12);
    const QString title = event.title.trimmed();
    // A title of nothing but spaces adds no heading, and so no spacing above the body either.
    if (!title.isEmpty()) {
        auto *heading = new QLabel(title, content_);
        heading->setObjectName(QStringLiteral("opsNoticeHeading"));
        // The operator's text: shown as written, never as markup.
        heading->setTextFormat(Qt::PlainText);
        heading->setWordWrap(true);
        heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont font = theme_.font(OvixTextRole::bodyLarge);
        font.setPixelSize(16);
        font.setWeight(QFont::DemiBold);
        heading->setFont(font);
        QPalette palette = heading->palette();
        palette.setColor(QPalette::WindowText, colours.textPrimary);
        heading->setPalette(palette);
        text->addWidget(heading);
    }
    auto *detail = new NoticeDetailBody(event.body(), theme_, std::move(body), content_);
    detail->setObjectName(QStringLiteral("opsNoticeBody"));
    text->addWidget(detail);
    scroll_->setWidget(content_);
    // The scroll area fills what it holds with the window colour: the card shows through instead.
    content_->setAutoFillBackground(false);
    // The stretch gives this area all the height left between title bar and footer, so a capped
    // card shortens the notice and not the button.
    column->addWidget(scroll_, 1);

    footer_ = new QWidget(surface);
    auto *footerRow = new QVBoxLayout(footer_);
    footerRow->setContentsMargins(kContentSide, kFooterTop, kContentSide, kFooterBottom);
    ack_ = new OvixButton(theme_, QStringLiteral("知道了"),
                          OvixButtonLook{OvixButtonVariant::filled, OvixButtonSize::medium, {}, {}, {}, true, {}});
    ack_->setParent(footer_);
    ack_->setKey(QStringLiteral("opsNoticeAck"));
    ack_->setAccessibleName(QStringLiteral("知道了"));
    // Does not close the dialog: showOpsNoticeDialog() waits for this signal, runs its onAck and
    // then calls finish().
    ack_->setAction([this] { Q_EMIT acknowledged(); });
    footerRow->addWidget(ack_);
    column->addWidget(footer_);

    // Comes after the whole card is built, since fitCard() dereferences content_ and footer_,
    // which are null until set above.
    present();
    ack_->setFocus(Qt::OtherFocusReason);
}

// showOpsNoticeDialog() turns this on after the first press and does not turn it off again, as the
// dialog is finished next.
void OpsNoticeDialog::setBusy(bool busy)
{
    ack_->setBusy(busy);
}

bool OpsNoticeDialog::event(QEvent *event)
{
    // The window's shortcuts (Esc for back among them) stay with the page behind: keys typed
    // in the dialog end here.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the key as an ordinary key press instead of
        // triggering a matching shortcut.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool OpsNoticeDialog::focusNextPrevChild(bool)
{
    // Tab never leaves the dialog for the page it covers.
    ack_->setFocus(Qt::TabFocusReason);
    // Returning true tells Qt the focus move was handled, so it looks no further. Both directions
    // land on the button.
    return true;
}

void OpsNoticeDialog::fitCard(QSize over)
{
    const int width = opsNoticeCardWidth(over);
    // Wrapped text grows taller as the card narrows, so the height is asked for at the chosen
    // width; the plain size hint serves only a layout without that dependence.
    const int contentHeight = content_->layout()->hasHeightForWidth()
                                  ? content_->layout()->heightForWidth(width)
                                  : content_->layout()->sizeHint().height();
    const int natural = kTitleBarHeight + contentHeight + footer_->sizeHint().height();
    // In a window 700 high the cap is 504. With a footer of 72, content of 300 gives a card of
    // 420, while content of 600 would need 720, is held to 504 and scrolls within the remaining
    // 384.
    const int height = std::min(natural, opsNoticeCardMaxHeight(over));
    card()->setFixedSize(width, std::max(0, height));
}

// Neither a click outside the card nor Esc ends it: the notice must be acknowledged.
void OpsNoticeDialog::mousePressEvent(QMouseEvent *event)
{
    // An ignored mouse event would travel on to the parent widget, the page behind; accepting it
    // stops it here.
    event->accept();
}

void OpsNoticeDialog::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void OpsNoticeDialog::keyPressEvent(QKeyEvent *event)
{
    // Receives keys the focused child did not use. They end here, Esc included, without reaching
    // the base class or the parent.
    event->accept();
}

} // namespace orvane

#include "moc_ops_notice_dialog.cpp"
