#pragma once

#include "core/base/json.h"
#include "devserver/server/dev_reply.h"

#include <QString>
#include <optional>

namespace orvane {

struct DevContext;
struct DevRequest;
struct NimMessage;

// What the conversation, friend, profile and favourite routes share: time texts, the
// refusal of malformed input, and the product's view of people and messages.
QString devIsoTime(qint64 epochMs);
// 400 with the user text every malformed body gets.
DevReply devBadInput(const QString &msg = QString());
// The member is absent, null or a JSON string.
bool devTextOrAbsent(const DevRequest &request, const char *key);
// A path or query id: a positive decimal integer, none otherwise.
std::optional<qint64> devPositiveId(const QString &text);

// The product's "peer" object of a person (accid, nickname, avatar_url).
Json devPersonJson(DevContext &context, const QString &accid);
// A message as the product's message records carry it, for `viewer`.
Json devMessageJson(DevContext &context, const NimMessage &message);

} // namespace orvane
