#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

// The platforms and channels the update service keeps a release for: the clients' platform path
// segments, and the release channels. Nothing else is ever stored or served.
inline const QStringList &devUpdatePlatforms()
{
    static const QStringList platforms = {QStringLiteral("ios"), QStringLiteral("android"), QStringLiteral("windows"),
                                          QStringLiteral("web")};
    return platforms;
}

inline const QStringList &devUpdateChannels()
{
    static const QStringList channels = {QStringLiteral("beta"), QStringLiteral("stable")};
    return channels;
}

inline bool devUpdateTarget(const QString &platform, const QString &channel)
{
    return devUpdatePlatforms().contains(platform) && devUpdateChannels().contains(channel);
}

} // namespace orvane
