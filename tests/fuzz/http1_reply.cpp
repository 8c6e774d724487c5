// The reply reader of the program's own HTTP client: its head, read by one pure function, then
// the body's framing and unpacking, as Http1Reply runs them. The input is a limit, a way of
// splitting the bytes into arrivals, and the reply's bytes (head fields, then the body). Every
// way of splitting must give the same body, and no body may be handed out past its limit.
#include "fuzz_target.h"

#include "core/transport/http1_body.h"
#include "core/transport/http1_head.h"
#include "core/transport/http_inflate.h"

#include <QHash>
#include <algorithm>

namespace {

using orvane::Http1Body;
using orvane::Http1Head;

struct ReplyRun
{
    enum class End { Whole, Open, HeadFailed, Broken, NotUnpacked, TooLarge };
    End end = End::Open;
    QByteArray body;

    bool failed() const { return end != End::Whole && end != End::Open; }
};

void checkHead(const Http1Head &head, qsizetype available)
{
    if (head.read == Http1Head::Read::More || head.read == Http1Head::Read::Failed)
        return;
    FUZZ_CHECK(head.size > 0 && head.size <= available && head.size <= orvane::kHttp1MaxHeadBytes);
    FUZZ_CHECK(head.status >= 100 && head.status <= 999);
    FUZZ_CHECK(head.headers.size() <= orvane::kHttp1MaxHeaderLines);
    QHash<QByteArray, bool> names;
    for (const auto &[name, value] : head.headers) {
        FUZZ_CHECK(!name.isEmpty() && !names.contains(name.toLower()));
        names.insert(name.toLower(), true);
        FUZZ_CHECK(!value.contains('\r') && !value.contains('\n') && !value.contains('\0'));
    }
}

// What Http1Reply does with the arrivals: heads until the final one, then the body.
ReplyRun runReply(const QByteArray &wire, const std::vector<qsizetype> &cuts, qint64 limit)
{
    ReplyRun run;
    QByteArray in;
    Http1Body body;
    bool inBody = false;
    qsizetype from = 0;
    for (size_t i = 0; i <= cuts.size(); ++i) {
        const qsizetype to = i < cuts.size() ? cuts[i] : wire.size();
        in += wire.mid(from, to - from);
        from = to;
        while (!inBody) {
            const Http1Head head = orvane::readHttp1Head(in);
            checkHead(head, in.size());
            if (head.read == Http1Head::Read::More)
                break;
            if (head.read == Http1Head::Read::Failed) {
                run.end = ReplyRun::End::HeadFailed;
                return run;
            }
            in.remove(0, head.size);
            if (head.read == Http1Head::Read::Interim)
                continue;
            const orvane::Http1BodyPlan plan = orvane::http1BodyPlan(head, false);
            if (!plan.sound) {
                run.end = ReplyRun::End::HeadFailed;
                return run;
            }
            body = Http1Body(plan, limit);
            if (body.pastLimit()) {
                run.end = ReplyRun::End::TooLarge;
                return run;
            }
            inBody = true;
        }
        if (!inBody)
            continue;
        do {
            const qsizetype before = run.body.size();
            switch (body.feed(in, run.body)) {
            case Http1Body::Fed::Going: break;
            case Http1Body::Fed::Broken: run.end = ReplyRun::End::Broken; return run;
            case Http1Body::Fed::NotUnpacked: run.end = ReplyRun::End::NotUnpacked; break;
            case Http1Body::Fed::TooLarge: run.end = ReplyRun::End::TooLarge; break;
            }
            FUZZ_CHECK(run.body.size() <= limit);
            FUZZ_CHECK(run.body.size() - before <= Http1Body::kStepBytes + orvane::HttpInflate::kStepBytes);
            if (run.end != ReplyRun::End::Open) {
                FUZZ_CHECK(run.body.size() == before);
                return run;
            }
        } while (body.pending());
        if (body.framed()) {
            run.end = body.unpackedWhole() ? ReplyRun::End::Whole : ReplyRun::End::NotUnpacked;
            return run;
        }
    }
    if (inBody) {
        body.closed();
        if (body.framed())
            run.end = body.unpackedWhole() ? ReplyRun::End::Whole : ReplyRun::End::NotUnpacked;
    }
    return run;
}

} // namespace

ORVANE_FUZZ_TARGET(http1_reply, orvane::fuzz::App::Core)(const uint8_t *data, size_t size)
{
    orvane::fuzz::Input input(data, size);
    static constexpr qint64 kLimits[] = {64, 4096, 65536, qint64(1) << 20};
    const qint64 limit = kLimits[input.below(4)];
    const size_t splits = input.below(8);
    quint32 seed = quint32(input.byte()) << 8 | input.byte();
    const QByteArray wire = input.rest();

    const ReplyRun whole = runReply(wire, {}, limit);
    std::vector<qsizetype> cuts;
    if (!wire.isEmpty()) {
        for (size_t i = 0; i < splits; ++i) {
            seed = seed * 1103515245u + 12345u;
            cuts.push_back(qsizetype((seed >> 8) % quint32(wire.size())));
        }
    }
    std::sort(cuts.begin(), cuts.end());
    const ReplyRun split = runReply(wire, cuts, limit);
    // A fault is found whatever the arrivals; a body read without one is the same body.
    FUZZ_CHECK(whole.failed() == split.failed());
    if (!whole.failed()) {
        FUZZ_CHECK(whole.end == split.end);
        FUZZ_CHECK(whole.body == split.body);
    }
    return 0;
}
