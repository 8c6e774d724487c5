#include "favorites/list/favorite_list_model.h"
#include "favorites/list/favorite_row_delegate.h"
#include "ui/theme/ovix_theme.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <benchmark/benchmark.h>

namespace orvane {
namespace {

constexpr int kBenchFavorites = 10000;
constexpr int kBenchPage = 20;

void favoritesBenchApp()
{
    static int argc = 1;
    static char name[] = "orvane_favorites_bench";
    static char *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

QList<FavoriteItem> benchPage(int first)
{
    static const QStringList kinds = {QStringLiteral("text"), QStringLiteral("link"), QStringLiteral("image"),
                                      QStringLiteral("file")};
    QList<FavoriteItem> page;
    for (int i = first; i < first + kBenchPage; ++i) {
        FavoriteItem item;
        item.id = i + 1;
        item.favType = kinds[i % kinds.size()];
        item.title = QStringLiteral("收藏 Favourite %1 一个稍长的标题用来看省略号").arg(i);
        item.content = QStringLiteral("内容 %1").arg(i);
        item.createdAt = Instant(1'770'000'000'000'000LL + qint64(i) * 60'000'000LL);
        page.append(item);
    }
    return page;
}

struct FavoritesBenchList
{
    FavoritesBenchList() : delegate(ovixSnowTheme().colours(), QApplication::font())
    {
        view.resize(420, 700);
        view.setUniformItemSizes(false);
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.show();
        QApplication::processEvents();
    }

    QListView view;
    FavoriteListModel model;
    FavoriteRowDelegate delegate;
};

// The list grows to 10,000 favourites 20 at a time; each iteration appends the next page (rows
// inserted at the end, the trailing row kept) and lets the view take it in. The list starts
// anew when it is full.
void BM_FavoritesAppendPage(benchmark::State &state)
{
    favoritesBenchApp();
    FavoritesBenchList list;
    list.model.setTrailing(FavoriteListModel::Trailing::loading);
    QList<QList<FavoriteItem>> pages;
    for (int first = 0; first < kBenchFavorites; first += kBenchPage)
        pages.append(benchPage(first));
    qsizetype next = 0;
    for (auto _ : state) {
        if (next == pages.size()) {
            state.PauseTiming();
            list.model.resetRows({});
            next = 0;
            state.ResumeTiming();
        }
        list.model.appendRows(pages[next++]);
        QApplication::processEvents();
    }
    state.counters["rows"] = double(list.model.itemCount());
}

// One frame of a full list scrolled to its end: the visible rows painted into an image.
void BM_FavoritesPaintFrame(benchmark::State &state)
{
    favoritesBenchApp();
    FavoritesBenchList list;
    for (int first = 0; first < kBenchFavorites; first += kBenchPage)
        list.model.appendRows(benchPage(first));
    QApplication::processEvents();
    list.view.verticalScrollBar()->setValue(list.view.verticalScrollBar()->maximum());
    QApplication::processEvents();
    QImage frame(list.view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    bool selecting = false;
    for (auto _ : state) {
        // Alternating the mode changes every row, so nothing painted before is reused.
        selecting = !selecting;
        list.model.setSelection(selecting, {});
        list.view.viewport()->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["rows"] = double(list.model.itemCount());
}

BENCHMARK(BM_FavoritesAppendPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FavoritesPaintFrame)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvane
