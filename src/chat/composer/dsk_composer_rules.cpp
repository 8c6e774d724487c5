/*
 * Holds the composer's decisions as plain functions of their arguments, with no widget and no
 * clock: the caller passes in the current time, texts and lists. Only the composition record keeps
 * state, which note updates on each preedit change and the other queries read.
 */
#include "chat/composer/dsk_composer_rules.h"

#include "chat/composer/composer_image_bytes.h"
#include "chat/composer/dsk_send_plan.h"

#include <QStringList>

namespace orvane {

bool winComposerHasPayload(int files, int images, const QString &text)
{
    return !text.trimmed().isEmpty() || files > 0 || images > 0;
}

bool winComposerImeActive(bool composing, std::optional<Instant> composingGraceUntil, Instant now)
{
    if (composing)
        return true;
    return composingGraceUntil && now < *composingGraceUntil;
}

void ComposerComposition::note(int length, Instant now)
{
    const bool composingAfter = length > 0;
    // An empty preedit while nothing is composed leaves the grace alone; otherwise ordinary typing
    // would keep extending it.
    if (composing || composingAfter)
        graceUntil = now + std::chrono::duration_cast<std::chrono::microseconds>(kDskComposingGrace).count();
    composing = composingAfter;
    preeditLength = length;
}

std::optional<std::chrono::milliseconds> ComposerComposition::graceLeft(Instant now) const
{
    if (!graceUntil || now >= *graceUntil)
        return std::nullopt;
    // Instants count microseconds. The added millisecond makes a timer of this length end after
    // the grace, not just before it: 149,500 left gives 150.
    return std::chrono::milliseconds((*graceUntil - now) / 1000 + 1);
}

QString dskComposerCounterText(int length, int maxLength)
{
    return QString::number(length) + QLatin1Char('/') + QString::number(maxLength);
}

bool dskComposerCounterWarns(int length) { return length > kDskComposerWarnAbove; }

QList<TeamMemberInfo> dskVisibleMentions(const QList<TeamMemberInfo> &candidates)
{
    return candidates.mid(0, kDskMentionRows);
}

namespace {

QString mentionIdsKey(const QList<TeamMemberInfo> &members)
{
    QStringList ids;
    ids.reserve(members.size());
    for (const TeamMemberInfo &member : members)
        ids.append(member.accid);
    return ids.join(QChar(0x0001));
}

} // namespace

int dskMentionIndexAfter(int index, const QList<TeamMemberInfo> &before, const QList<TeamMemberInfo> &after)
{
    // The ids are compared in order, so a mere reordering also sends the highlight back to the
    // first row.
    if (mentionIdsKey(before) != mentionIdsKey(after))
        index = 0;
    const int visible = int(dskVisibleMentions(after).size());
    if (visible == 0 || index < 0)
        return 0;
    // With three visible rows, index 5 becomes 2.
    return index >= visible ? visible - 1 : index;
}

bool dskKeyboardSendLeftover(const QString &sent, const QString &now)
{
    return now == sent + QLatin1Char('\n') || now == sent + QLatin1Char('\r') || now == QStringLiteral("\n");
}

DskDraftImagesAdded addDskDraftImages(const QList<WinComposerImage> &draft, const QList<WinComposerImage> &incoming)
{
    DskDraftImagesAdded added{draft, std::nullopt};
    if (incoming.isEmpty())
        return added;
    int readable = 0;
    for (const WinComposerImage &image : incoming) {
        if (!image.bytes.isEmpty() && composerBytesLookLikeImage(image.bytes))
            ++readable;
    }
    added.images = mergeComposerImages(draft, incoming);
    // The notice comes from how much the draft grew: three readable images that add only one entry
    // mean that some did not fit.
    if (readable == 0)
        added.notice = QStringLiteral("无法读取图片");
    else if (added.images.size() - draft.size() < readable)
        added.notice = QStringLiteral("最多添加 9 张图片");
    return added;
}

} // namespace orvane
