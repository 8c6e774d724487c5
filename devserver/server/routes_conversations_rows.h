#pragma once

#include "core/base/json.h"
#include "devserver/server/dev_reply.h"
#include "imsdk/nim_message.h"

#include <QString>
#include <optional>

namespace orvane {

struct DevContext;
struct DevRequest;
class DevDatabase;

// The product's conversation ids: positive integers per account, each naming one IM
// conversation of that account (the IM service keeps the conversations and messages).
struct ConvRow
{
    qint64 id = 0;
    QString imId;
    NimConversationType type = NimConversationType::Unknown;
    QString target;
};

void convEnsureTables(DevDatabase &db);
// The product id of the account's IM conversation, made on first sight.
qint64 convIdFor(DevContext &context, const QString &owner, const QString &imId);
// The account's conversation of that path id; none for a malformed, unknown or foreign id.
std::optional<ConvRow> convFind(DevContext &context, const QString &owner, const QString &idText);
DevReply convNotFound();
Json convRowJson(DevContext &context, const QString &owner, const ConvRow &row, int unread);

DevReply convList(DevContext &context, DevRequest &request);
DevReply convOpen(DevContext &context, DevRequest &request);
DevReply convDelete(DevContext &context, DevRequest &request);
DevReply convMessages(DevContext &context, DevRequest &request);
DevReply convMarkRead(DevContext &context, DevRequest &request);
DevReply convReceipt(DevContext &context, DevRequest &request);
DevReply convUnreadTotal(DevContext &context, DevRequest &request);
DevReply convSearch(DevContext &context, DevRequest &request);

} // namespace orvane
