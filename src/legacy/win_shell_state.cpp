/*
 * Works out what review mode shows from the search text, the selected id and the messages sent.
 * The search filters the samples, the selection is resolved within that filtered list, and sending
 * goes to whichever thread this yields. Nothing derived is cached, so a new search takes effect on
 * the next call.
 */
#include "legacy/win_shell_state.h"

namespace orvane {

WinShellState::WinShellState(const std::optional<QString> &initialPane)
    : selectedId_(winMockThreads().first().id)
{
    if (initialPane == QLatin1String("contacts"))
        pane_ = WinNav::contacts;
    else if (initialPane == QLatin1String("me"))
        pane_ = WinNav::me;
}

bool WinShellState::setPane(WinNav pane)
{
    if (pane == pane_)
        return false;
    pane_ = pane;
    return true;
}

QList<WinMockThread> WinShellState::visibleSamples() const
{
    QList<WinMockThread> visible;
    for (const WinMockThread &thread : winMockThreads())
        if (winThreadMatches(thread.title, thread.preview, search_))
            visible.append(thread);
    return visible;
}

std::optional<WinMockThread> WinShellState::selectedSample() const
{
    const QList<WinMockThread> visible = visibleSamples();
    for (const WinMockThread &thread : visible)
        if (thread.id == selectedId_)
            return thread;
    // The fallback below leaves selectedId_ alone, so the earlier choice returns once the search
    // shows it again.
    if (visible.isEmpty())
        return std::nullopt;
    return visible.first();
}

QList<WinMockMessage> WinShellState::messagesOf(const WinMockThread &thread) const
{
    // value() gives an empty list for a thread nothing was sent to, without adding an entry.
    return thread.messages + sent_.value(thread.id);
}

bool WinShellState::send(const QString &text)
{
    const std::optional<WinMockThread> thread = selectedSample();
    const QString body = text.trimmed();
    if (!thread || body.isEmpty())
        return false;
    sent_[thread->id].append(WinMockMessage{body, true, std::nullopt, std::nullopt});
    return true;
}

} // namespace orvane
