#pragma once

#include "core/records/peer_info.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class NimSdk;
struct ConversationSummary;

// IM conversation types (numbers fixed by the IM service).
inline constexpr int kNimConversationP2p = 1;
inline constexpr int kNimConversationTeam = 2;
inline constexpr int kNimConversationSuperTeam = 3;

// An IM conversation id "owner|type|target" taken apart.
struct ParsedNimConversationId
{
    int type = 0;
    QString first; // as it stood, not trimmed
    QString last;  // as it stood, not trimmed

    // The part that is not the signed-in account (plain equality); the last part when
    // neither or both are.
    QString target(const QString &selfAccid) const;

    bool operator==(const ParsedNimConversationId &) const = default;
};

// None unless there are exactly three non-empty outer parts around a whole-number type
// (optional sign, blanks ignored, "0x" for hexadecimal).
std::optional<ParsedNimConversationId> parseNimConversationId(const QString &id);

// The row relabelled with the product server's conversation id (and its peer when given);
// the IM data stays, the last sender's account id does not.
ConversationSummary withCoreConversationId(const ConversationSummary &summary, qint64 id,
                                           const std::optional<PeerInfo> &peer = std::nullopt);

// The official IM conversation ids, asked of the SDK and cached for the signed-in account.
// The cache belongs to the account the SDK is signed in as: when that account changes the
// cache is emptied, and an answer that arrives after a change is dropped, so no id of
// another account is ever handed out. Every lookup yields none rather than failing (SDK not
// initialised, blank target, failed call, failure code, blank answer).
class SdkNimConversationIdSource
{
public:
    explicit SdkNimConversationIdSource(NimSdk &sdk);
    ~SdkNimConversationIdSource();

    // Type 3 a super team, 2 a team, anything else one to one.
    QCoro::Task<std::optional<QString>> officialNimConversationId(QString target, int type);
    QCoro::Task<std::optional<QString>> p2pConversationId(QString accountId);
    QCoro::Task<std::optional<QString>> teamConversationId(QString teamId);
    QCoro::Task<std::optional<QString>> superTeamConversationId(QString teamId);

    // The cached id, without asking the SDK.
    std::optional<QString> cached(int type, const QString &target) const;
    void clear();

private:
    struct State;
    static QCoro::Task<std::optional<QString>> lookup(std::shared_ptr<State> state, int type, QString target);

    std::shared_ptr<State> state_;
};

} // namespace orvane
