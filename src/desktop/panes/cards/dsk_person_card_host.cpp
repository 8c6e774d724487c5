/*
 * Shows a card page as a modal dialog laid over a window, and opens the small sheets used for
 * editing one line or showing a notice. The dialog is a child widget covering its window; it
 * follows the window's size through an event filter and reports its end through a single closed()
 * signal, which the opening coroutine awaits. Each sheet is described by a builder closure, and a
 * small coroutine turns the value the sheet was popped with into the caller's result.
 */
#include "desktop/panes/cards/dsk_person_card_host.h"

#include "ui/kit/ovix_button.h"
#include "ui/theme/ovix_theme.h"
#include "ui/kit/ovix_toast.h"
#include "ui/kit/twin_shower.h"
#include "core/async/signal_once.h"
#include "core/transport/errors.h"
#include "desktop/panes/cards/dsk_person_card_parts.h"
#include "desktop/shell/win_desktop_page_frame.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {

// The filter on the window has to be in place for later resizes to reach place(); the first
// placing is done by hand. The page takes the focus last, once the overlay is shown, so that Esc
// starts from inside the dialog and travels up to it.
DskCardOverlay::DskCardOverlay(QWidget *window, QWidget *page, const QString &key) : QWidget(window), page_(page)
{
    setObjectName(key + QStringLiteral("-veil"));
    setFocusPolicy(Qt::StrongFocus);
    box_ = new QWidget(this);
    box_->setObjectName(key);
    auto *column = new QVBoxLayout(box_);
    column->setContentsMargins(32, 24, 32, 24);
    column->addWidget(new WinDesktopPageFrame(page, dskCardTheme().colours(), true));
    window->installEventFilter(this);
    place();
    show();
    raise();
    page->setFocus(Qt::OtherFocusReason);
}

// Covers an overlay that is destroyed along with its window without close() having run: closed()
// still goes out, so a waiting caller learns of the end. After close() the flag is already set and
// nothing is emitted twice.
DskCardOverlay::~DskCardOverlay()
{
    if (!closed_) {
        closed_ = true;
        Q_EMIT closed();
    }
}

// Centres the box. A window of 1000 x 800 gives 560 x 752 at (220, 24). At a height of 120 or less
// the box takes the full height instead of losing 48, and a window narrower than 560 gives its own
// width.
QRect DskCardOverlay::boxIn(const QSize &window)
{
    const int height = window.height() <= 120 ? window.height() : window.height() - 48;
    const int width = std::min(kWidth, window.width());
    return QRect((window.width() - width) / 2, (window.height() - height) / 2, width, height);
}

void DskCardOverlay::place()
{
    if (!parentWidget())
        return;
    setGeometry(parentWidget()->rect());
    const QRect box = boxIn(size());
    box_->setGeometry(box);
    // DskCardPage has no Q_OBJECT, so qobject_cast is not available for it. The 48 taken off are
    // the column's top and bottom margins of 24 each: a box 752 high leaves 704 for the page.
    if (auto *card = dynamic_cast<DskCardPage *>(page_))
        card->setFillHeight(std::max(0, box.height() - 48));
}

void DskCardOverlay::close()
{
    if (closed_)
        return;
    // Set before the signal, so that a listener calling close() again returns at once and the
    // destructor stays silent. Deletion is deferred because close() is also called from the
    // overlay's own key and mouse handlers.
    closed_ = true;
    hide();
    Q_EMIT closed();
    deleteLater();
}

bool DskCardOverlay::event(QEvent *event)
{
    // Esc is the dialog's before it is the window's.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Accepting the override makes Qt deliver Esc as an ordinary key press, which
        // keyPressEvent() then turns into close(), instead of firing a shortcut bound to it.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool DskCardOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: the base result is returned, so the window still handles its own
    // resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void DskCardOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DskCardOverlay::mousePressEvent(QMouseEvent *event)
{
    // The box's padding counts as veil. With the box at (220, 24) and 560 x 752, the area that
    // keeps the dialog open starts at (252, 48) and measures 496 x 704. The margins must match
    // those given to the column in the constructor.
    if (!box_->geometry().marginsRemoved(QMargins(32, 24, 32, 24)).contains(event->position().toPoint()))
        close();
}

void DskCardOverlay::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 0x66));
}

QCoro::Task<void> showDskCardOverlay(QWidget *anchor, QWidget *page, QString key)
{
    QWidget *window = anchor ? anchor->window() : nullptr;
    if (!window) {
        // The page is handed over to this function, so with no window to show it on it has to be
        // deleted here.
        delete page;
        co_return;
    }
    QPointer<DskCardOverlay> overlay = new DskCardOverlay(window, page, key);
    try {
        auto closed = signalOnce(overlay.data(), &DskCardOverlay::closed, overlay.data());
        co_await closed;
    } catch (const AbandonedError &) {
        // Gone with its window: closed all the same.
    }
}

