/*
 * Times the handling of long notice HTML in two stages: the walk that yields pieces, and the full
 * span that yields a text document. Each stage runs on deeply nested hostile markup at several
 * sizes and on ordinary markup at one size. Input is built before the timed loop, so only the
 * parsing and building are measured.
 */
#include "notices/notice_rich_text.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace orvane {
namespace {

void noticeBenchApp()
{
    // QGuiApplication keeps a reference to argc and uses argv for its whole life, so these are
    // static like the application itself.
    static int argc = 1;
    static char name[] = "orvane_notice_rich_text_bench";
    static char *argv[] = {name, nullptr};
    // Must come before the application is constructed, which is when the platform is chosen; a
    // platform set by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

constexpr qsizetype kMegabyte = 1 << 20;
constexpr int kOpeningsPerMegabyte = 100'000;

// Hostile html of `size` characters: openings that nest ever deeper (marks, links and lists
// in turn), then closings that match nothing near the top of the stack, with a little text.
QString hostileHtml(qsizetype size)
{
    static const QStringList openings = {
        QStringLiteral("<b>"), QStringLiteral("<i>"), QStringLiteral("<u>"), QStringLiteral("<a href=https://x.test/>"),
        QStringLiteral("<ul>"), QStringLiteral("<strong>"), QStringLiteral("<em>"), QStringLiteral("<ol>")};
    static const QStringList closings = {QStringLiteral("</b>x"), QStringLiteral("</a>"), QStringLiteral("</i>"),
                                         QStringLiteral("</ol>"), QStringLiteral("</u>y"), QStringLiteral("</li>")};
    // Scales the nesting depth with the size: 262,144 characters get 25,000 openings and 1,048,576
    // get 100,000. Those 100,000 take 662,500 characters, and closings fill the rest.
    const qsizetype count = qsizetype(kOpeningsPerMegabyte) * size / kMegabyte;
    QString html;
    html.reserve(size + 64);
    for (qsizetype n = 0; n < count; ++n)
        html += openings[n % openings.size()];
    for (qsizetype n = 0; html.size() < size; ++n)
        html += closings[n % closings.size()];
    // The last closing may overshoot the size, so the cut can fall inside a tag.
    html.truncate(size);
    return html;
}

// An ordinary, long notice: paragraphs with marks, links, lists and entities.
QString ordinaryHtml(qsizetype size)
{
    const QString block = QStringLiteral(
        "<p>系统将于<b>今晚 23:00</b>进行<i>例行维护</i>，期间消息可能延迟 &lt;约 10 分钟&gt;。"
        "详情见 <a href=\"https://example.test/notes?a=1&amp;b=2\">维护说明</a>。</p>"
        "<ol><li>保存草稿</li><li>稍后重试</li></ol><p>感谢&nbsp;支持&#x4E2D;&#20013;</p>");
    QString html;
    html.reserve(size + block.size());
    while (html.size() < size)
        html += block;
    // Whole blocks overshoot the size; the cut may leave an unfinished tag or entity at the end.
    html.truncate(size);
    return html;
}

void runSpan(benchmark::State &state, const QString &html)
{
    noticeBenchApp();
    NoticeTextStyle style;
    style.font.setPixelSize(14);
    const QColor link(0x00, 0x66, 0xcc);
    for (auto _ : state) {
        // Made anew for each iteration, so no span starts with handlers left by the one before.
        NoticeLinkHandlers handlers;
        auto document = noticeRichTextSpan(html, style, link, [](const QString &) {}, handlers);
        benchmark::DoNotOptimize(document->characterCount());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * html.size());
}

void BM_NoticeSpanHostile(benchmark::State &state)
{
    runSpan(state, hostileHtml(state.range(0)));
}
// Runs at 256 Ki, 512 Ki, 1 Mi and 2 Mi characters; the complexity fit over these sizes shows
// whether time grows faster than the input.
BENCHMARK(BM_NoticeSpanHostile)->RangeMultiplier(2)->Range(kMegabyte / 4, kMegabyte * 2)->Unit(benchmark::kMillisecond)->Complexity();

void BM_NoticeSpanOrdinary(benchmark::State &state)
{
    runSpan(state, ordinaryHtml(state.range(0)));
}
BENCHMARK(BM_NoticeSpanOrdinary)->Arg(kMegabyte)->Unit(benchmark::kMillisecond);

// The walk alone, without building the document.
void BM_NoticeWalkHostile(benchmark::State &state)
{
    const QString html = hostileHtml(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(noticeRichTextPieces(html).size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NoticeWalkHostile)->RangeMultiplier(2)->Range(kMegabyte / 4, kMegabyte * 2)->Unit(benchmark::kMillisecond)->Complexity();

void BM_NoticeWalkOrdinary(benchmark::State &state)
{
    const QString html = ordinaryHtml(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(noticeRichTextPieces(html).size());
}
BENCHMARK(BM_NoticeWalkOrdinary)->Arg(kMegabyte)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvane
