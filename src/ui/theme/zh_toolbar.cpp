/*
 * Supplies fixed Chinese texts for tabs, length-limited fields and Qt's text menus, the last by
 * acting as a translator that looks up Qt's own source strings.
 */
#include "ui/theme/zh_toolbar.h"

#include <QLatin1StringView>
#include <array>
#include <utility>

namespace orvane {

QString zhTabLabel(int index, int count)
{
    return QStringLiteral("第 %1 个标签，共 %2 个").arg(index).arg(count);
}

QString zhRemainingCharacters(int remaining)
{
    if (remaining < 0)
        return QStringLiteral("已达字数上限");
    return QStringLiteral("还可输入%1字").arg(remaining);
}

QString ZhToolbarTranslator::translate(const char *context, const char *sourceText, const char *, int) const
{
    // The menus of QLineEdit and of the text controls behind QTextEdit and QLabel.
    const QLatin1StringView where(context);
    // A null string tells Qt this translator has no answer, so it goes on to the next one or the
    // source text.
    if (where != QLatin1StringView("QLineEdit") && where != QLatin1StringView("QWidgetTextControl"))
        return {};
    // The keys must match Qt's source texts exactly, ampersands included; a differing key is
    // simply never found.
    static const std::array<std::pair<const char *, const char *>, 8> labels{{
        {"&Undo", "撤销"},
        {"&Redo", "重做"},
        {"Cu&t", "剪切"},
        {"&Copy", "复制"},
        {"&Paste", "粘贴"},
        {"Delete", "删除"},
        {"Select All", "全选"},
        {"Copy &Link Location", "复制链接地址"},
    }};
    const QLatin1StringView source(sourceText);
    for (const auto &[english, chinese] : labels) {
        if (source == QLatin1StringView(english))
            return QString::fromUtf8(chinese);
    }
    return {};
}

} // namespace orvane
