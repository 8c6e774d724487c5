/*
 * Pins how request addresses and header values are put together before anything is sent.
 * buildCoreUrl joins a base, a path and a query into a QUrl, absoluteUrlFor also accepts a path
 * that is already a full address, and the segment and header helpers refuse text that would change
 * the structure around it. The tests are mostly tables of inputs with exact results, and they need
 * neither a server nor an event loop.
 */
#include "core/transport/core_exception.h"
#include "core/transport/core_url.h"
#include "core/transport/errors.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// One trailing slash of the base is dropped, so a base ending in "//" keeps one of the two. In the
// query a space becomes "+", while other reserved or non-ASCII characters become percent-encoded
// UTF-8. A pair with a null value is written as a bare key: a=1 followed by b gives "?a=1&b".
TEST(CoreUrl, JoinsBaseAndPath)
{
    const struct
    {
        const char *base;
        const char *path;
        TextPairs query;
        const char *expected;
    } cases[] = {
        {"https://a.example", "/api/v1/x", {}, "https://a.example/api/v1/x"},
        {"https://a.example/", "/api/v1/x", {}, "https://a.example/api/v1/x"},
        {"https://a.example//", "/api/v1/x", {}, "https://a.example//api/v1/x"},
        {"https://a.example", "/s", {{QStringLiteral("q"), QStringLiteral("a b")}}, "https://a.example/s?q=a+b"},
        {"https://a.example", "/s", {{QStringLiteral("k"), QStringLiteral("中/&=~")}},
         "https://a.example/s?k=%E4%B8%AD%2F%26%3D~"},
        {"https://a.example", "/s", {{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b"), QString()}},
         "https://a.example/s?a=1&b"},
    };
    for (const auto &c : cases) {
        const QUrl url = buildCoreUrl(QString::fromUtf8(c.base), QString::fromUtf8(c.path), c.query);
        // FullyEncoded compares the escaped form. QUrl's default formatting decodes characters
        // such as 中, which would hide a missing escape.
        EXPECT_EQ(url.toString(QUrl::FullyEncoded).toStdString(), c.expected);
    }
}

TEST(CoreUrl, EmptyQueryAddsNoQuestionMark)
{
    // hasQuery is also true for a bare trailing "?", so this catches an empty query that was set
    // instead of left out.
    EXPECT_FALSE(buildCoreUrl(QStringLiteral("https://a.example"), QStringLiteral("/x"), {}).hasQuery());
}

TEST(CoreUrl, BaseThatGivesNoUrlIsAFormatFailure)
{
    EXPECT_THROW(buildCoreUrl(QStringLiteral("::not a base"), QStringLiteral("/x"), {}), FormatException);
}

// The path is trimmed and gets its leading slash if it has none. A full http or https address
// ignores the base, and an empty path yields the base with its slash.
TEST(CoreUrl, AbsoluteUrl)
{
    const QString base = QStringLiteral("https://a.example/");
    const struct
    {
        const char *path;
        const char *expected;
    } cases[] = {
        {"  /avatars/1.png  ", "https://a.example/avatars/1.png"},
        {"avatars/1.png", "https://a.example/avatars/1.png"},
        {"https://cdn.example/x.png", "https://cdn.example/x.png"},
        {"http://cdn.example/x.png", "http://cdn.example/x.png"},
        {"", "https://a.example/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(absoluteUrlFor(base, QString::fromUtf8(c.path)).toStdString(), c.expected) << c.path;
}

TEST(CoreUrl, PathSegmentsCannotReachAnotherPath)
{
    EXPECT_EQ(encodePathSegment(QStringLiteral("tags/7")), QStringLiteral("tags%2F7"));
    EXPECT_EQ(encodePathSegment(QStringLiteral("../x?y#z")), QStringLiteral("..%2Fx%3Fy%23z"));
    // Only an empty id and the exact names "." and ".." are refused; longer runs of dots and a
    // leading dot are ordinary text.
    EXPECT_EQ(encodePathSegment(QStringLiteral("...")), QStringLiteral("..."));
    EXPECT_EQ(encodePathSegment(QStringLiteral(".a")), QStringLiteral(".a"));
    // Percent-encoding keeps the dots, and the URL parser would fold these into the path.
    for (const QString &id : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        try {
            encodePathSegment(id);
            ADD_FAILURE() << "accepted " << id.toStdString();
        } catch (const CoreException &e) {
            // The refusal is made locally, so there is no HTTP status to report and it stays 0.
            EXPECT_EQ(e.status(), 0);
            EXPECT_EQ(e.message(), QStringLiteral("缺少有效的编号"));
        }
    }
}

TEST(CoreUrl, HeaderValuesKeepToOneLine)
{
    EXPECT_TRUE(headerValueSafe(QStringLiteral("Bearer a.b-c_d~e/f+g=")));
    EXPECT_TRUE(headerValueSafe(QStringLiteral("中文 \t值")));
    for (const QString &value : {QStringLiteral("a\rb"), QStringLiteral("a\nb"), QStringLiteral("a") + QChar(0)}) {
        EXPECT_FALSE(headerValueSafe(value));
        // headerValueBytes throws for the same values that headerValueSafe rejects, so a caller
        // that skips the check still cannot obtain the bytes.
        EXPECT_THROW(headerValueBytes(value), CoreException);
    }
}

} // namespace
} // namespace orvane
