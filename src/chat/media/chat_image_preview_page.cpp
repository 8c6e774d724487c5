/*
 * Shows the controller's state and turns mouse, wheel and key input into calls on it. A controller
 * change reaches refresh(), which updates the buttons and, when the picture's identity is new,
 * drops the old picture and calls decodeFile(). That takes the pixmap from memory_ or starts
 * decode(), which stores its result there and shows it only if the identity is still the current
 * one. Zoom and the sideways drag offset live in the controller, while the pan of a zoomed picture
 * lives here; pictureRect() combines them for painting.
 */
#include "chat/media/chat_image_preview_page.h"

#include "ui/nav/page_stack.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QCoro/QCoroFuture>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QtConcurrent/QtConcurrentRun>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

// The label is a bare arrow, so the tip also serves as the accessible name.
QToolButton *chatPreviewButton(QWidget *parent, const QString &text, const QString &tip, const QString &key)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setObjectName(key);
    button->setCursor(Qt::PointingHandCursor);
    // A handful of buttons on one page, styled once: round, translucent black, white arrow.
    button->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0, 0, 0, 110); color: white;"
                                         " border: none; border-radius: 20px; }"
                                         " QToolButton:disabled { color: rgba(255, 255, 255, 80); }"));
    QFont font = button->font();
    font.setPixelSize(20);
    button->setFont(font);
    // The style sheet's radius of 20 is half this side, which makes the button a circle; change
    // the two together.
    button->setFixedSize(40, 40);
    return button;
}

} // namespace

// ownMemory_ is declared before memory_, so it is already built when memory_ takes its pointer.
// Swapping the two fields would break the page that brings its own memory.
ChatImagePreviewPage::ChatImagePreviewPage(ChatImageFetcher &fetcher, QString url, QString id,
                                           std::optional<QString> localPath, QList<media::ChatImageSlide> slides,
                                           int initialIndex, QWidget *parent, ChatImageMemory *memory)
    : QWidget(parent),
      controller_(fetcher, std::move(url), std::move(id), std::move(localPath), std::move(slides), initialIndex, this),
      ownMemory_(memory ? nullptr : std::make_unique<ChatImageMemory>()), memory_(memory ? memory : ownMemory_.get())
{
    setObjectName(QStringLiteral("chatImagePreviewDrag"));
    // Without a focus policy the arrow keys would not reach keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    back_ = chatPreviewButton(this, QStringLiteral("‹"), QStringLiteral("返回"), QStringLiteral("chatImagePreviewBack"));
    open_ = chatPreviewButton(this, QStringLiteral("↗"), QStringLiteral("打开"), QStringLiteral("chatImagePreviewOpen"));
    prev_ = chatPreviewButton(this, QStringLiteral("‹"), QStringLiteral("上一张"), QStringLiteral("chatImagePreviewPrev"));
    next_ = chatPreviewButton(this, QStringLiteral("›"), QStringLiteral("下一张"), QStringLiteral("chatImagePreviewNext"));
    retry_ = new QPushButton(QStringLiteral("图片加载失败，请重试"), this);
    retry_->setFlat(true);
    QPalette palette = retry_->palette();
    palette.setColor(QPalette::ButtonText, Qt::white);
    retry_->setPalette(palette);
    connect(back_, &QToolButton::clicked, this, &ChatImagePreviewPage::close);
    connect(open_, &QToolButton::clicked, this, &ChatImagePreviewPage::openCurrent);
    connect(prev_, &QToolButton::clicked, this, [this] { controller_.step(-1); });
    connect(next_, &QToolButton::clicked, this, [this] { controller_.step(1); });
    connect(retry_, &QPushButton::clicked, this, [this] { controller_.load(); });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Lets Esc work while one of the buttons has the focus.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &ChatImagePreviewPage::close);
    // Connected before load(), which can emit changed() before it returns.
    connect(&controller_, &ChatImagePreviewController::changed, this, &ChatImagePreviewPage::refresh);
    // "#0" is the ending pictureIdentity() gives a slide just stepped to, since step() sets the
    // retry count to zero. A neighbour warmed under this identity is therefore found in memory
    // once it becomes current.
    controller_.setWarmer([this](const QString &path) { decodeFile(path + QStringLiteral("#0"), path); });
    controller_.load();
    // The load may still be waiting and have emitted nothing, so the buttons and layout get their
    // first state here.
    refresh();
}

void ChatImagePreviewPage::close()
{
    if (PageStack *stack = PageStack::of(this))
        stack->maybePop();
}

void ChatImagePreviewPage::openCurrent()
{
    // Worked out again at the click, because the file may have gone since refresh() enabled the
    // button.
    const std::optional<QUrl> target = chatImagePreviewOpenTarget(controller_.slide().url, controller_.resolvedPath());
    if (!target)
        return;
    // Failures are not reported: the picture stays on screen.
    if (opener_)
        opener_(*target);
    else
        QDesktopServices::openUrl(*target);
}

