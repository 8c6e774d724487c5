#pragma once

#include "core/transport/http1_framing.h"
#include "core/transport/http1_head.h"

#include <QByteArray>
#include <memory>

namespace orvane {

class HttpInflate;

// The body of one reply as its bytes arrive: where it ends, what it unpacks to, and a limit on
// that. The limit counts unpacked bytes as they come, so a small compressed body that unpacks
// to gigabytes is stopped a step past the limit, never held.
class Http1Body
{
public:
    enum class Fed {
        Going,       // read as far as the bytes go
        Broken,      // the framing is broken: what came before the fault was appended
        NotUnpacked, // the bytes are not the compressed stream the head named
        TooLarge,    // the body passed its limit; nothing of this step was appended
    };

    Http1Body();
    Http1Body(const Http1BodyPlan &plan, qint64 limit);
    ~Http1Body();
    Http1Body(Http1Body &&) noexcept;
    Http1Body &operator=(Http1Body &&) noexcept;

    // One step unpacks about this much at most, so that a reader that hands each step out as
    // it comes holds little more than what it was handed.
    static constexpr qint64 kStepBytes = qint64(1) << 20;

    // Takes this body's bytes off the front of `in` and appends what they unpack to to `out`,
    // one step's worth at most: while pending(), call again (with no more bytes or more).
    // After anything but Going the body takes nothing more.
    Fed feed(QByteArray &in, QByteArray &out);
    // Bytes taken but not yet unpacked: another feed() goes on with them.
    bool pending() const;
    // A limit set once the body is under way; the bytes already handed out count against it.
    void setLimit(qint64 limit) { limit_ = limit; }
    // The connection closed: a body that runs until then is whole.
    void closed() { framing_.closed(); }
    // Whether the framing found the body's end and everything taken was handed out.
    bool framed() const { return framing_.complete() && !pending(); }
    bool compressed() const { return inflate_ != nullptr; }
    // Whether a compressed body's stream ended (always for a plain body).
    bool unpackedWhole() const;
    // Whether the body passed its limit, or its head declared a plain body past it.
    bool pastLimit() const { return pastLimit_; }
    // The body bytes handed out so far.
    qint64 size() const { return size_; }

private:
    Http1Framing framing_;
    std::unique_ptr<HttpInflate> inflate_;
    qint64 limit_ = 0;
    qint64 size_ = 0;
    bool pastLimit_ = false;
    bool stopped_ = false;
};

} // namespace orvane
