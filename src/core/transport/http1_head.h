#pragma once

#include "core/transport/http1_framing.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

namespace orvane {

// A reply head and its empty line may take this many bytes; a server that sends more is not
// one we talk to.
inline constexpr qsizetype kHttp1MaxHeadBytes = 64 * 1024;
// Real replies carry a few dozen header lines. Past this a head is a protocol failure: every
// distinct name costs the reply's header store a scan of those it already holds.
inline constexpr int kHttp1MaxHeaderLines = 256;

// A reply head read off the front of the bytes that arrived so far.
struct Http1Head
{
    enum class Read {
        More,    // the head is not all there yet
        Interim, // a 1xx head, to be skipped
        Final,   // the head of the reply
        Failed,  // not a head we read on from
    };

    Read read = Read::More;
    qsizetype size = 0; // the head's bytes with its empty line, to be taken off the front
    int status = 0;
    QByteArray reason;
    // Each name once, in the spelling and order it first came in; the values of a repeated
    // name joined with ", ".
    QList<QPair<QByteArray, QByteArray>> headers;
    QString failure; // why a head failed, for the reply's error text

    // The value of a header; empty when absent. `lowerName` is lower-case.
    QByteArray value(QByteArrayView lowerName) const;
};

// Reads the head at the front of `bytes`: the status line "HTTP/1.x NNN reason" and header
// lines "name: value", up to the first empty line. A pure function of the bytes, so that it
// can be driven by itself.
Http1Head readHttp1Head(QByteArrayView bytes);

// How the body after a final head is framed and packed.
struct Http1BodyPlan
{
    bool sound = true; // false: the head declares no length that can be read
    Http1Framing::Mode mode = Http1Framing::Mode::Empty;
    qint64 length = 0; // of the framed bytes, for Mode::Length
    bool compressed = false;
};

// The framing a final head gives its body; `headRequest` for the answer to a HEAD request,
// which carries none.
Http1BodyPlan http1BodyPlan(const Http1Head &head, bool headRequest);

} // namespace orvane
