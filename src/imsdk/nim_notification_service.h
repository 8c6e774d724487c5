/*
 * Declares a signal-only interface that hands custom and broadcast notifications to connected
 * listeners as lists of records, so one emission can carry several.
 */
#pragma once

#include "imsdk/nim_notification_records.h"

#include <QList>
#include <QObject>

namespace orvane {

class NimNotificationService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~NimNotificationService() override;

Q_SIGNALS:
    void customNotificationsReceived(const QList<orvane::NimCustomNotification> &notifications);
    void broadcastNotificationsReceived(const QList<orvane::NimBroadcastNotification> &notifications);
};

} // namespace orvane
