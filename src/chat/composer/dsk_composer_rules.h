#pragma once

#include "chat/chat_mention.h"
#include "chat/composer/win_composer_draft.h"
#include "core/records/team_profile.h"
#include "core/base/time_source.h"

#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <optional>

namespace orvane {

// Above this many UTF-16 units the counter turns red, whatever length the host shows.
inline constexpr int kDskComposerWarnAbove = 5000;
// An Enter this soon after the last composing change still belongs to the input method.
inline constexpr std::chrono::milliseconds kDskComposingGrace{150};
// The candidate list never shows more rows than the mention popups do.
inline constexpr int kDskMentionRows = kChatAtListRows;

// Something to send: text that is not blank, or any attachment.
bool winComposerHasPayload(int files, int images, const QString &text);

// A composition is running, or ended less than the grace ago.
bool winComposerImeActive(bool composing, std::optional<Instant> composingGraceUntil, Instant now);

// The input-method composition of a composer's field: whether one runs, how long its preedit
// text is, and the grace after its last change (the Enter that confirms it comes right after).
struct ComposerComposition
{
    bool composing = false;
    int preeditLength = 0;
    std::optional<Instant> graceUntil;

    // The preedit text is `length` long at `now`; the change that ends a composition counts too.
    void note(int length, Instant now);
    bool active(Instant now) const { return winComposerImeActive(composing, graceUntil, now); }
    // How long the grace still runs at `now`; none once it has passed.
    std::optional<std::chrono::milliseconds> graceLeft(Instant now) const;
    // Where the preedit text sits with the caret at `caret`; (-1, -1) while nothing is composed.
    QPair<int, int> range(int caret) const
    {
        return composing ? QPair<int, int>(caret, caret + preeditLength) : QPair<int, int>(-1, -1);
    }
};

// "12/5000".
QString dskComposerCounterText(int length, int maxLength);
bool dskComposerCounterWarns(int length);

// The candidates the list shows: the first eight.
QList<TeamMemberInfo> dskVisibleMentions(const QList<TeamMemberInfo> &candidates);
// The highlighted row after the candidates changed from `before` to `after`: back to the first
// row for a different set of members, then kept inside the visible rows.
int dskMentionIndexAfter(int index, const QList<TeamMemberInfo> &before, const QList<TeamMemberInfo> &after);

// What a keyboard send leaves behind that is only the Enter itself: the field then goes back
// to the text that was sent.
bool dskKeyboardSendLeftover(const QString &sent, const QString &now);

// Picked or pasted images added to the draft: readable ones until it holds 9, with the
// notice the user sees ("无法读取图片" when none was readable, "最多添加 9 张图片" when
// some did not fit). The draft is unchanged when `incoming` is empty.
struct DskDraftImagesAdded
{
    QList<WinComposerImage> images;
    std::optional<QString> notice;
};
DskDraftImagesAdded addDskDraftImages(const QList<WinComposerImage> &draft, const QList<WinComposerImage> &incoming);

} // namespace orvane
