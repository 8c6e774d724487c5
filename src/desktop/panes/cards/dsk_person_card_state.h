#pragma once

#include "desktop/panes/cards/dsk_card_chat.h"
#include "desktop/panes/cards/dsk_person_card_parts.h"
#include "desktop/shell/dsk_card_actions.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

namespace orvane {

// What a person card holds: the person shown (resolved, with the remark and tags edited
// here), its switches and its actions. It lives as long as the card, across the stage's
// rebuilds; answers that arrive for an earlier person or after it is gone are dropped.
class DskPersonCardState final : public QObject
{
    Q_OBJECT
public:
    static inline const QString kRemarkFailed = QStringLiteral("备注没有保存");
    static inline const QString kTagsFailed = QStringLiteral("分组标签没有打开");

    explicit DskPersonCardState(QObject *parent = nullptr);

    // Hands the card its inputs. Another person record than the last one starts the card over
    // (switches from the inputs, resolve again); true when it did.
    bool present(const DskPerson &person, DskPersonCardActions actions);

    const DskPerson &person() const { return person_; }
    const DskPersonCardActions &actions() const { return actions_; }
    // The chat settings of the person's conversation row; not shown without one.
    DskCardChatState &chat() { return chat_; }
    DskCardSwitches switches() const { return chat_.switches(); }
    void flip(DskCardSwitch which, bool on) { chat_.flip(which, on); }

    // The remark typed in the line dialog: trimmed, saved through saveRemark when there is one
    // (a failure is reported through failed()), else kept on this card only.
    QCoro::Task<void> editRemark(QString typed);
    // The tags line typed in the line dialog, kept on this card only (without editTags).
    void editTags(const QString &typed);
    // Chooses the person's tags through editTags over the window of `from`; the card then
    // shows the names of the person's visible tags. A failure is reported through failed().
    // Nothing while a choice runs.
    QCoro::Task<void> chooseTags(QWidget *from);
    bool choosingTags() const { return choosingTags_; }

Q_SIGNALS:
    void changed();
    void failed(const QString &text);

private:
    QCoro::Task<void> resolve(DskPerson person, int generation);
    QCoro::Task<void> readTags(DskPerson person, int generation);

    std::optional<DskPerson> given_;
    DskPerson person_;
    DskPersonCardActions actions_;
    DskCardChatState chat_;
    int generation_ = 0;
    bool choosingTags_ = false;
    // The names of the person's tags on the server once read or saved; they stay over a
    // resolved person, which carries no tags.
    std::optional<QString> storedTags_;
};

} // namespace orvane
