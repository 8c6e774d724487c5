/*
 * Shows one video on a black page and keeps the widgets in step with a controller that holds the
 * loading and playing state. The constructor builds the children, then starts the controller;
 * after that its changed signal runs refresh, which shows or hides the picture, the failure block
 * and the play mark, while paintEvent draws the spinner and the error mark itself. Clicks on the
 * video reach toggle; Escape and the close button reach closePage, whose result travels through
 * the page's route to the coroutine waiting in pushChatVideoFullscreen.
 */
#include "chat/media/chat_video_fullscreen_page.h"

#include "chat/rows/chat_row_audio.h"
#include "chat/rows/chat_row_video.h"
#include "media/qt_media_load.h"
#include "ui/nav/page_stack.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace orvane {
namespace {

// The large white play mark over a paused video; clicks go through it to the picture.
class ChatVideoPlayMark : public QWidget
{
public:
    explicit ChatVideoPlayMark(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("chatVideoPlayMark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(ChatVideoFullscreenPage::kPlayMarkSide, ChatVideoFullscreenPage::kPlayMarkSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // One pixel in on each side, so the outer half of the 2-pixel outline is not clipped: a
        // side of 64 gives an ellipse of 62.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(QColor(0, 0, 0, 110));
        painter.drawEllipse(box);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawPath(chatVideoPlayPath(box));
    }
};

} // namespace

ChatVideoFullscreenPage::ChatVideoFullscreenPage(VideoFullscreenRequest request, QWidget *parent, QWidget *picture)
    : QWidget(parent), controller_(std::move(request))
{
    setObjectName(QStringLiteral("chatVideoFullscreenPage"));
    setFocusPolicy(Qt::StrongFocus);
    // Holds because paintEvent fills the whole rectangle with black before anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);

    if (!picture) {
        // The player's own picture widget; a plain one (the page then shows no picture, and the
        // player's failure its text) when the media library cannot be loaded.
        qtmedia::Module *module = media::qtMedia();
        picture = module ? module->videoWidget(nullptr) : new QWidget;
    }
    picture_ = picture;
    // The page takes ownership here, also of a widget the caller passed in.
    picture_->setParent(this);
    picture_->setObjectName(QStringLiteral("chatVideoPicture"));
    picture_->installEventFilter(this);
    picture_->hide();
    // Has to precede start, which passes the output to the player. The controller is a member, so
    // it is destroyed and releases its player before QWidget deletes this child.
    controller_.setVideoOutput(picture_);

    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("chatVideoFullscreenClose"));
    close_->setText(QStringLiteral("✕"));
    close_->setToolTip(QStringLiteral("关闭"));
    close_->setAccessibleName(QStringLiteral("关闭"));
    // Keyboard focus stays with the page when the button is clicked, so keys keep going to
    // keyPressEvent.
    close_->setFocusPolicy(Qt::NoFocus);
    close_->setCursor(Qt::PointingHandCursor);
    // One button on black, styled once: the white mark, no face of its own.
    close_->setStyleSheet(QStringLiteral("QToolButton { background: transparent; color: white; border: none;"
                                         " border-radius: 20px; }"
                                         " QToolButton:hover { background: rgba(255, 255, 255, 40); }"));
    QFont closeFont = close_->font();
    closeFont.setPixelSize(20);
    close_->setFont(closeFont);
    close_->setFixedSize(40, 40);
    connect(close_, &QToolButton::clicked, this, &ChatVideoFullscreenPage::closePage);

    // The failure block: the mark (painted by the page), "无法播放" and "重试".
    failure_ = new QWidget(this);
    auto *column = new QVBoxLayout(failure_);
    // Leaves room for the 64-pixel mark that paintEvent draws and a gap of 8, so the text starts
    // 72 pixels down the block.
    column->setContentsMargins(0, 64 + 8, 0, 0);
    column->setSpacing(8);
    failureText_ = new QLabel(QStringLiteral("无法播放"), failure_);
    failureText_->setObjectName(QStringLiteral("chatVideoPlayFailed"));
    failureText_->setAlignment(Qt::AlignCenter);
    QPalette textPalette = failureText_->palette();
    textPalette.setColor(QPalette::WindowText, Qt::white);
    failureText_->setPalette(textPalette);
    retry_ = new QPushButton(QStringLiteral("重试"), failure_);
    retry_->setObjectName(QStringLiteral("chatVideoPlayRetry"));
    retry_->setFlat(true);
    retry_->setFocusPolicy(Qt::NoFocus);
    retry_->setCursor(Qt::PointingHandCursor);
    QPalette retryPalette = retry_->palette();
    retryPalette.setColor(QPalette::ButtonText, Qt::white);
    retry_->setPalette(retryPalette);
    column->addWidget(failureText_, 0, Qt::AlignHCenter);
    column->addWidget(retry_, 0, Qt::AlignHCenter);
    failure_->setFixedSize(200, 64 + 8 + 80);
    failure_->hide();
    // The same controller tries again; start ignores the click while an attempt is still running.
    connect(retry_, &QPushButton::clicked, this, [this] { controller_.start(); });

    playMark_ = new ChatVideoPlayMark(this);
    playMark_->hide();

