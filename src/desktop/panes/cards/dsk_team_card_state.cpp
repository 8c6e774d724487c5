/*
 * Keeps the data behind a team card and runs its profile save. A successful save lays its answer
 * over the snapshot that was handed in, and the getters read whichever of the two is current.
 * Signals from the chat settings are passed on, so the view listens to one object.
 */
#include "desktop/panes/cards/dsk_team_card_state.h"

#include "core/transport/core_failures.h"

#include <QPointer>

namespace orvane {
DskTeamCardState::DskTeamCardState(QObject *parent) : QObject(parent)
{
    connect(&chat_, &DskCardChatState::changed, this, &DskTeamCardState::changed);
    connect(&chat_, &DskCardChatState::toast, this, &DskTeamCardState::failed);
}

void DskTeamCardState::present(DskTeamCardActions actions)
{
    // Compared before actions_ is overwritten: a rebuild with an equal snapshot keeps the saved
    // answer, a different one replaces it.
    if (presented_ && !(actions.snapshot == actions_.snapshot))
        saved_.reset();
    presented_ = true;
    actions_ = std::move(actions);
    chat_.present(actions_.chat);
}

QString DskTeamCardState::name() const
{
    const QString name = shown().name.trimmed();
    return name.isEmpty() ? actions_.title : name;
}

int DskTeamCardState::count() const
{
    const DskTeamSnapshot &team = shown();
    return team.memberCount >= 1 ? team.memberCount : int(team.members.size());
}

QList<TeamAvatarFace> DskTeamCardState::headerFaces() const
{
    const QList<DskPerson> &members = shown().members;
    if (members.isEmpty())
        return actions_.faces;
    QList<TeamAvatarFace> faces;
    for (qsizetype i = 0; i < members.size() && i < 9; ++i) {
        const DskPerson &member = members.at(i);
        faces.append(TeamAvatarFace{member.name.isEmpty() ? QStringLiteral("·") : member.name, member.avatarUrl});
    }
    return faces;
}

QCoro::Task<void> DskTeamCardState::saveProfile(QString name, QString announcement)
{
    if (!actions_.saveProfile || saving_)
        co_return;
    // A copy, since present() may replace actions_ while the save is still running.
    auto save = actions_.saveProfile;
    saving_ = true;
    error_.reset();
    Q_EMIT changed();
    QPointer<DskTeamCardState> self(this);
    std::optional<DskTeamSnapshot> answer;
    QString failure;
    try {
        auto saved = save(std::move(name), std::move(announcement));
        answer = co_await saved;
    } catch (const std::exception &error) {
        failure = presentError(error).trimmed();
    } catch (...) {
    }
    // The state may be destroyed during the await, so members are touched only after this check.
    // An answer without a snapshot, or an exception without text, ends as kSaveFailed.
    if (!self)
        co_return;
    self->saving_ = false;
    if (answer)
        self->saved_ = std::move(answer);
    else
        self->error_ = failure.isEmpty() ? kSaveFailed : failure;
    Q_EMIT self->changed();
}

} // namespace orvane

#include "moc_dsk_team_card_state.cpp"
