#pragma once

#include <QObject>
#include <QPointer>

namespace orvane {

// A count that views follow live, without a rebuild: the badges of the social rail and the
// news line of the social body. Its owner sets the value; views listen to valueChanged.
class DskLiveCount final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    int value() const { return value_; }
    void setValue(int value);

Q_SIGNALS:
    void valueChanged(int value);

private:
    int value_ = 0;
};

// The live counts behind the rail's badges; a missing one shows no badge.
struct DskSocialCounts
{
    QPointer<DskLiveCount> moments; // unread comments on the user's moments
    QPointer<DskLiveCount> news;    // team news waiting
    QPointer<DskLiveCount> notices; // unread operations notices
};

} // namespace orvane
