#pragma once

#include <QString>

namespace orvane {

// Whether a message leaves straight through the IM SDK ("direct send") or is posted to the
// product server. The build setting ORVANE_SDK_SEND decides; an empty setting means on,
// except in a test-harness run.

// "text", "image" and "file": the only kinds that can go straight through the SDK.
bool sdkDirectSendKind(const QString &kind);
// The process runs under the test harness: ORVANE_TEST_HARNESS is "true".
bool p2pSdkSendInTest();

// The build's setting as compiled in.
QString compiledSdkSendSetting();
// Trimmed and lower-cased: empty means on; "false", "0", "off" and "no" mean off; any
// other text means on.
bool parseSdkSendFlag(const QString &setting);
bool parseSdkSendFlag();

// A test-harness run with an empty setting is off; otherwise the setting decides.
bool directSdkSendEnabled(bool inTest, const QString &setting);
bool directSdkSendEnabled(bool inTest);
// The switch of this process.
bool p2pDirectSendOn();

// The two halves of the decision, one per conversation type; together the answer is the
// same for team and one-to-one conversations: a direct-send kind while the switch is on.
bool p2pSdkSendApplies(bool isTeam, const QString &kind, bool switchOn);
bool directSendApplies(bool isTeam, const QString &kind, bool switchOn);
bool directSendApplies(bool isTeam, const QString &kind);

} // namespace orvane
