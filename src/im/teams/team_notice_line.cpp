/*
 * Turns a team notification's operation code into one display line. The code is first read from
 * loosely typed JSON into an int, and a switch then groups the codes that share a text, so a value
 * that cannot be read and an unlisted code end in the same general line.
 */
#include "im/teams/team_notice_line.h"

#include "core/base/json_read.h"

#include <cmath>

namespace orvane {

std::optional<int> opeCode(const Json &value)
{
    if (value.is_number()) {
        // NaN and infinity have no whole-number value, so they are turned away before the
        // conversion.
        if (value.is_number_float() && !std::isfinite(value.get<double>()))
            return std::nullopt;
        // Clamping rather than narrowing keeps a large value from wrapping onto a listed code:
        // 4294967297 cut to 32 bits would become 1.
        return clampToInt(jsonInteger(value).value_or(0));
    }
    if (value.is_string()) {
        bool ok = false;
        const qint64 parsed = jsonText(value).trimmed().toLongLong(&ok, 10);
        // The whole trimmed text must be a number: " 7 " gives 7, while "7.5" and "" give none.
        if (ok)
            return clampToInt(parsed);
    }
    return std::nullopt;
}

QString teamNoticeLine(const Json &code, const std::optional<QString> &detail)
{
    const std::optional<int> ope = opeCode(code);
    if (!ope)
        return QStringLiteral("群通知");
    switch (*ope) {
    case 0: case 5: case 9: case 401: case 410: case 411:
        return QStringLiteral("有成员加入群聊");
    case 1: case 402:
        return QStringLiteral("有成员被移出群聊");
    case 2: case 403:
        return QStringLiteral("有成员退出群聊");
    case 3: case 404: {
        // A detail of only spaces counts as no name, which avoids a line ending in a bare colon.
        const QString name = detail.value_or(QString()).trimmed();
        return name.isEmpty() ? QStringLiteral("群资料已更新") : QStringLiteral("群资料已更新：") + name;
    }
    case 4: case 405:
        return QStringLiteral("群聊已解散");
    case 6: case 406:
        return QStringLiteral("群主已转让");
    case 7: case 8: case 407: case 408:
        return QStringLiteral("群管理员已更新");
    case 10: case 409:
        return QStringLiteral("群成员禁言已更新");
    default:
        return QStringLiteral("群通知");
    }
}

} // namespace orvane
