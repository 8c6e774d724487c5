/*
 * Applies mute-all modes and speaking windows: a coroutine checks the busy flag, awaits the
 * shell's action, then stores the result as a local override or the failure as an error text.
 * Reads go through the effective getters, which prefer that override to the team snapshot, so a
 * change shows before a reload brings it. The window edits build a full new list and hand it to
 * commitWindows, which sends it whole. Anything may change during a wait, so members are touched
 * again only after the QPointer check.
 */
#include "desktop/panes/teams/dsk_team_panel_state.h"

#include <QPointer>

namespace orvane {

int DskTeamPanelState::effectiveMode() const
{
    // A local choice wins over the snapshot, and no team counts as 0. Modes other than 1 and 3
    // collapse to 0: a stored 2 reads as 0.
    const int mode = localMode_.value_or(team() ? team()->chatBannedMode : 0);
    return mode == 1 || mode == 3 ? mode : 0;
}

QList<SpeakSpan> DskTeamPanelState::effectiveWindows() const
{
    // An engaged but empty override still wins: it means the windows were switched off, not that
    // nothing is known.
    if (localWindows_)
        return *localWindows_;
    return team() ? team()->speakWindows : QList<SpeakSpan>{};
}

void DskTeamPanelState::toggleMuteList()
{
    if (muteBusy_)
        return;
    muteListOpen_ = !muteListOpen_;
    Q_EMIT changed();
}

QCoro::Task<void> DskTeamPanelState::chooseMode(int mode)
{
    if (muteBusy_ || !showsMuteAll())
        co_return;
    // Picking the mode already in force just closes the list, with no request sent.
    if (mode == effectiveMode()) {
        muteListOpen_ = false;
        Q_EMIT changed();
        co_return;
    }
    // The copy lives in the coroutine frame, since setInputs may replace the stored actions while
    // this one is still running.
    auto apply = inputs_.actions.onChatBannedMode;
    if (!apply)
        co_return;
    muteBusy_ = true;
    muteError_.reset();
    muteListOpen_ = false;
    Q_EMIT changed();
    QPointer<DskTeamPanelState> self(this);
    std::exception_ptr failure;
    try {
        co_await apply(mode);
    } catch (...) {
        // The failure is kept for later so that success and failure both pass the check for a
        // deleted panel first.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    muteBusy_ = false;
    if (failure)
        muteError_ = dskTeamPanelFailure(failure, QStringLiteral("全员禁言没有改成"));
    else
        localMode_ = mode;
    Q_EMIT changed();
}

QCoro::Task<void> DskTeamPanelState::commitWindows(QList<SpeakSpan> windows)
{
    auto commit = inputs_.actions.onSpeakWindows;
    if (speakBusy_ || !commit)
        co_return;
    speakBusy_ = true;
    speakError_.reset();
    Q_EMIT changed();
    QPointer<DskTeamPanelState> self(this);
    std::optional<QList<SpeakSpan>> saved;
    std::exception_ptr failure;
    try {
        saved = co_await commit(std::move(windows));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    speakBusy_ = false;
    if (failure)
        speakError_ = dskTeamPanelFailure(failure, QStringLiteral("发言时段没有改成"));
    else
        localWindows_ = saved; // what the server keeps, which may differ from what was sent
    Q_EMIT changed();
}

QCoro::Task<void> DskTeamPanelState::setSpeakSwitch(bool on)
{
    if (speakBusy_ || !showsSpeakWindows())
        co_return;
    // Switching on with windows present would replace them with the preset, so it does nothing.
    // Switching off commits an empty list.
    if (on && !effectiveWindows().isEmpty())
        co_return;
    QList<SpeakSpan> windows;
    if (on)
        windows.append(kPresetWindow);
    co_await commitWindows(std::move(windows));
}

QCoro::Task<void> DskTeamPanelState::addWindow()
{
    if (speakBusy_ || !showsSpeakWindows())
        co_return;
    if (effectiveWindows().size() >= kMaxSpeakWindows) {
        speakError_ = QStringLiteral("最多 8 段");
        Q_EMIT changed();
        co_return;
    }
    auto ask = ask_.editSpan;
    if (!ask)
        co_return;
    QPointer<DskTeamPanelState> self(this);
    const std::optional<SpeakSpan> span = co_await ask(kPresetWindow);
    if (!self || !span)
        co_return;
    // The list is read again because new inputs may have arrived while the question was open.
    QList<SpeakSpan> windows = effectiveWindows();
    windows.append(*span);
    co_await commitWindows(std::move(windows));
}

QCoro::Task<void> DskTeamPanelState::editWindow(int index)
{
    if (speakBusy_ || index < 0 || index >= effectiveWindows().size())
        co_return;
    auto ask = ask_.editSpan;
    if (!ask)
        co_return;
    QPointer<DskTeamPanelState> self(this);
    const std::optional<SpeakSpan> span = co_await ask(effectiveWindows().at(index));
    if (!self || !span)
        co_return;
    QList<SpeakSpan> windows = effectiveWindows();
    // The list may have shrunk during the question: index 2 of three windows is out of range once
    // two remain.
    if (index >= windows.size())
        co_return;
    windows[index] = *span;
    co_await commitWindows(std::move(windows));
}

QCoro::Task<void> DskTeamPanelState::removeWindow(int index)
{
    QList<SpeakSpan> windows = effectiveWindows();
    if (speakBusy_ || index < 0 || index >= windows.size())
        co_return;
    windows.removeAt(index);
    co_await commitWindows(std::move(windows));
}

} // namespace orvane
