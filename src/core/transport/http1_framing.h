#pragma once

#include <QByteArray>

namespace orvane {

// Where an HTTP/1.1 reply body ends, read off the bytes as they come: after a declared length,
// after the last chunk of a chunked body and its trailers, or where the connection closes.
// A body is whole only when its framing says so, so a connection closed early is told from a
// body that ended.
class Http1Framing
{
public:
    enum class Mode { Empty, Length, Chunked, UntilClose };

    explicit Http1Framing(Mode mode = Mode::Empty, qint64 length = 0);

    // Takes what belongs to the body off the front of `in` and appends the body bytes to `out`.
    // False when the framing is broken (a chunk size that is not one, a chunk not followed by
    // CRLF, lines past their limit): the reply cannot be read on.
    bool feed(QByteArray &in, QByteArray &out);
    // Whether the body is whole. A body that runs until the close is whole only after closed().
    bool complete() const { return state_ == State::Done; }
    // The connection has closed: whole for a body that runs until then; for the others it
    // stays as it was.
    void closed();

private:
    enum class State { SizeLine, Data, DataEnd, Trailers, Done, Broken };

    bool readSizeLine(QByteArray &in);
    bool readTrailers(QByteArray &in);

    Mode mode_;
    State state_;
    qint64 remaining_ = 0;
    qint64 trailerBytes_ = 0;
};

} // namespace orvane