    spin_ = new QVariantAnimation(this);
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(1000);
    // Loops until stop is called. A step only asks for a repaint, and paintEvent reads the angle
    // from currentValue.
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });

    // Connected and started last: start emits changed before its first wait, and refresh touches
    // the children made above.
    connect(&controller_, &ChatVideoFullscreen::changed, this, &ChatVideoFullscreenPage::refresh);
    controller_.start();
    refresh();
}

// The area under the bar: a page 600 high gives y 48 and height 552. One shorter than the bar gets
// height 0, not a negative one.
QRect ChatVideoFullscreenPage::bodyRect() const { return QRect(0, kBarHeight, width(), std::max(0, height() - kBarHeight)); }

// Works everything out afresh from the controller, so it may be called at any time and repeatedly.
// Starting an animation that already runs does nothing, so the ring does not jump back on a
// repeated call.
void ChatVideoFullscreenPage::refresh()
{
    const bool loading = controller_.loading() && !controller_.closing();
    picture_->setVisible(controller_.ready());
    failure_->setVisible(controller_.failed() && !controller_.loading());
    playMark_->setVisible(controller_.ready() && !controller_.playing());
    playMark_->raise();
    // The page is not yet visible when the constructor calls this, so the spinner first starts
    // from showEvent.
    if (loading && isVisible())
        spin_->start();
    else
        spin_->stop();
    update();
}

void ChatVideoFullscreenPage::closePage()
{
    // The controller gives a result only once, so a second Escape or click stops here and cannot
    // remove the route again.
    const std::optional<VideoFullscreenResult> result = controller_.close();
    if (!result)
        return;
    spin_->stop();
    Q_EMIT closed(*result);
    // Without a route that shows this page on a stack, the closed signal is the only way the
    // result gets out.
    if (PageRoute *route = PageRoute::of(this); route && route->page() == this && route->stack())
        route->stack()->remove(route, QVariant::fromValue(*result));
}

void ChatVideoFullscreenPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QRect body = bodyRect();
    picture_->setGeometry(body);
    close_->move(8, (kBarHeight - close_->height()) / 2);
    // Lines the block's top up with the painted mark, 32 above the centre. At height 600 the block
    // starts at 291 and its text area at 363, below the mark that ends at 356.
    failure_->move(body.center().x() - failure_->width() / 2, body.center().y() - 32);
    playMark_->move(body.center() - QPoint(kPlayMarkSide / 2, kPlayMarkSide / 2));
}

void ChatVideoFullscreenPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(bodyRect()).center();
    if (controller_.loading() && !controller_.closing()) {
        const double angle = spin_->currentValue().toDouble();
        const QRectF ring(centre - QPointF(kSpinnerSide / 2.0, kSpinnerSide / 2.0), QSizeF(kSpinnerSide, kSpinnerSide));
        QPen pen(Qt::white, 3);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Qt counts arcs in sixteenths of a degree, from three o'clock and counter-clockwise.
        // Angle 0 starts at 90 degrees, the top, and angle 90 at 0, the right, so the ring turns
        // clockwise; the negative span covers three quarters of it.
        painter.drawArc(ring.adjusted(2, 2, -2, -2), int((90 - angle) * 16), -270 * 16);
    } else if (controller_.failed()) {
        // The error mark: a ring with an exclamation mark in translucent white, above the text.
        const QRectF mark(centre.x() - 32, centre.y() - 32, 64, 64);
        QPen pen(QColor(255, 255, 255, 150), 4);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(chatAudioGlyphPath(ChatAudioGlyph::kFailed, mark.adjusted(4, 4, -4, -4)));
    }
}

bool ChatVideoFullscreenPage::event(QEvent *event)
{
    // Escape is this page's, before any shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Accepting the override makes Qt deliver the key as an ordinary press, which
        // keyPressEvent then turns into closePage.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void ChatVideoFullscreenPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        closePage();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChatVideoFullscreenPage::mouseReleaseEvent(QMouseEvent *event)
{
    // Clicks in the bar beside the button do nothing. Before a player is ready, toggle ignores the
    // call.
    if (event->button() == Qt::LeftButton && bodyRect().contains(event->position().toPoint()))
        controller_.toggle();
    QWidget::mouseReleaseEvent(event);
}

bool ChatVideoFullscreenPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == picture_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        controller_.toggle();
        // Consumed here: passed on, the release could travel up to the page's mouseReleaseEvent
        // and toggle a second time, undoing the first.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ChatVideoFullscreenPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Escape arrives as a key press only when the page has the focus.
    setFocus();
    refresh();
}

QCoro::Task<std::optional<VideoFullscreenResult>> pushChatVideoFullscreen(QPointer<QWidget> anchor,
                                                                          VideoFullscreenRequest request)
{
    PageStack *stack = anchor ? PageStack::of(anchor) : nullptr;
    if (!stack)
        co_return std::nullopt;
    auto push = stack->push(new ChatVideoFullscreenPage(std::move(request)),
                            RouteOptions{QStringLiteral("chatVideoFullscreenPage")});
    const QVariant result = co_await push;
    // Only closePage attaches this type to the route; any other value, an empty one included,
    // means the page did not close itself.
    if (result.metaType() != QMetaType::fromType<VideoFullscreenResult>())
        co_return std::nullopt;
    co_return result.value<VideoFullscreenResult>();
}

} // namespace orvane

#include "moc_chat_video_fullscreen_page.cpp"
