#pragma once

#include "desktop/panes/cards/dsk_card_chat.h"
#include "desktop/panes/cards/dsk_person_card_parts.h"
#include "desktop/shell/dsk_card_actions.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

namespace orvane {

// What a team card holds: its inputs, its switches, the snapshot of its last profile save and
// that save's error. Lives as long as the card, across the stage's rebuilds.
class DskTeamCardState final : public QObject
{
    Q_OBJECT
public:
    static inline const QString kSaveFailed = QStringLiteral("群资料没有改成");

    explicit DskTeamCardState(QObject *parent = nullptr);

    // Hands the card its inputs; a snapshot other than the last one given drops the saved one.
    void present(DskTeamCardActions actions);

    const DskTeamCardActions &actions() const { return actions_; }
    // The saved snapshot when there is one, else the one given.
    const DskTeamSnapshot &shown() const { return saved_ ? *saved_ : actions_.snapshot; }
    // The trimmed name of the shown snapshot, else the title.
    QString name() const;
    // The member count, or the number of members when the count is below 1.
    int count() const;
    // The first nine members' faces, else the faces given.
    QList<TeamAvatarFace> headerFaces() const;
    bool canManage() const { return shown().viewerIsManager && bool(actions_.manage); }
    bool canEdit() const { return shown().viewerIsManager && bool(actions_.saveProfile); }
    bool saving() const { return saving_; }
    const std::optional<QString> &error() const { return error_; }

    // The chat settings of the shown team's own conversation row; not shown without one.
    DskCardChatState &chat() { return chat_; }
    DskCardSwitches switches() const { return chat_.switches(); }
    void flip(DskCardSwitch which, bool on) { chat_.flip(which, on); }

    // Sends the edited profile; the answer becomes the shown snapshot, a failure the error line.
    QCoro::Task<void> saveProfile(QString name, QString announcement);

Q_SIGNALS:
    void changed();
    void failed(const QString &text);

private:
    bool presented_ = false;
    DskTeamCardActions actions_;
    std::optional<DskTeamSnapshot> saved_;
    std::optional<QString> error_;
    bool saving_ = false;
    DskCardChatState chat_;
};

} // namespace orvane
