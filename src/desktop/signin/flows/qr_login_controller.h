#pragma once

#include "signin/signed_in_session.h"
#include "core/records/auth_records.h"
#include "core/base/time_source.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace orvane {

class AuthApi;

inline const QString kQrCreateFailedText = QStringLiteral("二维码获取失败");
inline const QString kQrNoPollTokenText = QStringLiteral("当前 WebUI 版本过旧，请刷新页面后重试");

// What the QR sign-in session is created with; blank values are not sent.
struct QrLoginRequest
{
    QString deviceName;
    QString platform;
};

// The text the QR code carries: the ticket's address, else the web sign-in form of its id.
QString qrLoginPayload(const QrSessionTicket &ticket);

// The QR sign-in session of one view: creates it, polls it at once and then every 1.5 s until
// a signed-in phone approves it (the session goes to the host), the server says it expired or
// 120 s have passed (the view then offers a refresh, which starts over).
class QrLoginController : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollPeriod{1500};
    static constexpr std::chrono::seconds kLifetime{120};

    // The clock measures the code's age: a monotonic one, so that a wall clock set back
    // cannot keep a dead code on screen.
    QrLoginController(std::shared_ptr<AuthApi> client, SignedInCallback onAuthed, QrLoginRequest request,
                      TimerSource &timers = systemTimers(), const Clock &clock = qrMonotonicClock(),
                      QObject *parent = nullptr);
    ~QrLoginController() override;

    static const Clock &qrMonotonicClock();

    const std::optional<QrSessionTicket> &ticket() const { return ticket_; }
    bool loading() const { return loading_; }
    bool expired() const { return expired_; }
    bool approved() const { return approved_; }
    bool polling() const { return polling_; }
    const std::optional<QString> &error() const { return error_; }
    // The QR code's text while a ticket is shown; empty otherwise.
    QString payload() const;
    bool pollArmed() const;

    // Creates a session and starts polling it: when the view opens and from "刷新二维码".
    QCoro::Task<void> boot();
    // One poll, as each period runs it.
    QCoro::Task<void> tick();

Q_SIGNALS:
    void changed();

private:
    void expire();

    std::shared_ptr<AuthApi> client_;
    SignedInCallback onAuthed_;
    QrLoginRequest request_;
    const Clock &clock_;
    std::unique_ptr<Timer> pollTimer_;
    std::optional<QrSessionTicket> ticket_;
    std::optional<Instant> startedAt_;
    bool loading_ = false;
    bool expired_ = false;
    bool approved_ = false;
    bool polling_ = false;
    std::optional<QString> error_;
    // Each boot starts a new session; what an older one answers late is dropped.
    quint64 generation_ = 0;
};

} // namespace orvane
