/*
 * Keeps one team's span list in step with the server by sending the whole list on each change.
 * toggle, append, replace and remove work out a new list and hand it to save, the one place that
 * writes windows_ after construction. busy_ covers the time of the request, so a change asked for
 * meanwhile is dropped, not queued.
 */
#include "teams/admin/speak/speak_windows_state.h"

#include "core/api/core_client.h"
#include "core/transport/core_failures.h"
#include "core/transport/errors.h"

#include <QPointer>

namespace orvane {

SpeakWindowsState::SpeakWindowsState(SpeakWindowsInputs inputs, QObject *parent)
    : QObject(parent), inputs_(std::move(inputs)), windows_(inputs_.windows)
{
}

std::optional<QString> SpeakWindowsState::addRefusal() const
{
    if (windows_.size() >= kMaxSpans)
        return kTooManyText;
    return std::nullopt;
}

QCoro::Task<void> SpeakWindowsState::toggle(bool on)
{
    if (on) {
        // Turning on while spans exist sends nothing, so the preset cannot overwrite the user's
        // own spans.
        if (windows_.isEmpty())
            co_await save({kPreset});
        co_return;
    }
    co_await save({});
}

QCoro::Task<void> SpeakWindowsState::append(SpeakSpan span)
{
    if (addRefusal())
        co_return;
    QList<SpeakSpan> next = windows_;
    next.append(span);
    co_await save(std::move(next));
}

QCoro::Task<void> SpeakWindowsState::replace(int index, SpeakSpan span)
{
    if (index < 0 || index >= windows_.size())
        co_return;
    // The edit is made on a copy, so a failed save leaves windows_ untouched.
    QList<SpeakSpan> next = windows_;
    next[index] = span;
    co_await save(std::move(next));
}

QCoro::Task<void> SpeakWindowsState::remove(int index)
{
    if (index < 0 || index >= windows_.size())
        co_return;
    QList<SpeakSpan> next = windows_;
    next.removeAt(index);
    co_await save(std::move(next));
}

QCoro::Task<void> SpeakWindowsState::save(QList<SpeakSpan> windows)
{
    if (busy_)
        co_return;
    busy_ = true;
    Q_EMIT changed();
    // This object may be destroyed during the await, so afterwards its members are reached only
    // through self. The local client pointer keeps the connection alive meanwhile.
    QPointer<SpeakWindowsState> self(this);
    const std::shared_ptr<CoreClient> client = inputs_.screens.client;
    std::exception_ptr failure;
    try {
        if (!client)
            throw StateError(QStringLiteral("缺少服务端连接"));
        // The answer is the whole team; the page shows what it sent.
        co_await client->updateSpeakWindow(inputs_.screens.session.token, inputs_.teamId, windows);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    self->busy_ = false;
    if (!failure)
        self->windows_ = std::move(windows);
    Q_EMIT self->changed();
    if (failure)
        Q_EMIT self->snack(presentError(failure));
}

} // namespace orvane

#include "moc_speak_windows_state.cpp"
