/*
 * Maps a skin letter or id to one of the three compile-time skins. The parse() without arguments
 * sends the build's letter through the text form, and the lookups return references to shared
 * constants, so callers own nothing.
 */
#include "desktop/shell/win_skin_spec.h"

namespace orvane {

QString winSkinIdName(WinSkinId id)
{
    switch (id) {
    case WinSkinId::a:
        return QStringLiteral("WinSkinId.a");
    case WinSkinId::b:
        return QStringLiteral("WinSkinId.b");
    case WinSkinId::c:
        return QStringLiteral("WinSkinId.c");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

const WinSkinSpec &WinSkinSpec::parse()
{
    return parse(kWinSkinLetter);
}

const WinSkinSpec &WinSkinSpec::parse(QStringView letter)
{
    // Views only: trimming and the case-blind compare never copy the text.
    const QStringView key = letter.trimmed();
    if (key.compare(u"B", Qt::CaseInsensitive) == 0)
        return kWinSkinB;
    if (key.compare(u"C", Qt::CaseInsensitive) == 0)
        return kWinSkinC;
    // " b " gives B, while an empty text or "D" ends here.
    return kWinSkinA;
}

const WinSkinSpec &WinSkinSpec::of(WinSkinId id)
{
    switch (id) {
    case WinSkinId::b:
        return kWinSkinB;
    case WinSkinId::c:
        return kWinSkinC;
    case WinSkinId::a:
        break;
    }
    return kWinSkinA;
}

} // namespace orvane
