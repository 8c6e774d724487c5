#include "ui/theme/ovix_theme.h"
#include "chat/media/chat_file_card.h"
#include "chat/media/chat_image_decode.h"
#include "chat/media/chat_image_loader.h"
#include "chat/media/chat_media_rows.h"
#include "chat/rows/chat_row_delegate.h"
#include "chat/rows/chat_row_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <ctime>
#include <vector>

namespace orvane {
namespace {

void imagesBenchApp()
{
    static int argc = 1;
    static char name[] = "orvane_chat_images_bench";
    static char *argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: a static application object ended after Qt's own statics crashes at exit.
    static QApplication *app = new QApplication(argc, argv);
    Q_UNUSED(app);
}

// The UI thread's own processor time: on a busy machine the wall clock also counts the time
// the thread waited for a core.
double imagesBenchThreadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double imagesBenchPercentile(std::vector<double> values, int percent)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * percent / 100)];
}

// Every picture is "in the cache" under its message id.
class ImagesBenchFetcher : public ChatImageFetcher
{
public:
    QCoro::Task<std::optional<QString>> lookup(QString key, std::optional<QString>, QString,
                                               std::optional<QString>) override
    {
        co_return files.contains(key) ? std::optional<QString>(files.value(key)) : std::nullopt;
    }
    QCoro::Task<std::optional<QString>> lookupFull(QString key, std::optional<QString>, QString) override
    {
        co_return files.contains(key) ? std::optional<QString>(files.value(key)) : std::nullopt;
    }
    QCoro::Task<QString> download(QString, media::ChatProgress, QString, QString) override { co_return QString(); }
    bool autoFetch() const override { return false; }
    QHash<QString, QString> files;
};

class ImagesBenchFiles : public ChatFileOpenBackend
{
public:
    QCoro::Task<bool> isCached(media::ChatFileRef) override { co_return false; }
    QCoro::Task<void> openOrDownload(media::ChatFileRef, QString, media::ChatProgress) override { co_return; }
};

QImage imagesBenchPicture(int w, int h, int hue)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, w, h);
    gradient.setColorAt(0, QColor::fromHsv(hue, 160, 220));
    gradient.setColorAt(1, QColor::fromHsv((hue + 120) % 360, 200, 120));
    painter.fillRect(image.rect(), gradient);
    return image;
}

// 2,000 image messages over a few pictures of mixed sizes up to 4096x4096, written once in a
// temporary folder; each message has its own link to one, so that no two share a decode.
struct ImagesBenchChat
{
    QTemporaryDir dir;
    ImagesBenchFetcher fetcher;
    QList<SharedChatRow> rows;

    explicit ImagesBenchChat(int count)
    {
        const QList<QSize> sizes = {{64, 64},     {640, 480},   {1024, 768},  {1920, 1080},
                                    {1080, 1920}, {3000, 2000}, {4096, 4096}, {4096, 1024}};
        QStringList pictures;
        for (int i = 0; i < sizes.size(); ++i) {
            const QString path = dir.filePath(QStringLiteral("p%1.%2").arg(i).arg(i % 2 ? "png" : "jpg"));
            imagesBenchPicture(sizes[i].width(), sizes[i].height(), i * 45).save(path);
            pictures.append(path);
        }
        for (int i = 0; i < count; ++i) {
            const int which = (i * 5) % sizes.size();
            const QString id = QStringLiteral("c%1").arg(i);
            const QString link = dir.filePath(id);
            QFile::link(pictures[which], link);
            fetcher.files.insert(id, link);
            ChatMessage m;
            m.id = i + 1;
            m.clientMsgId = id;
            m.senderAccid = i % 3 == 0 ? QStringLiteral("ov1") : QStringLiteral("ov2");
            m.kind = QStringLiteral("image");
            m.status = QStringLiteral("sent");
            ChatMedia media;
            media.url = QStringLiteral("https://cdn.example/") + id;
            media.width = sizes[which].width();
            media.height = sizes[which].height();
            m.media = media;
            ChatRowItem row;
            row.identity = QStringLiteral("m:") + id;
            row.kind = ChatBodyKind::image;
            row.mine = m.senderAccid == QLatin1String("ov1");
            row.avatarLetter = row.mine ? QStringLiteral("我") : QStringLiteral("小");
            row.message = shareChatMessage(std::move(m));
            rows.append(std::make_shared<const ChatRowItem>(std::move(row)));
        }
    }
};

