#pragma once

#include "imsdk/nim_notification_records.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class FriendPushBus;
class NimNotificationService;

struct NoticeCenterDeps
{
    FriendPushBus *friends = nullptr;         // the process-wide bus when none
    std::function<void(const QString &)> log; // the debug log when none
    // Asks the sensitive-word runtime for the pushed list (none when the push names no
    // version) without waiting; none drops lexicon pushes.
    std::function<void(std::optional<QString> version)> refreshLexicon;
};

// The one listener of the IM service's custom notifications: each one goes to the part of
// the client that handles its kind. Friend pushes go to the friend push bus, word-list pushes
// to the sensitive-word runtime; a team memory wipe is left to its own watch. Kinds nobody handles yet are dropped.
class NoticeCenter final : public QObject
{
    Q_OBJECT
public:
    // Listens from construction until dispose().
    explicit NoticeCenter(NimNotificationService &service, NoticeCenterDeps deps = {}, QObject *parent = nullptr);
    ~NoticeCenter() override;

    // Stops listening; nothing is routed afterwards. Safe to call twice.
    void dispose();
    bool listening() const { return bool(customLink_); }

private:
    void onCustomBatch(const QList<NimCustomNotification> &batch);
    void routeCustom(const NimCustomNotification &notification);
    void logOnce(const QString &line);

    FriendPushBus &friends_;
    std::function<void(const QString &)> log_;
    std::function<void(std::optional<QString>)> refreshLexicon_;
    QMetaObject::Connection customLink_;
    bool logged_ = false;
};

// The process's one center (made at start-up, listening signed in or not), bound to the SDK's notification service at once.
std::unique_ptr<NoticeCenter> createNoticeCenter(NimNotificationService &service, NoticeCenterDeps deps = {});

} // namespace orvane
