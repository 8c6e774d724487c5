#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// One message of a design-review sample thread. Empty text with a label and no file is a time
// divider.
struct WinMockMessage
{
    QString text;
    bool mine = false;
    std::optional<QString> label;
    std::optional<QString> fileName;

    bool isDivider() const { return text.isEmpty() && label && !fileName; }
    bool operator==(const WinMockMessage &) const = default;
};

// One design-review sample thread.
struct WinMockThread
{
    QString id;
    QString title;
    QString preview;
    QString timeText;
    int unread = 0;
    bool pinned = false;
    bool muted = false;
    bool team = false;
    QList<WinMockMessage> messages;
};

// One row of the legacy shell's conversation list.
struct WinThreadView
{
    QString key;
    QString title;
    QString preview;
    QString timeText;
    int unread = 0;
    bool pinned = false;
    bool muted = false;
    bool team = false;
    std::optional<QString> avatarUrl;
    // A hidden conversation: listed only when a search finds it.
    bool hidden = false;

    static WinThreadView fromMock(const WinMockThread &thread);
    bool operator==(const WinThreadView &) const = default;
};

// The seven sample threads of review mode, in list order. They are compiled into every build but
// shown only where the start allowed review mode (development builds).
const QList<WinMockThread> &winMockThreads();
// The seven sample contacts: name and whether it is a team.
struct WinMockContact
{
    QString name;
    bool team = false;
};
QList<WinMockContact> winMockContacts();

// The search text trimmed; empty keeps everything, otherwise the title or preview must contain it
// (case-sensitive).
bool winThreadMatches(const QString &title, const QString &preview, const QString &search);
QList<WinThreadView> winFilterViews(const QList<WinThreadView> &views, const QString &search);

// What the unread badge shows: none for 0, a dot when muted, else the count up to 99 and "99+".
enum class WinUnreadMark { none, dot, count };
WinUnreadMark winUnreadMark(int unread, bool muted);
QString winUnreadText(int unread);

// A stable colour seed for a name (the shell seeds avatars with the title's hash).
qint64 winNameSeed(const QString &name);

} // namespace orvane
