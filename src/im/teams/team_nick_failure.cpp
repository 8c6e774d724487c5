/*
 * Picks the user's text for a failed nickname change by result code; a missing code is read as 0,
 * which has no case and gets the general text.
 */
#include "im/teams/team_nick_failure.h"

namespace orvane {

QString teamNickFailureText(std::optional<int> code)
{
    switch (code.value_or(0)) {
    case 416: return QStringLiteral("操作过于频繁，请稍后再试");
    case 109305: return QStringLiteral("不能修改管理员的群昵称");
    case 109314: return QStringLiteral("不能修改群主的群昵称");
    case 109404: return QStringLiteral("群成员不存在");
    case 109432: return QStringLiteral("只有群主或管理员可以修改群昵称");
    case 109451: return QStringLiteral("群昵称未通过审核");
    default: return QStringLiteral("修改群昵称失败");
    }
}

} // namespace orvane
