// Opening the common phrase picker over a large book: 1,000 phrases, 200 of them pictures of
// phone-photo size. Measured: from reading the book to the sheet's first paint, and what the
// thumbnails of the rows in view hold once decoded.
#include "phrases/common_phrase_book.h"
#include "phrases/common_phrase_picker.h"
#include "phrases/common_phrase_store.h"
#include "phrases/common_phrase_thumb.h"
#include "ui/kit/twin_shower.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace orvane {
namespace {

// Builds the QApplication that the widgets need, once per process. Its arguments are static
// because QApplication refers to them for as long as it lives.
void phrasesBenchApp()
{
    static int argc = 1;
    static char name[] = "orvane_phrases_bench";
    static char *argv[] = {name, nullptr};
    // A variable that is set but empty also gets the offscreen platform; only a non-empty value is
    // kept. This must come before the constructor, which picks the platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

// Runs a task to its end from ordinary code and returns its result. The inner coroutine refers to
// locals of this function, which stay alive because the function does not return before the loop
// is quit.
template<typename T>
T benchAwait(QCoro::Task<T> task)
{
    std::optional<T> out;
    bool done = false;
    QEventLoop loop;
    auto run = [&]() -> QCoro::Task<void> {
        out = co_await std::move(task);
        done = true;
        loop.quit();
    };
    run();
    // QCoro tasks start at once, so a task that never suspends is finished by now and its quit()
    // reached a loop not yet running. Calling exec() then would wait for ever.
    if (!done)
        loop.exec();
    return std::move(*out);
}

// Handles events for the full time given, with no early exit.
void spin(int millis)
{
    QEventLoop loop;
    QTimer::singleShot(millis, &loop, &QEventLoop::quit);
    loop.exec();
}

// 1,000 phrases, every fifth a 2000 x 1500 JPEG.
struct PickerBenchBed
{
    // Declared first so that it is destroyed last: the directory is removed only after the book
    // and the store that use it are gone.
    QTemporaryDir root;
    std::shared_ptr<CommonPhraseStore> store =
        std::make_shared<IoCommonPhraseStore>([path = root.path()] { return path; });
    std::unique_ptr<CommonPhraseBook> book = std::make_unique<CommonPhraseBook>(store, QStringLiteral("bench"));

    PickerBenchBed()
    {
        QImage photo(2000, 1500, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); x += 50)
                photo.setPixel(x, y, qRgb(x % 255, y % 255, (x + y) % 255));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "JPEG", 85);
        // Indexes 0, 5, up to 995 become pictures, 200 in all, and the other 800 text. Each
        // addition is awaited before the next starts, and none of it is timed.
        for (int i = 0; i < 1000; ++i) {
            if (i % 5 == 0)
                benchAwait(book->addImage(jpeg, QStringLiteral("photo.jpg")));
            else
                benchAwait(book->addText(QStringLiteral("常用话术 %1：您好，请问有什么可以帮您？我们会尽快回复。").arg(i)));
        }
    }
};

// Each iteration reads the book, opens the picker and paints once. The thumbnail wait and the
// closing of the sheet fall in the paused part.
void BM_PickerFirstPaint(benchmark::State &state)
{
    phrasesBenchApp();
    PickerBenchBed bed;
    QWidget window;
    window.resize(420, 860);
    window.show();
    qint64 thumbBytes = 0;
    int thumbSide = 0;
    int thumbsDecoded = 0;
    for (auto _ : state) {
        QList<CommonPhrase> phrases = benchAwait(bed.book->list());
        // The reader shares ownership of this copy of the book, so picture reads still under way
        // keep it alive after the iteration's own pointer is gone.
        auto held = std::make_shared<CommonPhraseBook>(*bed.book);
        CommonPhrasePictureReader reader = [held](CommonPhrase phrase) { return held->imageBytes(std::move(phrase)); };
        auto shown = showCommonPhrasePicker(&window, std::move(phrases), reader);
        TwinShowerRoute *sheet = window.findChild<TwinShowerRoute *>(QStringLiteral("commonPhrasePicker"));
        window.repaint(); // the first paint, rows in view and their thumbnail reads started
        state.PauseTiming();
        // The thumbnails of the rows in view come in; what they hold is counted.
        auto *list = sheet ? sheet->findChild<CommonPhrasePicker *>(QStringLiteral("commonPhrasePickerList")) : nullptr;
        if (list) {
            // 200 turns of 5 ms give the thumbnails about a second, with a repaint in each turn.
            for (int turn = 0; turn < 200; ++turn) {
                spin(5);
                list->viewport()->repaint();
            }
            thumbBytes = list->thumbs()->decodedBytes();
            thumbSide = list->thumbs()->decodedSide();
            // Counts thumbnails as squares of 4 bytes a pixel: with a side of 100, each takes
            // 40,000 bytes, so 400,000 bytes make 10. The lower bound of 1 prevents a division by
            // zero while the side is 0.
            thumbsDecoded = int(thumbBytes / std::max(1, thumbSide * thumbSide * 4));
        }
        // The sheet is looked up by name, so one left on the window could be matched in the next
        // iteration.
        if (sheet)
            sheet->pop();
        spin(5);
        state.ResumeTiming();
    }
    // These values are overwritten in every iteration, so the counters describe the last one.
    state.counters["thumb_bytes"] = double(thumbBytes);
    state.counters["thumbs_decoded"] = thumbsDecoded;
    state.counters["thumb_side_px"] = thumbSide;
}
// The count is fixed because each iteration also spends about a second untimed, which the library
// would not see when choosing a count from measured time.
BENCHMARK(BM_PickerFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace orvane