void ChatImagePreviewPage::refresh()
{
    const QString id = controller_.slide().clientMsgId;
    open_->setEnabled(chatImagePreviewOpenTarget(controller_.slide().url, controller_.resolvedPath()).has_value());
    prev_->setVisible(controller_.hasPrevious());
    next_->setVisible(controller_.hasNext());
    retry_->setVisible(controller_.failed());
    retry_->setObjectName(QStringLiteral("chatImagePreviewRetry-") + id);
    const QString identity = controller_.pictureIdentity();
    // Drags and download progress also end up here through changed(), so only a new identity
    // clears the picture and starts a decode.
    if (identity != pictureId_) {
        // Set before decodeFile(), which compares against it to decide whether a kept picture is
        // the one to show.
        pictureId_ = identity;
        picture_ = QPixmap();
        broken_ = false;
        pan_ = {};
        if (const auto path = controller_.resolvedPath(); path && !path->isEmpty())
            decodeFile(identity, *path);
    }
    // Used as the layout routine: it doesn't read its event, so null is fine. The retry button is
    // centred again here after its visibility changes.
    resizeEvent(nullptr);
    update();
}

// Physical pixels: a 1440 by 900 screen at ratio 2 gives 2880 by 1800. With no screen at all, 1920
// by 1080 stands in.
QSize ChatImagePreviewPage::screenPixels() const
{
    const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown)
        return QSize(1920, 1080);
    return (QSizeF(shown->size()) * shown->devicePixelRatio()).toSize();
}

QString ChatImagePreviewPage::pictureKey(const QString &identity) const
{
    const QSize screen = screenPixels();
    // The size is in the key because the decode depends on it: "/p/a.jpg#0@preview2880x1800" is
    // not reused on a screen with other dimensions.
    return identity + QStringLiteral("@preview%1x%2").arg(screen.width()).arg(screen.height());
}

// Serves both the current picture and the neighbours being warmed. For a neighbour already kept,
// the find() only marks it as recently used.
void ChatImagePreviewPage::decodeFile(const QString &identity, const QString &path)
{
    const QString key = pictureKey(identity);
    if (std::optional<QPixmap> kept = memory_->find(key)) {
        if (identity == pictureId_)
            picture_ = *kept;
        return;
    }
    if (decoding_.contains(key))
        return; // the decode under way shows it when it ends
    // Recorded before decode() starts, so a step to a neighbour still being warmed doesn't decode
    // the same file twice.
    decoding_.insert(key);
    ChatImageDecodeRequest request;
    request.path = path;
    request.frame = screenPixels();
    request.whole = true;
    request.ratio = devicePixelRatioF();
    decode(identity, key, std::move(request));
}

// The strings and the request are taken by value, since the coroutine outlives the call and
// references to the caller's strings could dangle.
QCoro::Task<void> ChatImagePreviewPage::decode(QString identity, QString key, ChatImageDecodeRequest request)
{
    QPointer<ChatImagePreviewPage> self(this);
    // The worker holds only its own copies: the page may be closed before it ends.
    QFuture<ChatImageDecoded> future = QtConcurrent::run(&chatImageDecodePool(), &decodeChatImage, std::move(request));
    // The worker returns an image rather than a pixmap, because pixmaps belong to the GUI thread;
    // the conversion happens after the wait.
    const ChatImageDecoded decoded = co_await future;
    if (!self)
        co_return;
    // Removed on failure as well, so that a later request for the same key can decode again.
    decoding_.remove(key);
    QPixmap picture;
    if (!decoded.image.isNull()) {
        picture = QPixmap::fromImage(decoded.image);
        memory_->insert(key, picture);
    }
    // By now a finished neighbour, or a slide the user has left, is already in memory_; it just
    // must not replace the picture on show.
    if (identity != pictureId_)
        co_return;
    picture_ = picture;
    // A null result is never stored, so a neighbour that failed while warming is tried again once
    // it becomes current.
    broken_ = picture.isNull();
    update();
}

void ChatImagePreviewPage::resizeEvent(QResizeEvent *)
{
    // The controller's drag threshold is a share of this width: at 1200 pixels a drag steps after
    // 264.
    controller_.setWindowWidth(width());
    back_->move(8, 8);
    // 48 is the button's 40 pixels plus the same 8-pixel margin as on the left.
    open_->move(width() - 48, 8);
    prev_->move(12, (height() - prev_->height()) / 2);
    next_->move(width() - 12 - next_->width(), (height() - next_->height()) / 2);
    retry_->adjustSize();
    retry_->move((width() - retry_->width()) / 2, (height() - retry_->height()) / 2);
}

void ChatImagePreviewPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Takes the focus so the arrow keys work without a click first.
    setFocus();
}

