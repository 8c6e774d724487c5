#pragma once

#include <QRgb>
#include <QString>
#include <QStringView>

namespace orvane {

enum class WinSkinId { a, b, c };

// "WinSkinId.a", …
QString winSkinIdName(WinSkinId id);

// The skin letter this build is compiled with; there is no run-time choice.
inline constexpr QStringView kWinSkinLetter = u"B";

// Colours the skin switches name (everything else comes from the theme).
inline constexpr QRgb kWinDarkRail = 0xFF1B4430;
inline constexpr QRgb kWinSoftHighlight = 0xFF7CE0B8;

// The measures and switches of one desktop skin variant, in logical pixels. Only the three
// constants below exist; screens ask `parse()` again whenever they build.
struct WinSkinSpec
{
    WinSkinId id;
    QStringView label; // points at a literal, so the constants allocate nothing
    double railWidth;
    double rowHeight;
    double personCornerRadius; // unused while circularPersons is on
    double bubbleCornerRadius;
    double rowCornerRadius;
    double cardCornerRadius;
    double accentStripHeight;
    bool circularPersons;
    double teamCornerRadius;
    bool darkRail;
    bool softLook; // floating rounded rows, rounded inputs, shadowed bubbles, mint highlight
    double listAvatarSize;

    bool operator==(const WinSkinSpec &) const = default;

    // The compiled-in variant.
    static const WinSkinSpec &parse();
    // Trimmed and case-blind: "A", "B" or "C"; anything else gives A.
    static const WinSkinSpec &parse(QStringView letter);
    static const WinSkinSpec &of(WinSkinId id);
};

inline constexpr WinSkinSpec kWinSkinA{WinSkinId::a, u"甲 · 经典", 60, 64, 4, 4, 0, 8, 3, false, 8, false, false, 40};
inline constexpr WinSkinSpec kWinSkinB{WinSkinId::b, u"乙 · 柔和", 64, 76, 999, 18, 16, 22, 6, true, 12, true, true, 44};
inline constexpr WinSkinSpec kWinSkinC{WinSkinId::c, u"丙 · 折中", 60, 68, 8, 14, 8, 12, 4, true, 8, false, false, 40};

} // namespace orvane
