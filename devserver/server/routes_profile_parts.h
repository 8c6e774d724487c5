#pragma once

#include "devserver/server/dev_reply.h"

#include <QString>

namespace orvane {

struct DevContext;
struct DevRequest;

// An address a profile may hold: http(s), or a path on this server.
bool profileUsableUrl(const QString &url);
DevReply stickersList(DevContext &context, DevRequest &request);
DevReply stickersAdd(DevContext &context, DevRequest &request);
DevReply stickersDelete(DevContext &context, DevRequest &request);

} // namespace orvane
