/*
 * Builds a Debian package in memory from the inside out: texts become tar entries, the two tars
 * are gzipped, and the results are wrapped as members of an ar archive. The helpers return whole
 * byte arrays, so nothing touches the disk and no state is kept between calls. Values too long for
 * their fixed header fields throw rather than shift the fields behind them. Time stamps come from
 * the caller, not from the clock.
 */
#include "devserver/server/dev_deb_package.h"

#include <QList>
#include <stdexcept>
#include <zlib.h>

namespace orvane {

namespace {

constexpr qsizetype kDebTarBlock = 512;

// A right-aligned number in a fixed field (ar: decimal, space-padded on the right).
QByteArray debArField(const QByteArray &value, qsizetype width)
{
    if (value.size() > width)
        throw std::length_error("ar header field too long");
    return value + QByteArray(width - value.size(), ' ');
}

QByteArray debArMember(const QByteArray &name, const QByteArray &data, qint64 mtime)
{
    // The fields add up to 16 + 12 + 6 + 6 + 8 + 10 bytes, and the two closing characters make a
    // 60-byte header. The size field gives the real data length, without the padding newline added
    // below.
    QByteArray member = debArField(name, 16) + debArField(QByteArray::number(mtime), 12) + debArField("0", 6)
        + debArField("0", 6) + debArField("100644", 8) + debArField(QByteArray::number(data.size()), 10) + "`\n";
    member += data;
    if (data.size() % 2 != 0)
        member += '\n'; // members start on even offsets
    return member;
}

// Octal, zero-padded to width - 1 digits and ended by NUL, as ustar wants its numbers.
QByteArray debTarOctal(qint64 value, qsizetype width)
{
    // With value 0644 and width 8 the digits are "644", so four zeros go in front and a NUL
    // behind: "0000644" plus NUL, exactly 8 bytes.
    QByteArray digits = QByteArray::number(value, 8);
    if (digits.size() > width - 1)
        throw std::length_error("tar number too large");
    return QByteArray(width - 1 - digits.size(), '0') + digits + '\0';
}

void debTarPut(QByteArray &header, qsizetype offset, const QByteArray &value)
{
    // Replaces as many bytes as it writes, so the header keeps its 512 bytes as long as offset and
    // value stay inside the block.
    header.replace(offset, value.size(), value);
}

struct DebTarEntry
{
    QByteArray name; // "./usr/share/…", folders end in "/"
    QByteArray data; // empty for a folder
};

QByteArray debTarHeader(const DebTarEntry &entry, qint64 mtime)
{
    // The name field is 100 bytes wide; stopping at 99 leaves at least one NUL after the name.
    if (entry.name.size() >= 100)
        throw std::length_error("tar name too long");
    const bool folder = entry.name.endsWith('/');
    QByteArray header(kDebTarBlock, '\0');
    debTarPut(header, 0, entry.name);
    debTarPut(header, 100, debTarOctal(folder ? 0755 : 0644, 8));
    debTarPut(header, 108, debTarOctal(0, 8));
    debTarPut(header, 116, debTarOctal(0, 8));
    debTarPut(header, 124, debTarOctal(entry.data.size(), 12));
    debTarPut(header, 136, debTarOctal(mtime, 12));
    debTarPut(header, 148, QByteArray(8, ' ')); // counted as blanks while summing
    header[156] = folder ? '5' : '0';
    // The literal is split so that the zeros are not read as part of the octal escape, and the
    // length is given because the text holds a NUL.
    debTarPut(header, 257, QByteArray("ustar\0" "00", 8));
    debTarPut(header, 265, "root");
    debTarPut(header, 297, "root");
    unsigned sum = 0;
    // Summed as unsigned bytes, since plain char may be signed and bytes above 127 would then
    // lower the sum.
    for (const char byte : std::as_const(header))
        sum += static_cast<unsigned char>(byte);
    // The checksum has its own layout: six octal digits, a NUL and a blank. A sum of 5000 is 11610
    // in octal and is stored as "011610", NUL, blank. It must be written last, as any later change
    // to the header would make it wrong.
    debTarPut(header, 148, debTarOctal(sum, 7) + ' ');
    return header;
}

QByteArray debTar(const QList<DebTarEntry> &entries, qint64 mtime)
{
    QByteArray tar;
    for (const DebTarEntry &entry : entries) {
        tar += debTarHeader(entry, mtime);
        tar += entry.data;
        // Entries start on block borders: 700 bytes of data leave a rest of 188 and get 324 zero
        // bytes. Data that fills its blocks exactly, or is empty, gets none.
        if (const qsizetype rest = entry.data.size() % kDebTarBlock; rest != 0)
            tar += QByteArray(kDebTarBlock - rest, '\0');
    }
    tar += QByteArray(2 * kDebTarBlock, '\0'); // the end of the archive
    return tar;
}

QByteArray debGzip(const QByteArray &data)
{
    z_stream stream = {};
    // 15 + 16: a gzip wrapper rather than a bare zlib stream.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound gives the largest possible output, so a single deflate call with Z_FINISH can
    // complete and no loop is needed.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    // Taken before deflateEnd, which releases the stream's memory; that in turn comes before the
    // result check, so a failure leaks nothing.
    const qsizetype written = qsizetype(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate");
    out.truncate(written);
    return out;
}

} // namespace

QByteArray devTestDebPackage(const QString &version, qint64 mtimeSeconds)
{
    const QByteArray name(kDevTestPackageName);
    // The further lines of the description begin with a blank because the control format would
    // otherwise read them as new fields.
    const QByteArray control = "Package: " + name + "\nVersion: " + version.toLatin1()
        + "\nArchitecture: all\nMaintainer: Orvane developers <dev@example.invalid>\nSection: misc\nPriority: optional\n"
          "Installed-Size: 1\nDescription: Orvane development server test update\n"
          " A package the development server publishes to try the client's update download;\n"
          " it installs one note and nothing else.\n";
    const QByteArray doc = "./usr/share/doc/" + name + "/";
    const QByteArray note = "Published by the Orvane development server as test release " + version.toLatin1() + ".\n";
    const QByteArray controlTar = debTar({{"./", {}}, {"./control", control}}, mtimeSeconds);
    // Parent folders are listed before what they contain, so unpacking in order finds each folder
    // already made.
    const QByteArray dataTar = debTar({{"./", {}}, {"./usr/", {}}, {"./usr/share/", {}}, {"./usr/share/doc/", {}},
                                       {doc, {}}, {doc + "README", note}},
                                      mtimeSeconds);
    // The order is part of the format: the version member comes first, then control, then data.
    return "!<arch>\n" + debArMember("debian-binary", "2.0\n", mtimeSeconds)
        + debArMember("control.tar.gz", debGzip(controlTar), mtimeSeconds)
        + debArMember("data.tar.gz", debGzip(dataTar), mtimeSeconds);
}

} // namespace orvane
