#pragma once

#include "legacy/win_thread_view.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace orvane {

enum class WinNav { chats, contacts, me };

// What the legacy shell keeps while it lives: the pane, the search text, and in review mode the
// selected sample thread, the samples sent and the switch. No live data is kept here.
class WinShellState
{
public:
    // "contacts" and "me" open those panes; anything else (or none) the conversations.
    explicit WinShellState(const std::optional<QString> &initialPane = std::nullopt);

    WinNav pane() const { return pane_; }
    // Makes the pane current; true when it changed (only then is a page change reported).
    bool setPane(WinNav pane);

    const QString &search() const { return search_; }
    void setSearch(const QString &text) { search_ = text; }

    // Review mode.
    const QString &selectedId() const { return selectedId_; }
    QList<WinMockThread> visibleSamples() const;
    // The visible thread whose id is the selected one, else the first visible, else none.
    std::optional<WinMockThread> selectedSample() const;
    void select(const QString &id) { selectedId_ = id; }
    // The thread's own messages followed by those sent to it here.
    QList<WinMockMessage> messagesOf(const WinMockThread &thread) const;
    // Appends the trimmed text as the user's to the selected thread; false (nothing changes)
    // when there is no thread or the text is blank.
    bool send(const QString &text);
    bool switchOn() const { return switchOn_; }
    void flipSwitch() { switchOn_ = !switchOn_; }

private:
    WinNav pane_ = WinNav::chats;
    QString search_;
    QString selectedId_;
    QHash<QString, QList<WinMockMessage>> sent_;
    bool switchOn_ = false;
};

} // namespace orvane
