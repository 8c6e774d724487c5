#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

namespace orvane {

// A tapped friend notice: what happened ("request", "accepted" or "rejected") and with whom.
struct FriendNoticeOpen
{
    QString kind;
    std::optional<QString> accid;

    bool operator==(const FriendNoticeOpen &) const = default;
};

// Holds the last tapped friend notice until the home takes it. The system hands taps to the
// process, so there is one router for the whole process.
class FriendNoticeRouter : public QObject
{
    Q_OBJECT

public:
    static FriendNoticeRouter &instance();

    // Tap arguments come from outside: a payload without a kind is dropped, never an error.
    // A newer tap replaces one that was not taken yet.
    void note(const QVariant &payload);
    std::optional<FriendNoticeOpen> take();
    bool hasNotice() const { return pending_.has_value(); }

Q_SIGNALS:
    void changed();

private:
    using QObject::QObject;

    std::optional<FriendNoticeOpen> pending_;
};

} // namespace orvane
