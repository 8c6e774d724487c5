#include "fake_notification_daemon.h"

namespace orvane::test {

uint FakeNotificationDaemon::Notify(const QString &app, uint replaces, const QString &icon, const QString &summary,
                                    const QString &body, const QStringList &noticeActions, const QVariantMap &hints,
                                    int timeout, const QDBusMessage &message)
{
    Q_UNUSED(app);
    Q_UNUSED(replaces);
    Q_UNUSED(icon);
    notified.append({summary, body, hints.value(QStringLiteral("urgency")), timeout});
    actions.append(noticeActions);
    if (!answerNotify) {
        message.setDelayedReply(true); // answered only when the test says so
        held = message;
    }
    // Ids far from 0 and from the count, as a daemon hands them out.
    return idOf(notified.size());
}

} // namespace orvane::test

#include "moc_fake_notification_daemon.cpp"
