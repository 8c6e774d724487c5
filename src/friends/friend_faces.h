#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>
#include <optional>

namespace orvane {

class CoreClient;
struct FriendInfo;

// The avatar pictures the friends screens draw, from the host's picture cache (pages keep no
// cache of their own). Without one, every face is its letter.
class FriendFaces : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The picture of an address once it arrived; otherwise asks for it and answers none.
    virtual std::optional<QPixmap> picture(const QString &url) = 0;

Q_SIGNALS:
    // A picture arrived: faces showing letters for that address take it.
    void arrived(const QString &url);
};

// The absolute address of the display-size variant of a friend's avatar; none without one.
std::optional<QString> friendFaceUrl(const CoreClient &client, const FriendInfo &person);
// The same for an avatar path or address of anyone (a profile, a team's icon).
std::optional<QString> friendFaceUrl(const CoreClient &client, const std::optional<QString> &avatarUrl);

} // namespace orvane
