/*
 * Turns a login client type into a fixed lower-case name.
 */
#include "imsdk/nim_login.h"

namespace orvane {

QString nimLoginClientTypeName(NimLoginClientType type)
{
    switch (type) {
    case NimLoginClientType::Android: return QStringLiteral("android");
    case NimLoginClientType::Ios: return QStringLiteral("ios");
    case NimLoginClientType::Pc: return QStringLiteral("pc");
    case NimLoginClientType::WindowsPhone: return QStringLiteral("winphone");
    case NimLoginClientType::Web: return QStringLiteral("web");
    case NimLoginClientType::Rest: return QStringLiteral("rest");
    case NimLoginClientType::Mac: return QStringLiteral("mac");
    // Leaves the switch, so Unknown and values outside the enumerators, such as a cast 3, share
    // the final return.
    case NimLoginClientType::Unknown: break;
    }
    return QStringLiteral("unknown");
}

} // namespace orvane
