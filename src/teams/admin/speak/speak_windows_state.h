#pragma once

#include "core/records/speak_span.h"
#include "friends/friend_screens.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

// What the speaking windows page is opened with: the windows are the team's effective ones as
// the console last read them.
struct SpeakWindowsInputs
{
    FriendScreens screens; // client, session, theme
    QString teamId;
    QList<SpeakSpan> windows;
};

// The daily speaking windows of one team, in minutes of the Beijing day exactly as the user
// picks them (never moved into the machine's zone). Every change is saved at once, one save at
// a time; what shows after a save is the list that was sent, after a failure the list before.
// Results that arrive after it is gone are dropped.
class SpeakWindowsState final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxSpans = 8;
    static constexpr SpeakSpan kPreset{540, 1080}; // 09:00–18:00
    static inline const QString kTooManyText = QStringLiteral("最多 8 段");

    explicit SpeakWindowsState(SpeakWindowsInputs inputs, QObject *parent = nullptr);

    const QList<SpeakSpan> &windows() const { return windows_; }
    bool busy() const { return busy_; }
    // The restriction is on exactly while there is a window.
    bool limited() const { return !windows_.isEmpty(); }
    bool canAdd() const { return limited() && !busy_; }
    // Why no span may be added now ("最多 8 段"), or none.
    std::optional<QString> addRefusal() const;

    // On: the preset span alone when there is none; off: no spans.
    QCoro::Task<void> toggle(bool on);
    QCoro::Task<void> append(SpeakSpan span);
    QCoro::Task<void> replace(int index, SpeakSpan span);
    QCoro::Task<void> remove(int index);
    // Sends the whole list; ignored while another save runs.
    QCoro::Task<void> save(QList<SpeakSpan> windows);

Q_SIGNALS:
    void changed();
    void snack(const QString &text);

private:
    SpeakWindowsInputs inputs_;
    QList<SpeakSpan> windows_;
    bool busy_ = false;
};

} // namespace orvane
