/*
 * Times building a word-matching automaton, scanning about 1 MB of text with it, and hashing a 100
 * MiB file, both in this process and with the system's tool. The words, text and file content come
 * from generators with fixed seeds, so repeated runs measure the same input. The text and the file
 * are made on first use, before the timed loops, and kept for the rest of the program; both
 * hashing cases read that one file.
 */
#include "sensitive/aho_corasick.h"
#include "sensitive/sha256_hex.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace orvane {
namespace {

constexpr int kLexiconWords = 20'000;
constexpr qsizetype kTextBytes = 1 << 20;
constexpr qsizetype kFileBytes = 100LL << 20;

// Words share their first characters with the text but end on characters the text never
// holds, so the automaton walks deep paths and the scan runs to the end instead of stopping
// at a first match.
QChar commonHan(QRandomGenerator &random) { return QChar(char16_t(0x4E00 + random.bounded(3000))); }
// U+9F00 to U+9F63, well clear of the common range, which ends at U+59B7.
QChar rareHan(QRandomGenerator &random) { return QChar(char16_t(0x9F00 + random.bounded(100))); }
QChar commonLetter(QRandomGenerator &random) { return QChar(char16_t(u'a' + random.bounded(20))); } // a..t
QChar rareLetter(QRandomGenerator &random) { return QChar(char16_t(u'u' + random.bounded(6))); }   // u..z

QStringList benchLexicon()
{
    QRandomGenerator random(12);
    QStringList words;
    words.reserve(kLexiconWords);
    for (int n = 0; n < kLexiconWords; ++n) {
        QString word;
        // One word in four is ASCII, 4 to 8 letters; the others are 2 to 4 Han characters. The
        // loops start at 1 to leave the last place for the rare character: length 4 gives three
        // common letters and one rare.
        if (n % 4 == 3) {
            const int length = 4 + int(random.bounded(5));
            for (int i = 1; i < length; ++i)
                word.append(commonLetter(random));
            word.append(rareLetter(random));
            // Every second ASCII word gets a capital: n = 3 does, n = 7 does not.
            if (n % 8 == 3)
                word[0] = word[0].toUpper();
        } else {
            const int length = 2 + int(random.bounded(3));
            for (int i = 1; i < length; ++i)
                word.append(commonHan(random));
            word.append(rareHan(random));
        }
        words.append(word);
    }
    return words;
}

// About 1 MB in UTF-8: runs of Chinese with ASCII words, spaces and punctuation between them.
const QString &benchText()
{
    static const QString text = [] {
        QRandomGenerator random(34);
        QString s;
        // Keeps the UTF-8 size as the text grows, so it need not be encoded to find its length.
        // ASCII counts one byte per character, Han and the full-width comma three: 4 Han and a
        // comma add 15. The last run may overshoot the target by at most 71 bytes.
        qsizetype utf8 = 0;
        while (utf8 < kTextBytes) {
            if (random.bounded(3) == 0) {
                const int length = 2 + int(random.bounded(8));
                for (int i = 0; i < length; ++i)
                    s.append(random.bounded(10) == 0 ? commonLetter(random).toUpper() : commonLetter(random));
                s.append(QLatin1Char(' '));
                utf8 += length + 1;
            } else {
                const int length = 4 + int(random.bounded(20));
                for (int i = 0; i < length; ++i)
                    s.append(commonHan(random));
                s.append(QChar(u'，'));
                utf8 += 3 * (length + 1);
            }
        }
        return s;
    }();
    return text;
}

void BM_LexiconBuild(benchmark::State &state)
{
    const QStringList words = benchLexicon();
    for (auto _ : state) {
        // Built and destroyed within each iteration, so the time covers both.
        const AhoCorasick automaton = AhoCorasick::build(words);
        benchmark::DoNotOptimize(automaton.nodeCount());
    }
    state.counters["words"] = kLexiconWords;
}
BENCHMARK(BM_LexiconBuild)->Unit(benchmark::kMillisecond);

void BM_LexiconScanMixedText(benchmark::State &state)
{
    const AhoCorasick automaton = AhoCorasick::build(benchLexicon());
    const QString &text = benchText();
    // Checked before timing, because a hit would let the scan end early and the figure would no
    // longer stand for the whole text.
    if (automaton.contains(text)) {
        state.SkipWithError("the bench text must not match");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(automaton.contains(text));
    // Bytes as the text's UTF-8 size, the size a user would call "1 MB of text".
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
    state.counters["utf16_units"] = double(text.size());
}
BENCHMARK(BM_LexiconScanMixedText)->Unit(benchmark::kMillisecond);

// QTemporaryDir removes its folder when destroyed, so the path is good only as long as this
// object; benchFile() keeps it in a static.
struct BenchFile
{
    QTemporaryDir dir;
    QString path;
};

const BenchFile &benchFile()
{
    static BenchFile file = [] {
        BenchFile f;
        f.path = f.dir.filePath(QStringLiteral("payload.bin"));
        QFile out(f.path);
        // On failure the path names a file that was never made; BM_Sha256File100MiB then fails to
        // open it and skips with an error.
        if (!out.open(QIODevice::WriteOnly))
            return f;
        QRandomGenerator random(56);
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        // 100 rounds of 1 MiB. fillRange counts 32-bit values, not bytes, hence the division by 4:
        // 262,144 values fill the whole chunk, which starts uninitialized.
        for (qsizetype written = 0; written < kFileBytes; written += chunk.size()) {
            random.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
            out.write(chunk);
        }
        return f;
    }();
    return file;
}

void BM_Sha256File100MiB(benchmark::State &state)
{
    const BenchFile &file = benchFile();
    for (auto _ : state) {
        // Opened anew each time so that every hash starts at the first byte.
        QFile in(file.path);
        if (!in.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot open the bench file");
            return;
        }
        benchmark::DoNotOptimize(sha256HexOf(in));
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_Sha256File100MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The system's own tool over the same file in the same run, for comparison.
void BM_Sha256sumTool100MiB(benchmark::State &state)
{
    const BenchFile &file = benchFile();
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("sha256sum"));
    if (tool.isEmpty()) {
        state.SkipWithError("sha256sum not found");
        return;
    }
    for (auto _ : state) {
        QProcess process;
        process.start(tool, {file.path});
        // -1 waits without a time limit. The figure includes starting the process and reading its
        // output, not just the hashing.
        process.waitForFinished(-1);
        benchmark::DoNotOptimize(process.readAllStandardOutput());
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
// Real time, since the hashing runs in a child process whose CPU time is not counted as the
// benchmark's own; the in-process case uses it too, so the two can be compared.
BENCHMARK(BM_Sha256sumTool100MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace orvane
