#pragma once

#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

namespace orvane::test {

// The desktop's notification service as far as the program uses it, on the far end of a
// private peer connection.
class FakeNotificationDaemon : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList capabilities;
    bool answerNotify = true;
    QList<QVariantList> notified;
    QList<QStringList> actions;       // of each notice, in order
    std::optional<QDBusMessage> held; // the Notify call left unanswered

public Q_SLOTS:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString &app, uint replaces, const QString &icon, const QString &summary, const QString &body,
                const QStringList &noticeActions, const QVariantMap &hints, int timeout, const QDBusMessage &message);

public:
    static uint idOf(qsizetype nth) { return uint(1000 + nth); }
};

} // namespace orvane::test