void dskDismissCard(QWidget *inside, const std::function<void()> &onClose)
{
    if (onClose) {
        onClose();
        return;
    }
    // The walk starts at `inside` itself and stops at the nearest overlay. With neither a callback
    // nor an overlay above, nothing happens.
    for (QWidget *at = inside; at; at = at->parentWidget()) {
        if (auto *overlay = qobject_cast<DskCardOverlay *>(at)) {
            overlay->close();
            return;
        }
    }
}

namespace {

OvixButton *dskCardSheetButton(const QString &text, const QString &key, std::function<void()> action,
                               std::optional<QColor> colour = {})
{
    OvixButtonLook look{OvixButtonVariant::text};
    look.foreground = colour;
    auto *button = new OvixButton(dskCardTheme(), text, look);
    if (!key.isEmpty())
        button->setKey(key);
    button->setAccessibleName(text);
    button->setAction(std::move(action));
    return button;
}

TwinShowerSpec dskCardLineSpec(const QString &title, const QString &text, TwinShowerRoute &route)
{
    TwinShowerSpec spec;
    spec.title = title;
    auto *field = new QLineEdit(text);
    field->setObjectName(QStringLiteral("dsk-card-line"));
    field->setPlaceholderText(title);
    field->setAccessibleName(title);
    QPalette grey = field->palette();
    grey.setColor(QPalette::Base, QColor::fromRgba(0xFFF2F2F2));
    field->setPalette(grey);
    field->setFrame(false);
    field->setMinimumHeight(36);
    field->setFocus(Qt::OtherFocusReason);
    spec.content = field;
    // The buttons' closures may run after the route or the field has been destroyed, so both are
    // held through QPointer and checked before use.
    QPointer<TwinShowerRoute> sheet(&route);
    QPointer<QLineEdit> held(field);
    spec.actions = {dskCardSheetButton(QStringLiteral("取消"), QString(),
                                       [sheet] {
                                           if (sheet)
                                               sheet->pop();
                                       }),
                    dskCardSheetButton(QStringLiteral("确定"), QStringLiteral("dsk-card-line-ok"), [sheet, held] {
                        // The text is wrapped in a QVariant even when it is empty, and such a
                        // variant is still valid. That is how dskCardLineClosed() tells a cleared
                        // line, returned as "", from a cancelled one, returned as none.
                        if (sheet && held)
                            sheet->pop(QVariant(held->text()));
                    })};
    return spec;
}

// Takes the task by value, so that it lives in this coroutine's frame for as long as it is
// awaited.
QCoro::Task<std::optional<QString>> dskCardLineClosed(QCoro::Task<QVariant> shown)
{
    const QVariant result = co_await std::move(shown);
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toString();
}

QCoro::Task<void> dskCardNoticeClosed(QCoro::Task<QVariant> shown)
{
    co_await std::move(shown);
}

} // namespace

QCoro::Task<std::optional<QString>> showDskCardLine(QWidget *anchor, QString title, QString text)
{
    // Not a coroutine itself: the builder's closure stays out of any coroutine frame.
    TwinShower::Builder builder = [title, text](TwinShowerRoute &route) { return dskCardLineSpec(title, text, route); };
    return dskCardLineClosed(TwinShower::show(anchor, dskCardTheme(), std::move(builder)));
}

QCoro::Task<void> showDskCardNotice(QWidget *anchor, QString title, QString text, QString key,
                                    std::optional<QString> danger)
{
    // Title, text, key and danger are captured by copy, so the builder does not depend on this
    // call's parameters. Both forms only pop the sheet, and the result is dropped, so the caller
    // cannot tell which button closed it. A key "x" names the danger button "x-confirm" and the
    // single button "x-close".
    TwinShower::Builder builder = [title, text, key, danger](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        spec.title = title;
        auto *body = dskCardLabel(text, key, 14, kDskCardInk);
        body->setWordWrap(true);
        spec.content = body;
        QPointer<TwinShowerRoute> sheet(&route);
        const auto close = [sheet] {
            if (sheet)
                sheet->pop();
        };
        if (danger) {
            spec.actions = {dskCardSheetButton(QStringLiteral("取消"), QString(), close),
                            dskCardSheetButton(*danger, key + QStringLiteral("-confirm"), close,
                                               dskCardTheme().colours().danger)};
        } else {
            spec.actions = {dskCardSheetButton(QStringLiteral("关闭"), key + QStringLiteral("-close"), close)};
        }
        return spec;
    };
    return dskCardNoticeClosed(TwinShower::show(anchor, dskCardTheme(), std::move(builder)));
}

void dskCardSnack(QWidget *from, const QString &text)
{
    showOvixToast(from, text, dskCardTheme());
}

} // namespace orvane

#include "moc_dsk_person_card_host.cpp"
