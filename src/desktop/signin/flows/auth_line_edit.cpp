/*
 * Draws a one-line input that paints its own caret. A proxy style sets the width of Qt's caret to
 * zero, and paintEvent() fills a bar over the finished line while a basic timer flips its
 * visibility. Focus drives the rest: gaining it starts the blink and puts an event filter on the
 * application to notice presses outside the field, and losing it undoes both.
 */
#include "desktop/signin/flows/auth_line_edit.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleHints>
#include <QWindow>

namespace orvane {
namespace {

// Qt draws the caret in the text colour; the field hides Qt's own caret and paints its own.
class AuthLineStyle final : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_TextCursorWidth)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return 0x2022;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

AuthLineEdit::AuthLineEdit(QColor caret, QWidget *parent) : QLineEdit(parent), caret_(std::move(caret))
{
    auto *style = new AuthLineStyle;
    // QWidget::setStyle() takes no ownership, so being a child is what frees the style with the
    // field.
    style->setParent(this);
    setStyle(style);
    setFrame(false);
    setTextMargins(0, 0, 0, 0);
    setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    connect(this, &QLineEdit::textChanged, this, [this] { restartBlink(); });
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] { restartBlink(); });
}

AuthLineEdit::~AuthLineEdit()
{
    if (watchingPresses_)
        qApp->removeEventFilter(this);
}

void AuthLineEdit::restartBlink()
{
    if (!hasFocus())
        return;
    // Shown at once, so the caret stays solid while the user types or moves it. A flash time of
    // 1000 ms flips it every 500 ms; at zero or less no timer is started here.
    caretShown_ = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash > 0)
        blink_.start(flash / 2, this);
    update();
}

void AuthLineEdit::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    if (!hasFocus() || !caretShown_ || hasSelectedText() || isReadOnly())
        return;
    const QRect around = cursorRect();
    const int height = fontMetrics().height();
    // Centred on Qt's cursor rectangle: a centre x of 10 gives a left edge of 10 - 1 + 1 = 10, so
    // pixels 10 and 11 are filled. The height is the font's, not the rectangle's.
    const QRect caret(around.center().x() - kCaretWidth / 2 + 1, around.center().y() - height / 2, kCaretWidth, height);
    QPainter painter(this);
    painter.fillRect(caret, caret_);
}

void AuthLineEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (!watchingPresses_) {
        qApp->installEventFilter(this);
        watchingPresses_ = true;
    }
    restartBlink();
}

void AuthLineEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (watchingPresses_) {
        qApp->removeEventFilter(this);
        watchingPresses_ = false;
    }
    blink_.stop();
    caretShown_ = false;
    update();
}

void AuthLineEdit::timerEvent(QTimerEvent *event)
{
    // Timers other than the blink belong to the base class and must still reach it.
    if (event->timerId() != blink_.timerId()) {
        QLineEdit::timerEvent(event);
        return;
    }
    caretShown_ = !caretShown_;
    update();
}

bool AuthLineEdit::eventFilter(QObject *watched, QEvent *event)
{
    // A press reaches the window's native window before any widget: seen there, it counts once.
    if (event->type() == QEvent::MouseButtonPress && onTapOutside_ && window()->windowHandle()
        && watched == window()->windowHandle()) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (!rect().contains(mapFromGlobal(press->globalPosition().toPoint())))
            onTapOutside_();
    }
    // The press is not consumed, so it still goes on to the widget under it.
    return QLineEdit::eventFilter(watched, event);
}

} // namespace orvane
