/*
 * Checks the three steps that turn received bytes into a response: finding where a body ends,
 * reading the head in front of it, and unpacking gzip. Each is run on literal bytes without a
 * connection. The tests keep apart input that is malformed, input that is sound but incomplete,
 * and input that has properly ended, since a cut-off body must not pass for a whole one.
 */
#include "core/transport/http1_framing.h"
#include "core/transport/http1_head.h"
#include "core/transport/http_inflate.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Mode = Http1Framing::Mode;

// Sound and whole are separate: "hel" for a length of 5 breaks no rule but is not whole. The
// length counts only in Length mode; the other rows pass 0.
struct FramingCase
{
    const char *name;
    Mode mode;
    qint64 length;
    QByteArray wire;
    bool sound;       // the framing read without a fault
    bool whole;       // the body ended before the connection closed
    QByteArray body;  // what was read as the body
    QByteArray after; // left over after the body
};

// Fed one byte at a time as well as all at once: where the reads split must not matter.
TEST(Http1Framing, TellsAWholeBodyFromOneCutOff)
{
    // In the first chunked row, 5 takes "hello", 6 takes " world" with its extension ignored, and
    // 0 plus the empty line ends the body. Without that empty line the body is not whole. A size
    // line that is cut off stays in the input, hence the "1" left over. The size in the 2^60 row
    // is a 1 with 15 hex zeros, 16^15, and is already refused.
    const FramingCase cases[] = {
        {"length", Mode::Length, 5, "hello", true, true, "hello", ""},
        {"length, more behind", Mode::Length, 5, "helloHTTP", true, true, "hello", "HTTP"},
        {"length, short", Mode::Length, 5, "hel", true, false, "hel", ""},
        {"chunks and last chunk", Mode::Chunked, 0, "5\r\nhello\r\n6;x=1\r\n world\r\n0\r\n\r\n", true, true,
         "hello world", ""},
        {"upper-case size, trailer", Mode::Chunked, 0, "A\r\n0123456789\r\n0\r\nX-T: 1\r\n\r\n", true, true,
         "0123456789", ""},
        {"no last chunk", Mode::Chunked, 0, "5\r\nhello\r\n", true, false, "hello", ""},
        {"last chunk without the empty line", Mode::Chunked, 0, "5\r\nhello\r\n0\r\n", true, false, "hello", ""},
        {"cut inside a chunk", Mode::Chunked, 0, "5\r\nhel", true, false, "hel", ""},
        {"cut inside a size line", Mode::Chunked, 0, "5\r\nhello\r\n1", true, false, "hello", "1"},
        {"size that is not hex", Mode::Chunked, 0, "5\r\nhello\r\nzz\r\n", false, false, "hello", ""},
        {"empty size", Mode::Chunked, 0, "\r\n", false, false, "", ""},
        {"chunk longer than its size", Mode::Chunked, 0, "2\r\nhello\r\n0\r\n\r\n", false, false, "he", ""},
        {"size past 2^60", Mode::Chunked, 0, "1000000000000000\r\n", false, false, "", ""},
        {"until close", Mode::UntilClose, 0, "all of it", true, false, "all of it", ""},
        {"empty", Mode::Empty, 0, "", true, true, "", ""},
    };
    for (const FramingCase &c : cases) {
        for (const bool byteByByte : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byteByByte ? ", byte by byte" : ""));
            Http1Framing framing(c.mode, c.length);
            QByteArray body;
            QByteArray in;
            bool sound = true;
            // Steps by one byte or by the whole input, and stops at the first fault. The empty row
            // makes no pass at all, so its framing must be complete from the start.
            for (qsizetype i = 0; i < c.wire.size() && sound; i += byteByByte ? 1 : c.wire.size()) {
                in += c.wire.mid(i, byteByByte ? 1 : c.wire.size());
                // Consumed bytes leave the input and the rest waits for the next pass, as "HTTP"
                // does behind a body of 5.
                sound = framing.feed(in, body);
            }
            EXPECT_EQ(sound, c.sound);
            EXPECT_EQ(framing.complete(), c.whole);
            EXPECT_EQ(body, c.body);
            // After a fault the leftover bytes are not checked.
            if (c.sound)
                EXPECT_EQ(in, c.after);
            // Closing completes only a body that runs until close; a short length or a missing
            // last chunk stays incomplete.
            framing.closed();
            EXPECT_EQ(framing.complete(), c.whole || (c.mode == Mode::UntilClose && c.sound));
        }
    }
}

