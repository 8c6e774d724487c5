/*
 * Holds the child chat's state and changes it through update, which signals listeners after each
 * change. start binds the window and then loads one snapshot; typed text, phrases and pictures all
 * go out through deliver, which owns the sending flag, the error and the appended line. The
 * asynchronous steps may outlast the controller, so each checks that it still exists after a wait
 * before touching state again.
 */
#include "desktop/child/dsk_child_controller.h"

#include "desktop/child/dsk_child_link.h"

#include <QPointer>

namespace orvane {

DskChildController::DskChildController(Deps deps, QObject *parent) : QObject(parent), deps_(std::move(deps))
{
    state_.offline = deps_.offline;
}

QString DskChildController::title() const
{
    const QString title = deps_.launch.title.trimmed();
    return title.isEmpty() ? QStringLiteral("新聊天") : title;
}

bool DskChildController::canSend() const
{
    return !state_.offline && !state_.sending && !state_.input.trimmed().isEmpty();
}

void DskChildController::update(const std::function<void(DskChildState &)> &change)
{
    change(state_);
    Q_EMIT changed();
}

void DskChildController::setInput(const QString &text)
{
    // An unchanged text sends no signal, so a view that writes its text back on `changed` does not
    // loop.
    if (text != state_.input)
        update([&text](DskChildState &state) { state.input = text; });
}

QCoro::Task<void> DskChildController::start()
{
    if (state_.offline) {
        update([](DskChildState &state) { state.error = QStringLiteral("这一窗联系不上主窗"); });
        co_return;
    }
    QPointer<DskChildController> self(this);
    update([](DskChildState &state) { state.loading = true; });
    bool bound = false;
    try {
        // With no bind function set the window counts as bound and goes straight on to the
        // snapshot.
        if (deps_.bind)
            co_await deps_.bind();
        bound = true;
    } catch (...) {
    }
    if (!self)
        co_return;
    if (!bound) {
        update([](DskChildState &state) {
            state.loading = false;
            state.error = QStringLiteral("这一窗没有打开");
        });
        co_return;
    }
    // `loading` is still true here; load clears it whether or not the snapshot arrives.
    co_await load();
}

QCoro::Task<void> DskChildController::load()
{
    QPointer<DskChildController> self(this);
    // The local copy keeps the link alive during the wait even if the controller, and deps_ with
    // it, is destroyed.
    const std::shared_ptr<DskChildLink> link = deps_.link;
    // Unset means that no snapshot came, which is shown as an error. An empty list is a valid
    // snapshot of a chat without messages and clears the error.
    std::optional<QList<DskChildLine>> lines;
    QString error = QStringLiteral("消息没有取到");
    try {
        if (link)
            lines = co_await link->snapshot();
    } catch (const DskChildFailure &failure) {
        // A DskChildFailure brings its own text to show; any other exception leaves the general
        // message set above.
        error = failure.message();
    } catch (...) {
    }
    if (!self)
        co_return;
    update([&](DskChildState &state) {
        state.loading = false;
        if (lines) {
            state.lines = *lines;
            state.error.reset();
        } else {
            state.error = error;
        }
    });
}

QCoro::Task<void> DskChildController::send()
{
    if (!canSend() || !deps_.link)
        co_return;
    const std::shared_ptr<DskChildLink> link = deps_.link;
    // Copied now because the input may change before the answer. If "hi" is sent and the input has
    // become "hi there" by then, deliver removes the first two characters and leaves " there".
    const QString text = state_.input;
    co_await deliver([link, text] { return link->send(text); }, text);
}

QCoro::Task<bool> DskChildController::sendPhraseText(QString text)
{
    // One send runs at a time, whichever kind it is. The input is not looked at, so a phrase can
    // go while the field is empty.
    if (!canUsePhrases() || state_.sending)
        co_return false;
    const std::shared_ptr<DskChildLink> link = deps_.link;
    // Passing no typed text tells deliver to leave the input alone.
    co_return co_await deliver([link, text] { return link->send(text); }, std::nullopt);
}

QCoro::Task<bool> DskChildController::sendPicture(QByteArray bytes, QString name)
{
    if (!canUsePhrases() || state_.sending)
        co_return false;
    const std::shared_ptr<DskChildLink> link = deps_.link;
    co_return co_await deliver([link, bytes, name] { return link->sendPicture(bytes, name); }, std::nullopt);
}

QCoro::Task<bool> DskChildController::deliver(std::function<QCoro::Task<DskChildLine>()> sending,
                                              std::optional<QString> typed)
{
    QPointer<DskChildController> self(this);
    // The flag goes up before the first wait, so another send started meanwhile is refused by its
    // own check.
    update([](DskChildState &state) {
        state.sending = true;
        state.error.reset();
    });
    std::optional<DskChildLine> sent;
    QString error = QStringLiteral("没有发出去");
    try {
        sent = co_await sending();
    } catch (const DskChildFailure &failure) {
        error = failure.message();
    } catch (...) {
    }
    // The message may have gone out even so; false here only means that nobody is left to record
    // it.
    if (!self)
        co_return false;
    update([&](DskChildState &state) {
        state.sending = false;
        if (sent) {
            state.lines.append(*sent);
            // What was typed while the send ran stays; an input changed otherwise stays whole.
            if (typed && state.input.startsWith(*typed))
                state.input.remove(0, typed->size());
        } else {
            state.error = error; // the input keeps its text
        }
    });
    co_return sent.has_value();
}

void DskChildController::showError(const QString &text)
{
    update([&text](DskChildState &state) { state.error = text; });
}

void DskChildController::togglePin()
{
    const bool pinned = !state_.pinned;
    update([pinned](DskChildState &state) { state.pinned = pinned; });
    // The new state is shown first and taken back if the window refuses, so listeners then get two
    // signals. Without a stayOnTop action the flag simply stays flipped.
    if (deps_.actions.stayOnTop && !deps_.actions.stayOnTop(pinned))
        update([pinned](DskChildState &state) { state.pinned = !pinned; });
}

} // namespace orvane

#include "moc_dsk_child_controller.cpp"
