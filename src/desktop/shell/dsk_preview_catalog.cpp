/*
 * Supplies fixed sample rows for the shell's list column, picked by pane. The messages pane gets a
 * static list of conversations, while the other panes get one placeholder row built anew on each
 * call. Both kinds come from the same helper, so they fill the same four fields of an entry.
 */
#include "desktop/shell/dsk_preview_catalog.h"

#include "core/base/brand.h"

namespace orvane {
namespace {

// Fields not set here keep the entry's own defaults, so a sample row states no more than its key,
// title, preview and time.
DskListEntry dskPreviewRow(const QString &key, const QString &title, const QString &preview, const QString &timeText)
{
    DskListEntry entry;
    entry.key = key;
    entry.title = title;
    entry.preview = preview;
    entry.timeText = timeText;
    return entry;
}

DskListEntry dskPlaceholderRow(const QString &key, const QString &title)
{
    // The time text is empty because a placeholder stands for no message.
    return dskPreviewRow(key, title, QStringLiteral("列表占位"), QString());
}

} // namespace

const QList<DskListEntry> &dskPreviewMessages()
{
    // Built on the first call, so the brand's display name is read once; a brand changed later
    // would not alter the row. Keys should stay distinct, because they are what tells rows apart.
    static const QList<DskListEntry> rows = {
        dskPreviewRow(QStringLiteral("preview-lin-xiao"), QStringLiteral("项目对接 · 林晓"),
                   QStringLiteral("下午三点对一下方案"), QStringLiteral("14:02")),
        dskPreviewRow(QStringLiteral("preview-team-design"), QStringLiteral("产品设计组"),
                   QStringLiteral("收到，我看完回复"), QStringLiteral("13:41")),
        dskPreviewRow(QStringLiteral("service"), QStringLiteral("客户服务群"), QStringLiteral("[图片]"),
                   QStringLiteral("昨天")),
        dskPreviewRow(QStringLiteral("files"), QStringLiteral("文件传输助手"), QStringLiteral("文档已发你邮箱"),
                   QStringLiteral("11:18")),
        dskPreviewRow(QStringLiteral("orvane"), Brand::current().displayName, QStringLiteral("收到，我看完回复"),
                   QStringLiteral("周一")),
    };
    return rows;
}

QList<DskListEntry> dskEntriesFor(DskPane pane)
{
    switch (pane) {
    case DskPane::messages:
        // Returned by value, which copies the shared list cheaply; a caller that changes its copy
        // leaves the static rows as they are.
        return dskPreviewMessages();
    case DskPane::contacts:
        return {dskPlaceholderRow(QStringLiteral("contacts"), QStringLiteral("联络"))};
    case DskPane::favorites:
        return {dskPlaceholderRow(QStringLiteral("favorites"), QStringLiteral("社交"))};
    case DskPane::settings:
        return {dskPlaceholderRow(QStringLiteral("settings"), QStringLiteral("设置"))};
    case DskPane::me:
        return {dskPlaceholderRow(QStringLiteral("me"), QStringLiteral("我凡"))};
    }
    // A value outside the enumerators gives an empty list.
    return {};
}

} // namespace orvane
