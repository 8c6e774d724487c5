/*
 * Checks three ways to compute an MD5 digest against each other and against published vectors:
 * from bytes in memory, from a file, and from a file read in chunks. Test files live in a
 * temporary folder that is removed when the test ends. Paths that cannot be read must raise
 * Failure.
 */
#include "core/transport/errors.h"
#include "core/base/md5.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

struct Md5Vector
{
    const char *input;
    const char *digest;
};

// The test suite of RFC 1321, appendix A.5.
const Md5Vector kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

// Returns after the local QFile has closed, so the content is flushed before a digest reads it.
// The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
QString md5WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(content), content.size());
    return path;
}

TEST(Md5, Rfc1321SuiteInEveryForm)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Md5Vector &v : kRfc1321Suite) {
        const QByteArray input(v.input);
        const QString expected = QString::fromLatin1(v.digest);
        EXPECT_EQ(md5Hex(input), expected) << v.input;
        const QString path = md5WriteFile(dir, QStringLiteral("v%1").arg(n++), input);
        EXPECT_EQ(md5HexOfFile(path), expected) << v.input;
        EXPECT_EQ(md5HexOfFileChunked(path), expected) << v.input;
    }
}

TEST(Md5, ChunkedFileMatchesAcrossChunkBoundaries)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // One byte below, at and above 65536, then a longer file that is no multiple of it: 200003 = 3
    // * 65536 + 3395.
    for (const qsizetype size : {qsizetype(65535), qsizetype(65536), qsizetype(65537), qsizetype(200003)}) {
        QByteArray content(size, Qt::Uninitialized);
        // The pattern repeats only after 256 bytes, so dropped or swapped bytes near a boundary
        // change the digest.
        for (qsizetype i = 0; i < size; ++i)
            content[i] = char((i * 131 + 7) & 0xFF);
        const QString path = md5WriteFile(dir, QStringLiteral("big%1").arg(size), content);
        EXPECT_EQ(md5HexOfFileChunked(path), md5Hex(content)) << size;
        EXPECT_EQ(md5HexOfFile(path), md5Hex(content)) << size;
    }
}

TEST(Md5, MissingFileFails)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("nothing-here"));
    EXPECT_THROW(md5HexOfFile(missing), Failure);
    EXPECT_THROW(md5HexOfFileChunked(missing), Failure);
    EXPECT_THROW(md5HexOfFileChunked(dir.path()), Failure); // a folder cannot be read as a file
}

} // namespace
} // namespace orvane
