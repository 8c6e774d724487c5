#pragma once

#include <QString>

namespace orvane {

class DevDatabase;

// The friend and block tables, which the conversation routes consult too.
void ensureFriendTables(DevDatabase &db);
bool devAreFriends(DevDatabase &db, const QString &a, const QString &b);
// `owner` has put `other` on its block list.
bool devHasBlocked(DevDatabase &db, const QString &owner, const QString &other);

} // namespace orvane

#include "core/base/json.h"
#include "devserver/server/dev_reply.h"

#include <QList>
#include <functional>

namespace orvane {

struct DevContext;
struct DevRequest;

// The people routes other than requests (friends, remarks, stars, the block list).
DevReply friendsList(DevContext &context, DevRequest &request);
// The friend list's items of `owner` in the list's order; `keep`, when set, picks the peers.
QList<Json> devFriendItems(DevContext &context, const QString &owner,
                           const std::function<bool(const QString &)> &keep = {});
DevReply friendsDelete(DevContext &context, DevRequest &request);
DevReply friendsSetRemark(DevContext &context, DevRequest &request);
DevReply friendsSetStar(DevContext &context, DevRequest &request);
DevReply blocksList(DevContext &context, DevRequest &request);
DevReply blocksAdd(DevContext &context, DevRequest &request);
DevReply blocksRemove(DevContext &context, DevRequest &request);
// Tells the account's online IM clients that its friend list or block list changed.
void friendsPushChange(DevContext &context, const QString &account, int kind, const QString &other);

} // namespace orvane
