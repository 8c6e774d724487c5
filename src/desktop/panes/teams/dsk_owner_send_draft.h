#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;

// What the owner-send dialog hands to its send callback: one message in a member's name.
struct DskOwnerSendDraft
{
    QString targetAccid;
    QString kind; // "text" or "image"
    std::optional<QString> text;     // trimmed, kind "text"
    std::optional<QString> imageUrl; // uploaded, kind "image"
    std::optional<int> width;
    std::optional<int> height;

    bool operator==(const DskOwnerSendDraft &) const = default;
};

using DskOwnerSendCallback = std::function<QCoro::Task<void>(DskOwnerSendDraft draft)>;

// Posts the draft into the team as its target member; the reply is not used.
QCoro::Task<void> dskPostOwnerSend(std::shared_ptr<CoreClient> client, QString token, QString teamId,
                                   DskOwnerSendDraft draft, QString clientMsgId);

} // namespace orvane
