#pragma once

#include "core/base/time_source.h"
#include "im/hidden/hidden_keys.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

namespace orvane {

// One change of the hidden set as it goes to the server.
struct HiddenKeyChange
{
    QString key;
    bool hidden = true; // false: unhide
    Instant at = 0;
};

// The server's hidden set of the account.
struct HiddenRecordsSnapshot
{
    HiddenStorageMode mode = HiddenStorageMode::device;
    QSet<QString> keys;
};

// What one request to the hidden-records endpoint gave: status 0 and an empty body when no
// answer came.
struct HiddenTransportResult
{
    int status = 0;
    QString body;
};

// One request: bearer token, JSON body (none for a GET), method, the limit of each stage, URL.
using HiddenTransport = std::function<QCoro::Task<HiddenTransportResult>(
    QString bearer, std::optional<QByteArray> jsonBody, QString method, std::chrono::milliseconds timeout, QUrl url)>;

// The endpoint's own transport: a new HTTP client for the one request, closed with it; the
// connection, the reply head and the whole body are each bounded by `timeout`, and the body
// must be valid UTF-8. Any failure is {0, ""}; it never fails.
QCoro::Task<HiddenTransportResult> hiddenTransport(QString bearer, std::optional<QByteArray> jsonBody, QString method,
                                                   std::chrono::milliseconds timeout, QUrl url,
                                                   TimerSource &timers = systemTimers());

// A reply counts only as status 200 with a JSON object body whose "code" is the number 0 and
// whose "data" is an object; "data"."mode" must be a text when present. Keys that are not
// valid texts are skipped.
std::optional<HiddenRecordsSnapshot> decodeHiddenRecordsReply(const HiddenTransportResult &result);

// The PUT body: "mode" and "mode_at" when given, then "changes" (always), times in UTC.
QByteArray encodeHiddenRecordsPut(const QList<HiddenKeyChange> &changes, std::optional<HiddenStorageMode> mode,
                                  std::optional<Instant> modeAt);
// An instant as UTC ISO-8601 text with milliseconds.
QString hiddenIsoTime(Instant at);

// The account's hidden records on the product server ("/api/v1/me/hidden-records"). No call
// fails: every failure of the transport or the reply is none.
class HiddenRecordsClient
{
public:
    static constexpr std::chrono::milliseconds kTimeLimit{8000};

    // Over the endpoint's own transport on the given timers.
    HiddenRecordsClient(QString apiBase, std::chrono::milliseconds timeLimit = kTimeLimit,
                        TimerSource &timers = systemTimers());
    HiddenRecordsClient(QString apiBase, std::chrono::milliseconds timeLimit, HiddenTransport transport);

    // The API base without one trailing "/", then the endpoint's path.
    QUrl uri() const { return uri_; }

    QCoro::Task<std::optional<HiddenRecordsSnapshot>> fetch(QString token);
    QCoro::Task<std::optional<HiddenRecordsSnapshot>> put(QString token, QList<HiddenKeyChange> changes = {},
                                                         std::optional<HiddenStorageMode> mode = std::nullopt,
                                                         std::optional<Instant> modeAt = std::nullopt);

private:
    QCoro::Task<std::optional<HiddenRecordsSnapshot>> send(QString token, QString method,
                                                          std::optional<QByteArray> jsonBody);

    QUrl uri_;
    std::chrono::milliseconds timeLimit_;
    HiddenTransport transport_;
};

} // namespace orvane
