/*
 * Turns raw connection bytes into body bytes: the framing strips the transfer format, the inflater
 * unpacks if the head asked for it, and the result is counted against the limit. The first step
 * that does not end in Going stops the body for good.
 */
#include "core/transport/http1_body.h"

#include "core/transport/http_inflate.h"

namespace orvane {

Http1Body::Http1Body() = default;
Http1Body::~Http1Body() = default;
Http1Body::Http1Body(Http1Body &&) noexcept = default;
Http1Body &Http1Body::operator=(Http1Body &&) noexcept = default;

Http1Body::Http1Body(const Http1BodyPlan &plan, qint64 limit)
    : framing_(plan.mode, plan.length), limit_(limit)
{
    // A declared length can refuse only a plain body before any byte is read; for a compressed one
    // it counts packed bytes and says nothing of the unpacked size.
    if (plan.compressed)
        inflate_ = std::make_unique<HttpInflate>();
    else if (plan.mode == Http1Framing::Mode::Length && plan.length > limit)
        pastLimit_ = stopped_ = true;
}

bool Http1Body::unpackedWhole() const { return !inflate_ || inflate_->ended(); }

bool Http1Body::pending() const { return inflate_ && inflate_->pending(); }

Http1Body::Fed Http1Body::feed(QByteArray &in, QByteArray &out)
{
    if (pastLimit_)
        return Fed::TooLarge;
    if (stopped_)
        return Fed::Broken;
    // What an earlier step held back goes first; the framing is read on once it is out.
    QByteArray raw;
    const bool sound = pending() || framing_.feed(in, raw);
    Fed fed = sound ? Fed::Going : Fed::Broken;
    if (!raw.isEmpty() || pending()) {
        const qsizetype before = out.size();
        if (inflate_) {
            switch (inflate_->feed(raw, out, limit_ - size_, kStepBytes)) {
            case HttpInflate::Fed::Unpacked: break;
            case HttpInflate::Fed::Broken: fed = Fed::NotUnpacked; break;
            case HttpInflate::Fed::PastRoom: fed = Fed::TooLarge; break;
            }
        } else if (raw.size() > limit_ - size_) {
            // With a limit of 10 and 8 bytes handed out, 2 more fit and 3 are too many.
            fed = Fed::TooLarge;
        } else {
            out.append(raw);
        }
        if (fed == Fed::NotUnpacked || fed == Fed::TooLarge)
            out.truncate(before);
        else
            size_ += out.size() - before;
    }
    if (fed == Fed::TooLarge) {
        pastLimit_ = true;
        // Truncating keeps the capacity, so the memory is given back here.
        out.squeeze();
    }
    stopped_ = fed != Fed::Going;
    return fed;
}

} // namespace orvane
