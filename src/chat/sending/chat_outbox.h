#pragma once

#include <QHash>
#include <QString>
#include <memory>

namespace orvane {

class ChatMediaLane;

// The outgoing media of every conversation of the run, one lane per conversation; lanes live
// as long as the outbox, so a send outlives the page that started it.
class ChatOutbox
{
public:
    ChatOutbox();
    ~ChatOutbox();
    ChatOutbox(const ChatOutbox &) = delete;
    ChatOutbox &operator=(const ChatOutbox &) = delete;

    // The lane of a conversation (chatDraftKeyOf), made on first use.
    ChatMediaLane &lane(const QString &key);

private:
    QHash<QString, std::shared_ptr<ChatMediaLane>> lanes_;
};

} // namespace orvane