// Scrolling the whole chat from the newest picture to the oldest by a flick a frame, the
// decodes answering between frames as they finish. Reports the slowest paint of a frame on
// the UI thread and the most decoded bytes held at once, against the memory's budget.
// Run with QT_SCALE_FACTOR=2 for a screen of device pixel ratio 2 (the "ratio" counter says
// which was measured); the goal there is no paint over 8 ms and a 99th percentile of 4 ms.
void BM_ChatImagesScroll(benchmark::State &state)
{
    imagesBenchApp();
    ImagesBenchChat chat(2'000);
    ImagesBenchFiles files;
    std::vector<double> paints;
    std::vector<double> cpuPaints;
    double slowestEvents = 0;
    qint64 peak = 0;
    qint64 budget = 0;
    int frames = 0;
    int stale = 0;
    int layouts = 0;
    qreal ratio = 1;
    for (auto _ : state) {
        ChatRowModel model;
        model.apply(chat.rows);
        ChatRowDelegate delegate(ovixSnowTheme());
        delegate.setWindowHeight(760);
        QListView view;
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        ChatMediaRows media(chat.fetcher, files);
        media.attach(delegate, view);
        view.resize(520, 760);
        view.show();
        QCoreApplication::processEvents();
        QScrollBar *bar = view.verticalScrollBar();
        // The screen's ratio: QT_SCALE_FACTOR=2 measures a high-density screen.
        ratio = view.devicePixelRatioF();
        QImage frame(view.viewport()->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(ratio);
        for (int at = bar->maximum(); at >= 0; at -= 240) {
            bar->setValue(at);
            QElapsedTimer clock;
            clock.start();
            const double cpuAt = imagesBenchThreadMs();
            {
                QPainter painter(&frame);
                view.viewport()->render(&painter);
            }
            paints.push_back(clock.nsecsElapsed() / 1e6);
            cpuPaints.push_back(imagesBenchThreadMs() - cpuAt);
            ++frames;
            clock.restart();
            QCoreApplication::processEvents();
            slowestEvents = std::max(slowestEvents, clock.nsecsElapsed() / 1e6);
        }
        chatImageDecodePool().waitForDone();
        QCoreApplication::processEvents();
        for (int i = 0; i < model.rowCount(); ++i)
            if (view.visualRect(model.index(i)).height() !=
                int(delegate.layoutOf(model.rowAt(i), view.viewport()->width())->height))
                ++stale;
        layouts += media.fullLayouts();
        peak = std::max(peak, media.images().memory().peakBytes());
        budget = media.images().memory().budget();
    }
    state.counters["frames"] = frames;
    state.counters["ratio"] = ratio;
    state.counters["max_paint_ms"] = imagesBenchPercentile(paints, 100);
    state.counters["p99_paint_ms"] = imagesBenchPercentile(paints, 99);
    state.counters["paints_over_8ms"] =
        double(std::count_if(paints.begin(), paints.end(), [](double t) { return t > 8; }));
    // The same paints in the UI thread's processor time, which a loaded machine does not inflate.
    state.counters["max_paint_cpu_ms"] = imagesBenchPercentile(cpuPaints, 100);
    state.counters["p99_paint_cpu_ms"] = imagesBenchPercentile(cpuPaints, 99);
    // The rest of the UI thread's work between frames: decoded pictures arriving, layouts.
    state.counters["max_between_frames_ms"] = slowestEvents;
    // Rows the list shows at another height than their layout's once scrolling ends.
    state.counters["stale_rows"] = stale;
    state.counters["full_layouts"] = layouts;
    state.counters["peak_decoded_MiB"] = peak / 1048576.0;
    state.counters["budget_MiB"] = budget / 1048576.0;
    if (peak > budget)
        state.SkipWithError("decoded pictures went over their budget");
}
BENCHMARK(BM_ChatImagesScroll)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace orvane
