#pragma once

#include "core/transport/core_url.h"
#include "core/base/json.h"
#include "core/base/time_source.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace orvane {

class HttpExchange;

struct JsonRequest
{
    QString method;
    QString path; // begins with "/", may carry its own query text
    std::optional<QString> bearer;
    std::optional<Json> body;
    TextPairs query;
    TextPairs headers; // a name or value with CR, LF or NUL fails the call before it is sent
};

// The product server's JSON transport: one HTTP client per instance, kept between calls so
// that connections stay open, dropped by reset(). Every call fails as CoreException.
class CoreTransport : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kLimit{30};

    explicit CoreTransport(QString apiBase, TimerSource &timers = systemTimers());
    ~CoreTransport() override;

    const QString &apiBase() const { return apiBase_; }
    TimerSource &timers() const { return timers_; }

    // The reply's "data" unchanged; null when the reply has none.
    QCoro::Task<Json> jsonAny(JsonRequest request);
    // The reply's "data" when it is an object, else an empty object.
    QCoro::Task<Json> json(JsonRequest request);

    // Closes the HTTP client under the calls in flight (they fail as transport failures);
    // the next call opens a new one.
    void reset();

    // The envelope rule: the data of a successful reply, or a CoreException. `bearer` is the
    // token the request was sent with, for the kick a replaced session raises.
    // `parsed` is the body already decoded elsewhere (none: it is decoded here).
    static Json payload(int status, const QByteArray &body, const std::optional<QString> &bearer = std::nullopt,
                        std::optional<Json> parsed = std::nullopt);
    // Replies at least this long are decoded beside the UI thread.
    static constexpr qsizetype kOffThreadParseBytes = 64 * 1024;
    static QString messageFrom(const QByteArray &body);

private:
    QNetworkAccessManager *client();

    QString apiBase_;
    TimerSource &timers_;
    QNetworkAccessManager *client_ = nullptr;
    QList<QPointer<HttpExchange>> inFlight_;
};

} // namespace orvane
