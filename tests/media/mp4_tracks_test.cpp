/*
 * Checks the MP4 walker on byte strings built by the fixtures, where the expected answer follows
 * from how the boxes are laid out. readMp4Tracks gives nullopt when it reaches no recognised
 * sample entry, and a result with an empty avc when it finds such an entry but no usable AVC
 * configuration. The table of cases pins that difference along with the size, depth and count
 * limits. The next test repeats the walk on cut and corrupted input, and the last one checks the
 * text that h264ProfileLevelLabel and its two formatters make from the numbers.
 */
#include "media/video/mp4_tracks.h"
#include "mp4_fixtures.h"

#include <gtest/gtest.h>
#include <random>

namespace orvane::media {
namespace {

using namespace orvane::media::mp4fx;

// One row of the walker table. A row with tracks true and level 0 stands for a file whose sample
// entry is recognised though no AVC configuration could be read from it.
struct WalkCase
{
    const char *name;
    QByteArray file;
    bool tracks;             // any recognised sample entry
    int level;               // the AVC level read, 0 for none
};

// Wraps from the inside out, so the innermost box is a moov and the types alternate outwards:
// nested(1, s) is moov{s}, nested(2, s) is trak{moov{s}}. An even depth therefore puts a trak at
// the top level, which the walker has to enter just as it does a moov.
QByteArray nested(int depth, const QByteArray &inner)
{
    QByteArray b = inner;
    for (int i = 0; i < depth; ++i)
        b = mp4Box(i % 2 ? "trak" : "moov", b);
    return b;
}

// Filler entries of 8 bytes, a bare header each. They are well formed, so they use up the entry
// count, but their type does not make the walker report tracks.
QList<QByteArray> junkEntries(int n)
{
    return QList<QByteArray>(n, mp4Box("junk", {}));
}

const QByteArray kFtyp = mp4Box("ftyp", QByteArray("isom") + mp4U32Bytes(0));

TEST(Mp4TracksTest, WalkerFollowsEveryBoundOfTheFile)
{
    const QByteArray stsd41 = mp4Stsd({mp4Avc1(100, 41)});
    // The content of a moov without its header, so that the cases can wrap it in a header with
    // size 0, a 64-bit size or a false one. Dropping its first 8 bytes with mid(8) leaves the
    // trak's payload.
    const QByteArray inMoov = mp4Box("trak", mp4Box("mdia", mp4Box("minf", mp4Box("stbl", stsd41))));
    // Bad sizes end the level they occur in, and what was read before stays. In the wrapping case
    // kFtyp takes 16 bytes, so the moov starts at 16, and 16 + FFFFFFFFFFFFFFF0 is 0 in 64 bits:
    // an unchecked sum would send the walk back to the file's start. Entries stop at the 32nd even
    // if 1000 are declared, hence the pair with 31 and 32 fillers before the avc1.
    const QList<WalkCase> cases = {
        {"plain file", mp4AvcFile(100, 41), true, 41},
        {"moov of size 0 runs to the end", kFtyp + mp4Box("moov", inMoov, 0), true, 41},
        {"64-bit box size followed", kFtyp + mp4LargeBox("free", QByteArray(5, 'x')) + mp4LargeBox("moov", inMoov),
         true, 41},
        {"64-bit size with under 16 bytes left ends the level",
         kFtyp + mp4Box("moov", mp4U32Bytes(1) + QByteArray("trak") + QByteArray(4, '\0')) + mp4Box("moov", inMoov),
         true, 41},
        {"64-bit size with under 16 bytes left inside moov", kFtyp + mp4Box("moov", mp4U32Bytes(1) + QByteArray("trak1234")),
         false, 0},
        {"64-bit size past the input", kFtyp + mp4U32Bytes(1) + QByteArray("moov") + QByteArray::fromHex("7FFFFFFFFFFFFFFF")
                                            + inMoov,
         false, 0},
        {"64-bit size that wraps", kFtyp + mp4U32Bytes(1) + QByteArray("moov") + QByteArray::fromHex("FFFFFFFFFFFFFFF0")
                                       + inMoov,
         false, 0},
        {"child past its container ends that level", kFtyp + mp4Box("moov", mp4Box("trak", inMoov.mid(8), 100000)),
         false, 0},
        {"top box past the input after a good moov", kFtyp + mp4Box("moov", inMoov) + mp4Box("mdat", {}, 1 << 30), true,
         41},
        {"size below the header stops", kFtyp + mp4Box("free", {}, 4) + mp4Box("moov", inMoov), false, 0},
        {"nesting 8 deep is read", nested(8, stsd41), true, 41},
        {"nesting 9 deep is not entered", nested(9, stsd41), false, 0},
        {"stsd of other case is not read", nested(2, mp4Box("STSD", stsd41.mid(8))), false, 0},
        {"edts is walked", nested(1, mp4Box("edts", stsd41)), true, 41},
        {"unknown boxes are skipped", nested(1, mp4Box("udta", stsd41)), false, 0},
        {"1000 entries declared, the 32nd read", nested(1, mp4Stsd(junkEntries(31) << mp4Avc1(77, 31), 1000)), true, 31},
        {"1000 entries declared, the 33rd never", nested(1, mp4Stsd(junkEntries(32) << mp4Avc1(77, 31), 1000)), false, 0},
        {"count smaller than the entries", nested(1, mp4Stsd({mp4Box("junk", {}), mp4Avc1(77, 31)}, 1)), false, 0},
        {"stsd payload under 8 bytes", nested(1, mp4Box("stsd", QByteArray(7, '\x01'))), false, 0},
        {"entry past the payload records its type only",
         nested(1, mp4Stsd({mp4Box("avc1", mp4Avc1(100, 41).mid(8), 5000)})), true, 0},
        {"entry size below 8 stops after its type", nested(1, mp4Stsd({mp4Box("hvc1", {}, 3), mp4Avc1(100, 41)})), true,
         0},
        {"upper-case entry type is recognised", nested(1, mp4Stsd({mp4VisualEntry("AVC1", mp4AvcC(1, 100, 40))})), true,
         40},
        {"hvc1 only: tracks without AVC", mp4File(mp4Stsd({mp4VisualEntry("hvc1", mp4AvcC(1, 100, 51))})), true, 0},
        {"audio only", mp4File(mp4Stsd({mp4Box("mp4a", QByteArray(28, '\0'))})), true, 0},
        {"avcC version 0 is nothing", mp4File(mp4Stsd({mp4VisualEntry("avc1", mp4AvcC(0, 100, 41))})), true, 0},
        {"avcC profile 0 is nothing", mp4File(mp4Stsd({mp4VisualEntry("avc1", mp4AvcC(1, 0, 41))})), true, 0},
        {"avcC level 0 is nothing", mp4File(mp4Stsd({mp4VisualEntry("avc1", mp4AvcC(1, 100, 0))})), true, 0},
        {"a bad avcC ends that entry's read",
         mp4File(mp4Stsd({mp4VisualEntry("avc1", mp4AvcC(0, 100, 41) + mp4AvcC(1, 100, 42))})), true, 0},
        {"a short avcC is passed over",
         mp4File(mp4Stsd({mp4VisualEntry("avc1", mp4Box("avcC", "\x01\x64\x00") + mp4AvcC(1, 100, 42))})), true, 42},
        {"a later entry fills a failed read",
         mp4File(mp4Stsd({mp4VisualEntry("avc1", mp4AvcC(0, 1, 1)), mp4Avc1(100, 42), mp4Avc1(66, 30)})), true, 42},
        {"the first configuration wins", mp4File(mp4Stsd({mp4Avc1(66, 30), mp4Avc1(100, 42)})), true, 30},
        {"entry too short for its fixed fields", mp4File(mp4Stsd({mp4Box("avc1", QByteArray(70, '\0'))})), true, 0},
        {"avcC of size 0 runs to the entry's end",
         mp4File(mp4Stsd({mp4VisualEntry("avc1", mp4Box("avcC", QByteArray::fromHex("01640029"), 0))})), true, 41},
        {"under 16 bytes", mp4Box("moov", {}) + QByteArray(7, '\0'), false, 0},
        {"empty", QByteArray(), false, 0},
    };
    for (const WalkCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A detached copy, so the sanitizer sees any read past the file's last byte.
        const QByteArray exact(c.file.constData(), c.file.size());
        const auto tracks = readMp4Tracks(exact);
        ASSERT_EQ(tracks.has_value(), c.tracks);
        // The assertion above also lets matching nullopt rows through, so the result has to be
        // tested before it is dereferenced.
        if (tracks)
            EXPECT_EQ(tracks->avc ? tracks->avc->level : 0, c.level);
    }
}

TEST(Mp4TracksTest, TruncatedAndRandomFilesNeverReadPastTheirEnd)
{
    // The second entry is audio, so the walk goes on past the avc1 and must still keep the
    // configuration it read there.
    const QByteArray file = mp4File(mp4Stsd({mp4Avc1(100, 41), mp4Box("mp4a", QByteArray(28, '\0'))}));
    // Until the moov is whole it runs past the input and the walk stops; from then on it is read.
    const qsizetype moovEnd = file.indexOf("mdat") - 4;
    // Runs over both ends, the empty input and the whole file. The mdat has no payload here, so
    // lengths from moovEnd on cut nothing but its 8-byte header, and a cut header at the top level
    // must not undo the moov already read.
    for (qsizetype n = 0; n <= file.size(); ++n) {
        const auto tracks = readMp4Tracks(QByteArray(file.constData(), n));
        if (n < moovEnd)
            EXPECT_FALSE(tracks.has_value()) << n;
        else
            EXPECT_TRUE(tracks && tracks->avc == (AvcDecoderConfig{100, 41})) << n;
    }
    // A fixed seed makes the same mutations on every run, so a failing round can be repeated.
    std::mt19937 rng(7613);
    for (int round = 0; round < 4000; ++round) {
        QByteArray mutated = file;
        const int flips = 1 + int(rng() % 6);
        for (int i = 0; i < flips; ++i)
            mutated[qsizetype(rng() % quint32(mutated.size()))] = char(rng() & 0xFF);
        // The + 1 lets the cut keep the whole file as well as nothing at all.
        const QByteArray cut(mutated.constData(), qsizetype(rng() % quint32(mutated.size() + 1)));
        // The result is not checked, since a changed byte may or may not leave a readable file.
        // The round passes if neither call crashes or trips the sanitizer.
        readMp4Tracks(cut);
        h264ProfileLevelLabel(cut);
    }
    for (int round = 0; round < 500; ++round) {
        QByteArray noise(qsizetype(rng() % 512), '\0');
        for (char &c : noise)
            c = char(rng() & 0xFF);
        // Plant container types so the walker goes deeper than noise alone would take it.
        for (qsizetype at = 4; at + 4 <= noise.size(); at += 37)
            noise.replace(at, 4, QByteArray(round % 2 ? "stsd" : "moov"));
        readMp4Tracks(QByteArray(noise.constData(), noise.size()));
    }
}

TEST(Mp4TracksTest, LabelsNameProfileAndLevel)
{
    EXPECT_EQ(h264ProfileLevelLabel(mp4AvcFile(100, 41)), (H264ProfileLevelLabel{"High", "4.1"}));
    EXPECT_EQ(h264ProfileLevelLabel(mp4AvcFile(77, 31)), (H264ProfileLevelLabel{"Main", "3.1"}));
    EXPECT_EQ(h264ProfileLevelLabel(mp4File(mp4Stsd({mp4VisualEntry("hvc1", {})}))),
              (H264ProfileLevelLabel{"-", "-"}));
    EXPECT_EQ(h264ProfileLevelLabel(QByteArray("not a video at all")), (H264ProfileLevelLabel{"-", "-"}));

    // Profile numbers without a name of their own become "profile" and the number, as 244 and 1
    // show.
    const QList<std::pair<int, QString>> profiles = {{66, "Baseline"}, {77, "Main"},     {88, "Extended"},
                                                     {100, "High"},    {110, "High10"},  {122, "High422"},
                                                     {144, "High444"}, {244, "profile244"}, {1, "profile1"}};
    for (const auto &[profile, name] : profiles)
        EXPECT_EQ(h264ProfileName(profile), name) << profile;
    // The level holds tenths: 41 gives 4.1 and 9 gives 0.9. Zero and negative values mean no level
    // and give a dash.
    const QList<std::pair<int, QString>> levels = {{41, "4.1"}, {31, "3.1"}, {9, "0.9"}, {10, "1.0"},
                                                   {255, "25.5"}, {0, "-"},  {-3, "-"}};
    for (const auto &[level, label] : levels)
        EXPECT_EQ(formatH264Level(level), label) << level;
}

} // namespace
} // namespace orvane::media
