/*
 * Decides from the message kind, the compiled-in setting and an environment variable whether a
 * message leaves through the IM SDK. The shorter overloads fill in this process's own values.
 * directSendApplies builds on p2pSdkSendApplies, which applies the switch for a team and leaves it
 * to the outer call for a one-to-one conversation.
 */
#include "im/send/direct_send_switch.h"

#include <QtGlobal>

#ifndef ORVANE_SDK_SEND
#define ORVANE_SDK_SEND ""
#endif

namespace orvane {

bool sdkDirectSendKind(const QString &kind)
{
    return kind == QLatin1String("text") || kind == QLatin1String("image") || kind == QLatin1String("file");
}

bool p2pSdkSendInTest() { return qEnvironmentVariable("ORVANE_TEST_HARNESS") == QLatin1String("true"); }

QString compiledSdkSendSetting() { return QStringLiteral(ORVANE_SDK_SEND); }

bool parseSdkSendFlag(const QString &setting)
{
    const QString value = setting.trimmed().toLower();
    return !(value == QLatin1String("false") || value == QLatin1String("0") || value == QLatin1String("off")
             || value == QLatin1String("no"));
}

bool parseSdkSendFlag() { return parseSdkSendFlag(compiledSdkSendSetting()); }

bool directSdkSendEnabled(bool inTest, const QString &setting)
{
    // A blank setting would parse as on, so a harness run is caught here: inTest with a blank
    // setting is off, with "1" on.
    if (!inTest || !setting.trimmed().isEmpty())
        return parseSdkSendFlag(setting);
    return false;
}

bool directSdkSendEnabled(bool inTest) { return directSdkSendEnabled(inTest, compiledSdkSendSetting()); }

bool p2pDirectSendOn() { return directSdkSendEnabled(p2pSdkSendInTest()); }

bool p2pSdkSendApplies(bool isTeam, const QString &kind, bool switchOn)
{
    if (!sdkDirectSendKind(kind))
        return false;
    // For a one-to-one conversation true does not mean the switch is on: "image" with switchOn
    // false gives true here and false from directSendApplies.
    return isTeam ? switchOn : true;
}

bool directSendApplies(bool isTeam, const QString &kind, bool switchOn)
{
    if (!p2pSdkSendApplies(isTeam, kind, switchOn))
        return false;
    return isTeam ? true : switchOn;
}

bool directSendApplies(bool isTeam, const QString &kind) { return directSendApplies(isTeam, kind, p2pDirectSendOn()); }

} // namespace orvane
