/*
 * Checks the texts of a team edit before its dialog may close, and saves a team nickname through
 * the steps it is given. A refusal is the reason to show; none lets the texts pass.
 */
#include "teams/profile/team_profile_edits.h"

#include "sensitive/sensitive_lexicon.h"
#include "sensitive/sensitive_runtime.h"

namespace orvane {
namespace {

// The first trimmed text with a listed word refuses them all.
std::optional<QString> sensitiveRefusal(std::initializer_list<QString> texts, SensitiveRuntime &runtime)
{
    // The shared pointer keeps this lexicon alive through the loop, whatever the runtime does
    // meanwhile.
    const std::shared_ptr<const SensitiveLexicon> lexicon = runtime.lexicon();
    if (!lexicon) {
        runtime.noteFailOpen();
        return std::nullopt;
    }
    for (const QString &text : texts) {
        const QString trimmed = text.trimmed();
        if (lexicon->contains(trimmed)) {
            runtime.noteBlocked(trimmed.size());
            return kSensitiveBlockedMessage();
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> teamEditRefusal(const QString &name, const QString &announcement, SensitiveRuntime &runtime)
{
    if (name.trimmed().isEmpty())
        return kTeamNameEmptyText;
    return sensitiveRefusal({name, announcement}, runtime);
}

std::optional<QString> teamNickRefusal(const QString &nickname, SensitiveRuntime &runtime)
{
    return sensitiveRefusal({nickname}, runtime);
}

QCoro::Task<void> commitTeamNick(TeamNickStep coreStep, TeamNickStep imStep, QString teamId, QString nickname)
{
    // Calling an empty std::function throws, hence the test. coreStep has none, so the caller must
    // give one.
    if (imStep)
        co_await imStep(teamId, nickname);
    co_await coreStep(teamId, nickname);
}

} // namespace orvane
