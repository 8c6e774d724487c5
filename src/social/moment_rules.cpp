#include "social/moment_rules.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>

namespace orvane {

MomentItem applyMomentLike(MomentItem moment, const QString &viewerName)
{
    moment.likeCount += 1;
    moment.likedByMe = true;
    const QString name = viewerName.trimmed();
    if (!name.isEmpty())
        moment.likeNames.append(name);
    return moment;
}

MomentItem applyMomentUnlike(MomentItem moment, const QString &viewerName)
{
    moment.likeCount = std::max(0, moment.likeCount - 1);
    moment.likedByMe = false;
    const qsizetype at = moment.likeNames.lastIndexOf(viewerName.trimmed());
    if (at >= 0)
        moment.likeNames.removeAt(at);
    return moment;
}

MomentItem applyMomentComment(MomentItem moment, const MomentCommentItem &comment)
{
    moment.commentCount += 1;
    moment.latestComments.prepend(comment);
    moment.latestComments = moment.latestComments.mid(0, 2);
    return moment;
}

MomentItem applyMomentCommentRemoved(MomentItem moment, qint64 commentId)
{
    moment.commentCount = std::max(0, moment.commentCount - 1);
    moment.latestComments.removeIf([commentId](const MomentCommentItem &c) { return c.id == commentId; });
    return moment;
}

std::optional<QString> momentLikeLine(const QList<QString> &names, int likeCount)
{
    if (names.isEmpty())
        return std::nullopt;
    QString line = QStringLiteral("♡ ") + QStringList(names).join(QStringLiteral("，"));
    if (names.size() < likeCount)
        line += QStringLiteral("等") + QString::number(likeCount) + QStringLiteral("人");
    return line;
}

QString momentViewerName(const QString &accid, const std::optional<QString> &nickname)
{
    const QString nick = nickname.value_or(QString()).trimmed();
    if (!nick.isEmpty())
        return nick;
    return accid.trimmed().left(8);
}

QString formatMomentTime(Instant at, Instant now)
{
    const qint64 seconds = (now - at) / 1000000;
    if (seconds < 60)
        return QStringLiteral("刚刚");
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral(" 分钟前");
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(at / 1000).toLocalTime();
    const QDateTime today = QDateTime::fromMSecsSinceEpoch(now / 1000).toLocalTime();
    if (when.date() == today.date())
        return QString::number(seconds / 3600) + QStringLiteral(" 小时前");
    if (when.date() == today.date().addDays(-1))
        return QStringLiteral("昨天 ") + when.toString(QStringLiteral("HH:mm"));
    if (when.date().year() == today.date().year())
        return when.toString(QStringLiteral("MM-dd HH:mm"));
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString momentImageExt(const QString &name)
{
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const QString base = name.mid(slash + 1);
    const qsizetype dot = base.lastIndexOf(u'.');
    if (dot < 0 || dot == base.size() - 1)
        return {};
    const QString ext = base.mid(dot + 1).toLower();
    return ext == QStringLiteral("jpeg") ? QStringLiteral("jpg") : ext;
}

std::optional<QString> momentImageError(const QString &name, qint64 size)
{
    static const QStringList kAllowed{QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("webp"),
                                      QStringLiteral("gif")};
    if (!kAllowed.contains(momentImageExt(name)))
        return QStringLiteral("图片仅支持 jpg、png、webp、gif");
    if (size < 1)
        return QStringLiteral("文件为空");
    if (size > kMomentImageMaxBytes)
        return QStringLiteral("图片不能超过 10MB");
    return std::nullopt;
}

} // namespace orvane
