#pragma once

#include "core/records/conversation_summary.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class NimReadPort;
class StickTopStore;

// The IM conversation id of a row: its own when it parses, else one built from its peer;
// none when the peer id is blank.
using DskNimIdSource = std::function<QCoro::Task<std::optional<QString>>(ConversationSummary row)>;
// The IM service's mute switch: muted, conversation type (1, 2 or 3), peer id, team.
using DskMuteCall = std::function<QCoro::Task<void>(bool muted, int nimTypeCode, QString peerId, bool team)>;

// The trimmed team id of a team row (empty when absent), else the trimmed account id.
QString dskPeerId(const ConversationSummary &row);
// The type of the row's IM conversation id when it parses (1 one-to-one, 2 team, 3 super
// team); else 2 for a team row and 1 otherwise.
int dskNimTypeCode(const ConversationSummary &row);

// Stick on top: the own account's stick-top set gains or loses the row's id, then the IM
// service is told (its failure ignored). Fails when the store or the IM id source fails.
QCoro::Task<void> dskApplyStick(ConversationSummary row, bool stickTop, QString accid,
                                std::shared_ptr<StickTopStore> store, DskNimIdSource nimIds,
                                std::shared_ptr<NimReadPort> readPort);

// Do not disturb through the IM service. False, without a call, for a row without a peer
// id; passes the IM service's failure on.
QCoro::Task<bool> dskApplyMute(ConversationSummary row, bool muted, DskMuteCall setMuted);

} // namespace orvane
