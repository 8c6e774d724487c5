#pragma once

#include <QString>

namespace orvane {

class ImServiceSide;

// The operator's official account: an IM-only system account that sends what the operator
// publishes (notices, broadcasts, word-list changes). It has no product account (no e-mail,
// no password, not found by people search) and no IM token, so nobody can sign in as it.
QString devOfficialAccid();
// The name its pushes carry in its IM profile.
QString devOfficialName();

// Makes the account at start when it is missing, and puts it right when a state file holds it
// otherwise (a token, not a system account, another name).
void devEnsureOfficialAccount(ImServiceSide &im);

// A custom notification from the official account to every signed-in account; answers how
// many clients it reached (the service keeps none for later).
int devNotifyEveryone(ImServiceSide &im, const QString &content);
// An IM broadcast from the official account; answers how many clients it reached.
int devBroadcastFromOfficial(ImServiceSide &im, const QString &content);

} // namespace orvane
