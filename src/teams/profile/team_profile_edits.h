#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

class SensitiveRuntime;

inline const QString kTeamNameEmptyText = QStringLiteral("群名不能为空");

// What the team edit dialog closes with: both texts exactly as typed.
struct TeamProfileEdit
{
    QString name;
    QString announcement;

    bool operator==(const TeamProfileEdit &) const = default;
};

// Why the edit dialog stays open, or none: a blank name, else a sensitive word in the
// trimmed name or announcement. Without a lexicon the texts pass (noted as a fail-open).
std::optional<QString> teamEditRefusal(const QString &name, const QString &announcement, SensitiveRuntime &runtime);
// The same for a team nickname; a blank nickname passes (it clears the nickname).
std::optional<QString> teamNickRefusal(const QString &nickname, SensitiveRuntime &runtime);

// One step of saving a team nickname.
using TeamNickStep = std::function<QCoro::Task<void>(QString teamId, QString nickname)>;

// Saves a team nickname: the IM step first when there is one (the IM side decides who may
// change it, so its failure stops the save before the product server hears of it), then the
// product server's step. Fails with the first failure.
QCoro::Task<void> commitTeamNick(TeamNickStep coreStep, TeamNickStep imStep, QString teamId, QString nickname);

} // namespace orvane
