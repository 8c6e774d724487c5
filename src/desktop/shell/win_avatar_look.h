#pragma once

#include <QRgb>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace orvane {

struct WinSkinSpec;

inline constexpr QRgb kWinAvatarLetterColour = 0xFFEFFFF6;
inline constexpr QRgb kWinAvatarSoftRing = 0xFF7CE0B8;
inline constexpr QRgb kWinAvatarPlainRing = 0xFF5FA878;

// What the initial-letter avatar is asked to show.
struct WinAvatarSpec
{
    QString name;
    qint64 seed = 0; // the shell passes a hash, so any value, negative ones included
    double size = 40;
    bool team = false;
    bool highlight = false;
    std::optional<QString> imageUrl;

    bool operator==(const WinAvatarSpec &) const = default;
};

// Everything the painter needs, decided up front so it can be checked without pixels.
struct WinAvatarLook
{
    QRgb background = 0;
    double radius = 0;
    double borderWidth = 0; // 0: no border
    QRgb borderColour = 0;
    QString letter;
    double letterSize = 0; // pixel size, weight 700
    std::optional<QString> pictureUrl; // trimmed; none when blank

    bool operator==(const WinAvatarLook &) const = default;
};

// One of the three brand greens by the seed's magnitude modulo 3.
QRgb winAvatarColour(qint64 seed);

WinAvatarLook winAvatarLook(const WinSkinSpec &skin, const WinAvatarSpec &spec);

} // namespace orvane
