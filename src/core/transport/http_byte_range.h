#pragma once

#include <QByteArray>

namespace orvane {

// How a server answers a GET of `size` stored bytes after the request's "Range" header.
struct HttpByteRange
{
    int status = 200;        // 200 whole, 206 one range, 416 nothing satisfiable
    qint64 first = 0;        // the first byte sent
    qint64 length = 0;       // bytes sent (0 for 416)
    QByteArray contentRange; // the "Content-Range" value for 206 and 416; empty for 200

    bool operator==(const HttpByteRange &) const = default;
};

// Reads a "Range" header against `size` bytes: one "bytes=a-b", "bytes=a-" or "bytes=-n"
// range gives 206 when it starts inside the bytes (its end clipped to theirs) and 416 when it
// starts at or past their end or asks for the last 0 bytes; an absent, malformed, other-unit
// or several-range header is ignored and gives 200 whole, as a server may.
HttpByteRange httpByteRange(const QByteArray &rangeHeader, qint64 size);

} // namespace orvane
