#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <chrono>

namespace orvane {

class TimerSource;

// Status 0 with no body stands for any transport failure or time-out.
struct SensitiveHttpResult
{
    int status = 0;
    QByteArray body;
};

// One GET of the lexicon endpoints on a client of its own, over HTTP/1.1, with the bearer
// token, "accept: */*" and, when ifNoneMatch is not empty, it as a quoted entity tag. The
// connection, the reply head and the whole body each have `timeout` on the given timers.
// A reply that did not arrive whole counts as a transport failure; a header value with CR,
// LF or NUL is not sent at all (status 0).
QCoro::Task<SensitiveHttpResult> sensitiveGet(QUrl uri, QString bearer, QString ifNoneMatch,
                                              std::chrono::milliseconds timeout, TimerSource &timers);

} // namespace orvane