TEST(Http1Head, ReadsAHeadOffTheFrontOfTheBytes)
{
    using Read = Http1Head::Read;
    QByteArray manyLines = "HTTP/1.1 200 OK\r\n";
    // The bound is inclusive, which gives one header line more than the limit.
    for (int i = 0; i <= kHttp1MaxHeaderLines; ++i)
        manyLines += "X-" + QByteArray::number(i) + ": v\r\n";
    const struct
    {
        const char *name;
        QByteArray bytes;
        Read read;
        int status;
        QByteArray headers; // name=value;… as kept
    } cases[] = {
        {"not all there", "HTTP/1.1 200 OK\r\nA: 1\r\n", Read::More, 0, ""},
        {"interim", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n\r\n", Read::Interim, 100, ""},
        {"repeated names joined, first spelling kept", "HTTP/1.0 404 Not Found\r\nSet-A: 1\r\nB:2\r\nset-a:  3 \r\n\r\nbody",
         Read::Final, 404, "Set-A=1, 3;B=2;"},
        {"bare line feeds", "HTTP/1.1 204 \nA: 1\r\n\r\n", Read::Final, 204, "A=1;"},
        {"folded line", "HTTP/1.1 200 OK\r\nA: 1\r\n 2\r\n\r\n", Read::Failed, 0, ""},
        {"name that is not a token", "HTTP/1.1 200 OK\r\nA B: 1\r\n\r\n", Read::Failed, 0, ""},
        {"carriage return inside a line", "HTTP/1.1 200 OK\r\nA: 1\r2\r\n\r\n", Read::Failed, 0, ""},
        {"status of two digits", "HTTP/1.1 20 OK\r\n\r\n", Read::Failed, 0, ""},
        {"status of four digits", "HTTP/1.1 2000 OK\r\n\r\n", Read::Failed, 0, ""},
        {"another protocol", "ICY 200 OK\r\n\r\n", Read::Failed, 0, ""},
        {"one line past the limit", manyLines + "\r\n", Read::Failed, 0, ""},
        {"no end within the size limit", "HTTP/1.1 200 OK\r\nA: " + QByteArray(kHttp1MaxHeadBytes, 'a'), Read::Failed, 0,
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Http1Head head = readHttp1Head(c.bytes);
        EXPECT_EQ(head.read, c.read);
        // Without a complete head, status, size and headers have no expected values.
        if (c.read != Read::Interim && c.read != Read::Final)
            continue;
        EXPECT_EQ(head.status, c.status);
        // The size includes the empty line but nothing after it, so "body" in the 404 row stays
        // outside.
        EXPECT_EQ(c.bytes.left(head.size).right(4), "\r\n\r\n");
        QByteArray kept;
        for (const auto &[name, value] : head.headers)
            kept += name + '=' + value + ';';
        EXPECT_EQ(kept, c.headers);
    }
}

TEST(HttpInflate, AStreamCountsOnlyWhenItEnded)
{
    // {"code":0,"data":{"n":2}} packed with gzip.
    const QByteArray gzipped = QByteArray::fromHex(
        "1f8b0800000000000203ab564ace4f4955b232d0514a492c4954b2aa56ca53b232aaad05006c02fda819000000");
    QByteArray out;
    HttpInflate whole;
    EXPECT_EQ(whole.feed(gzipped, out), HttpInflate::Fed::Unpacked);
    EXPECT_TRUE(whole.ended());
    EXPECT_EQ(out, R"({"code":0,"data":{"n":2}})");

    HttpInflate cut;
    out.clear();
    // A gzip stream ends with an 8-byte checksum and length. Cutting 6 bytes leaves the packed
    // data intact, so feeding succeeds and only ended() reveals the cut.
    EXPECT_EQ(cut.feed(gzipped.left(gzipped.size() - 6), out), HttpInflate::Fed::Unpacked);
    EXPECT_FALSE(cut.ended());

    HttpInflate garbage;
    EXPECT_EQ(garbage.feed("this is not gzip at all!", out), HttpInflate::Fed::Broken);
}

} // namespace
} // namespace orvane