QRectF ChatImagePreviewPage::pictureRect() const
{
    // The top 56 pixels are left to the buttons, which end at 48. paintEvent() and
    // mousePressEvent() use the same 56 for their centre, so all three must change together.
    const QRectF body(0, 56, width(), height() - 56);
    if (picture_.isNull())
        return {};
    // Fits the picture into the body, enlarging small ones too, and then applies the zoom: 2000 by
    // 1000 in a body of 1000 by 600 fits as 1000 by 500, and zoom 2 makes it 2000 by 1000 again.
    const QSizeF fitted = picture_.deviceIndependentSize().scaled(body.size(), Qt::KeepAspectRatio) * controller_.zoom();
    const QPointF centre = body.center() + QPointF(controller_.dragOffset(), 0) + pan_;
    return QRectF(centre - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
}

void ChatImagePreviewPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), Qt::black);
    const QPointF centre(width() / 2.0 + controller_.dragOffset(), 56 + (height() - 56) / 2.0);
    // After a failed load only the black ground and the retry button remain.
    if (!controller_.failed()) {
        if (!picture_.isNull()) {
            painter.drawPixmap(pictureRect(), picture_, QRectF(QPointF(0, 0), picture_.size()));
        } else if (broken_) {
            // The broken picture: a framed square with a crack, in translucent white.
            QPen pen(QColor(255, 255, 255, 140), 3);
            painter.setPen(pen);
            const QRectF box(centre - QPointF(32, 32), QSizeF(64, 64));
            painter.drawRoundedRect(box.adjusted(6, 10, -6, -10), 4, 4);
            painter.drawLine(box.center() + QPointF(-8, -22), box.center() + QPointF(4, 22));
        } else {
            // Loading, or no file yet: a 36-pixel spinner of stroke 3.
            const QRectF ring(centre - QPointF(18, 18), QSizeF(36, 36));
            const std::optional<double> progress = controller_.progress();
            painter.setPen(QPen(QColor(255, 255, 255, 70), 3));
            // The faint full ring is the track behind a known progress; without one only the arc
            // below is drawn.
            if (progress && *progress > 0)
                painter.drawEllipse(ring);
            painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
            const double sweep = progress && *progress > 0 ? std::clamp(*progress, 0.0, 1.0) * 360 : 270;
            // Angles are in sixteenths of a degree. The arc starts at twelve o'clock and a
            // negative span runs clockwise: progress 0.25 sweeps 90 degrees, a span of -1440.
            painter.drawArc(ring, 90 * 16, -int(sweep * 16));
        }
    }
    if (controller_.hasGallery()) {
        QFont font = painter.font();
        font.setPixelSize(13);
        painter.setFont(font);
        painter.setPen(QColor(255, 255, 255, 178));
        const QRectF line(0, height() - 20 - 18, width(), 18);
        painter.drawText(line, Qt::AlignHCenter | Qt::AlignBottom, controller_.indexLabel());
    }
}

void ChatImagePreviewPage::keyPressEvent(QKeyEvent *event)
{
    if (controller_.onKey(event->key())) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChatImagePreviewPage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The same 64-pixel square in which paintEvent() draws the broken picture at rest. A press
    // there retries and starts no drag, so the release that follows is ignored.
    if (broken_ && QRectF(QPointF(width() / 2.0 - 32, 56 + (height() - 56) / 2.0 - 32), QSizeF(64, 64))
                       .contains(event->position())) {
        controller_.retryPicture();
        return;
    }
    dragging_ = true;
    lastPos_ = event->position();
    lastTime_ = qint64(event->timestamp());
    velocity_ = 0;
    controller_.dragStart();
}

void ChatImagePreviewPage::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging_)
        return;
    const QPointF delta = event->position() - lastPos_;
    const qint64 now = qint64(event->timestamp());
    // Pixels per second, positive to the right: 12 pixels in 8 ms give 1500. Two events with the
    // same timestamp keep the last speed instead of dividing by zero.
    if (now > lastTime_)
        velocity_ = delta.x() * 1000.0 / double(now - lastTime_);
    lastPos_ = event->position();
    lastTime_ = now;
    // Must match the limit in the controller's dragUpdate() and dragEnd(), so that a drag either
    // pans or steps, never both.
    if (controller_.zoom() > 1.01) {
        pan_ += delta;
        update();
        return;
    }
    controller_.dragUpdate(delta.x());
}

void ChatImagePreviewPage::mouseReleaseEvent(QMouseEvent *event)
{
    if (!dragging_ || event->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    // Also called after a pan; the controller then refuses to step because of the zoom.
    controller_.dragEnd(velocity_);
}

void ChatImagePreviewPage::wheelEvent(QWheelEvent *event)
{
    const double step = event->angleDelta().y() > 0 ? 1.15 : 1 / 1.15;
    // Twelve notches up from 1.0 would give about 5.35 and are held at 5.0.
    controller_.setZoom(std::clamp(controller_.zoom() * step, 1.0, 5.0));
    // At fitting size a leftover pan would keep the picture off centre. The margin over 1.0
    // absorbs rounding from repeated steps up and down.
    if (controller_.zoom() <= 1.01)
        pan_ = {};
    // setZoom() emits no signal, so the repaint is asked for here.
    update();
    event->accept();
}

} // namespace orvane

#include "moc_chat_image_preview_page.cpp"
