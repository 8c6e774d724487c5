/*
 * Trims a team text, holds it against the sensitive-word lexicon and sends it to the server as a
 * one-field update. The check runs before saving_ is set, so a blocked text leaves the editor
 * ready at once, while a text that passes locks out further saves unless the request fails.
 * Results leave through signals, and changed tells listeners to read saving() again.
 */
#include "teams/admin/notice/team_text_edit_state.h"

#include "core/api/core_client.h"
#include "core/transport/core_failures.h"
#include "core/transport/errors.h"
#include "sensitive/sensitive_lexicon.h"
#include "sensitive/sensitive_runtime.h"

#include <QPointer>

namespace orvane {

TeamTextField teamTextField(bool introduction)
{
    if (introduction)
        return {QStringLiteral("介绍"), QStringLiteral("请输入介绍"), QStringLiteral("teamIntroSave"),
                QStringLiteral("teamIntroInput"), true};
    return {QStringLiteral("群公告"), QStringLiteral("请输入群公告"), QStringLiteral("teamAnnouncementSave"),
            QStringLiteral("teamAnnouncementInput"), false};
}

// field_ reads the member inputs_, not the moved-from parameter; this works because inputs_ is
// declared, and so initialised, before field_.
TeamTextEditState::TeamTextEditState(TeamTextEditInputs inputs, QObject *parent)
    : QObject(parent), inputs_(std::move(inputs)), field_(teamTextField(inputs_.introduction))
{
}

QCoro::Task<void> TeamTextEditState::save(QString typed)
{
    if (saving_)
        co_return;
    const QString text = typed.trimmed();
    SensitiveRuntime &runtime = inputs_.sensitive ? *inputs_.sensitive : SensitiveRuntime::instance();
    if (const std::shared_ptr<const SensitiveLexicon> lexicon = runtime.lexicon()) {
        if (lexicon->contains(text)) {
            runtime.noteBlocked(text.size());
            Q_EMIT toast(kSensitiveBlockedMessage());
            co_return;
        }
    } else {
        runtime.noteFailOpen();
    }
    saving_ = true;
    Q_EMIT changed();
    // The object may be destroyed during the await, so self is tested before a member is touched
    // again.
    QPointer<TeamTextEditState> self(this);
    const std::shared_ptr<CoreClient> client = inputs_.screens.client;
    TeamUpdate update;
    // An empty string, never an absent key: it clears the field.
    (inputs_.introduction ? update.intro : update.announcement) = text.isNull() ? QStringLiteral("") : text;
    // The error is kept for later, so that one test of self covers success and failure alike.
    std::exception_ptr failure;
    try {
        if (!client)
            throw StateError(QStringLiteral("缺少服务端连接"));
        co_await client->updateTeam(inputs_.screens.session.token, inputs_.teamId, update);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // Reset before changed goes out, since listeners read saving() in response.
        self->saving_ = false;
        Q_EMIT self->changed();
        Q_EMIT self->toast(presentError(failure));
        co_return;
    }
    // Stays saving: the page closes with the text.
    Q_EMIT self->saved(text);
}

} // namespace orvane

#include "moc_team_text_edit_state.cpp"
