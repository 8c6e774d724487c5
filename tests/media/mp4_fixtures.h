#pragma once

// MP4 files assembled box by box, so each test says exactly which structure it feeds the walker.

#include <QByteArray>
#include <QList>
#include <initializer_list>

namespace orvane::media::mp4fx {

inline QByteArray mp4U32Bytes(quint32 v)
{
    QByteArray b;
    for (int shift : {24, 16, 8, 0})
        b.append(char((v >> shift) & 0xFF));
    return b;
}

// A box with a 32-bit size (the true one unless `declared` says otherwise).
inline QByteArray mp4Box(const char *type, const QByteArray &payload, qint64 declared = -1)
{
    const quint32 size = declared >= 0 ? quint32(declared) : quint32(8 + payload.size());
    return mp4U32Bytes(size) + QByteArray(type, 4) + payload;
}

// A box with size field 1 and the real size in the 64-bit field.
inline QByteArray mp4LargeBox(const char *type, const QByteArray &payload)
{
    const quint64 size = 16 + quint64(payload.size());
    return mp4U32Bytes(1) + QByteArray(type, 4) + mp4U32Bytes(quint32(size >> 32)) + mp4U32Bytes(quint32(size))
        + payload;
}

inline QByteArray mp4AvcC(int version, int profile, int level)
{
    QByteArray p;
    p.append(char(version));
    p.append(char(profile));
    p.append(char(0)); // compatibility flags
    p.append(char(level));
    p.append(QByteArray::fromHex("FFE1")); // length size, one SPS count: enough for the reader
    return mp4Box("avcC", p);
}

// A visual sample entry: 78 bytes of fixed fields, then its child boxes.
inline QByteArray mp4VisualEntry(const char *type, const QByteArray &children)
{
    return mp4Box(type, QByteArray(78, '\0') + children);
}

inline QByteArray mp4Avc1(int profile, int level) { return mp4VisualEntry("avc1", mp4AvcC(1, profile, level)); }

inline QByteArray mp4Stsd(const QList<QByteArray> &entries, qint64 declaredCount = -1)
{
    QByteArray p = mp4U32Bytes(0);
    p += mp4U32Bytes(quint32(declaredCount >= 0 ? declaredCount : entries.size()));
    for (const QByteArray &e : entries)
        p += e;
    return mp4Box("stsd", p);
}

// ftyp, then moov/trak/mdia/minf/stbl around the given description, then an mdat that pads
// the file to `total` bytes when that is larger.
inline QByteArray mp4File(const QByteArray &stsd, qsizetype total = 0)
{
    const QByteArray hdlr = mp4Box("hdlr", QByteArray(8, '\0') + QByteArray("vide") + QByteArray(12, '\0'));
    const QByteArray stbl = mp4Box("stbl", stsd + mp4Box("stts", QByteArray(8, '\0')));
    const QByteArray minf = mp4Box("minf", mp4Box("vmhd", QByteArray(12, '\0')) + stbl);
    const QByteArray mdia = mp4Box("mdia", mp4Box("mdhd", QByteArray(24, '\0')) + hdlr + minf);
    const QByteArray moov = mp4Box("moov", mp4Box("mvhd", QByteArray(100, '\0')) + mp4Box("trak", mdia));
    QByteArray file = mp4Box("ftyp", QByteArray("isom") + mp4U32Bytes(512) + QByteArray("isomavc1")) + moov;
    const qsizetype pad = total - file.size() - 8;
    file += mp4Box("mdat", QByteArray(qMax<qsizetype>(pad, 0), '\x5A'));
    return file;
}

inline QByteArray mp4AvcFile(int profile, int level, qsizetype total = 0)
{
    return mp4File(mp4Stsd({mp4Avc1(profile, level)}), total);
}

} // namespace orvane::media::mp4fx
