/*
 * Supplies the row data of the conversation list and the small rules for showing it. The sample
 * threads are built once, and fromMock() turns them into the same row type that live conversations
 * use, so the later steps need not tell them apart. winFilterViews() applies the search to such
 * rows, while the unread and seed functions turn single fields into what a badge or avatar needs.
 * Apart from the shared sample list, the functions keep no state.
 */
#include "legacy/win_thread_view.h"

#include <QCryptographicHash>

namespace orvane {

// The messages are not carried over, and avatarUrl and hidden keep their defaults, so a sample row
// has no picture and is not left out by a blank search.
WinThreadView WinThreadView::fromMock(const WinMockThread &thread)
{
    WinThreadView view;
    view.key = thread.id;
    view.title = thread.title;
    view.preview = thread.preview;
    view.timeText = thread.timeText;
    view.unread = thread.unread;
    view.pinned = thread.pinned;
    view.muted = thread.muted;
    view.team = thread.team;
    return view;
}

namespace {

// Empty text plus a label is what makes isDivider() true; the PDF sample below sets both text and
// fileName, so it does not count as a divider.
WinMockMessage divider(const QString &label) { return {QString(), false, label, std::nullopt}; }
WinMockMessage peer(const QString &text) { return {text, false, std::nullopt, std::nullopt}; }
WinMockMessage mine(const QString &text) { return {text, true, std::nullopt, std::nullopt}; }

// The order matters beyond the list itself, because winMockContacts() picks titles from here by
// position.
QList<WinMockThread> makeMockThreads()
{
    const QString pdf = QStringLiteral("方案对照.pdf");
    return {
        {QStringLiteral("linan"), QStringLiteral("林楠"), QStringLiteral("UI_MOCK · 这组会话只给设计评审看。"),
         QStringLiteral("12:41"), 2, true, false, false,
         {divider(QStringLiteral("今天 12:28")), peer(QStringLiteral("横屏壳先按三栏排，窄到 1024 也不要挤爆。")),
          mine(QStringLiteral("收到。输入栏钉在底部。")), peer(QStringLiteral("UI_MOCK · 这组会话只给设计评审看。")),
          mine(QStringLiteral("三案共用这一套骨架。")),
          peer(QStringLiteral("窄窗 1024×620 时，左栏、会话列和输入栏都要留在画面里，文字换行，不要把气泡顶出屏幕。")),
          WinMockMessage{pdf, true, std::nullopt, pdf}}},
        {QStringLiteral("flight-group"), QStringLiteral("飞行群"), QStringLiteral("UI_MOCK · 群头像圆角方"),
         QStringLiteral("12:36"), 1, false, false, true,
         {divider(QStringLiteral("今天 12:36")), peer(QStringLiteral("UI_MOCK · 群头像圆角方，人像仍是正圆。")),
          mine(QStringLiteral("我这边还是圆的。"))}},
        {QStringLiteral("product"), QStringLiteral("产品组"), QStringLiteral("方案乙的圆角可以再活泼一点"),
         QStringLiteral("11:05"), 8, false, false, true,
         {divider(QStringLiteral("今天 11:02")), peer(QStringLiteral("方案乙的圆角可以再活泼一点")),
          mine(QStringLiteral("颜色仍用军绿，不借别人的绿。"))}},
        {QStringLiteral("xiaowen"), QStringLiteral("晓雯"), QStringLiteral("好，我在"), QStringLiteral("昨天"), 1, false,
         true, false,
         {divider(QStringLiteral("昨天 18:20")), mine(QStringLiteral("今晚还看一版窄窗吗？")), peer(QStringLiteral("好，我在"))}},
        {QStringLiteral("review"), QStringLiteral("设计评审"), QStringLiteral("UI_MOCK · 别把示例写进发布包"),
         QStringLiteral("周一"), 0, false, false, true,
         {peer(QStringLiteral("UI_MOCK · 别把示例写进发布包")), mine(QStringLiteral("发布构建会关掉这个开关。"))}},
        {QStringLiteral("zhiyuan"), QStringLiteral("志远"), QStringLiteral("文件发你了"), QStringLiteral("09:18"), 0, false,
         false, false, {peer(QStringLiteral("文件发你了")), mine(QStringLiteral("收到。"))}},
        {QStringLiteral("hike"), QStringLiteral("周末徒步"), QStringLiteral("周六早上集合"), QStringLiteral("周六"), 0, false,
         false, true, {peer(QStringLiteral("周六早上集合"))}},
    };
}

} // namespace

const QList<WinMockThread> &winMockThreads()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const QList<WinMockThread> threads = makeMockThreads();
    return threads;
}

QList<WinMockContact> winMockContacts()
{
    // Positions 5, 3 and 0 are 志远, 晓雯 and 林楠. Reordering the threads would change these names, and
    // a list shorter than six would make at(5) fail.
    const QList<WinMockThread> &threads = winMockThreads();
    return {{threads.at(5).title, false},          {QStringLiteral("飞行群"), true}, {threads.at(3).title, false},
            {QStringLiteral("设计评审"), true},    {threads.at(0).title, false},    {QStringLiteral("周末徒步"), true},
            {QStringLiteral("子涵"), false}};
}

bool winThreadMatches(const QString &title, const QString &preview, const QString &search)
{
    const QString needle = search.trimmed();
    return needle.isEmpty() || title.contains(needle, Qt::CaseSensitive) || preview.contains(needle, Qt::CaseSensitive);
}

QList<WinThreadView> winFilterViews(const QList<WinThreadView> &views, const QString &search)
{
    QList<WinThreadView> kept;
    // A search of spaces alone counts as blank here too, so typing a space does not bring hidden
    // rows into the list.
    if (search.trimmed().isEmpty()) {
        for (const WinThreadView &view : views)
            if (!view.hidden)
                kept.append(view);
        return kept;
    }
    for (const WinThreadView &view : views)
        if (winThreadMatches(view.title, view.preview, search))
            kept.append(view);
    return kept;
}

WinUnreadMark winUnreadMark(int unread, bool muted)
{
    // Zero and negative counts show nothing, even for a muted thread, so the dot means there is
    // something unread.
    if (unread <= 0)
        return WinUnreadMark::none;
    return muted ? WinUnreadMark::dot : WinUnreadMark::count;
}

// 99 gives "99" and 100 gives "99+". Zero would give "0", so winUnreadMark() has to be asked
// first.
QString winUnreadText(int unread) { return unread >= 100 ? QStringLiteral("99+") : QString::number(unread); }

qint64 winNameSeed(const QString &name)
{
    // qHash is seeded per process; the colour of a name must not change between runs.
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    qint64 seed = 0;
    // The first eight digest bytes are joined with the first one highest. The quint8 cast stops a
    // byte of 0x80 or more from being sign-extended over the bytes already gathered. The seed can
    // be negative when the first byte has its top bit set.
    for (int i = 0; i < 8; ++i)
        seed = (seed << 8) | quint8(digest.at(i));
    return seed;
}

} // namespace orvane
