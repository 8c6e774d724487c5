// The profile editor's operations on the settings page's state.
#include "desktop/panes/me/dsk_me_avatar.h"
#include "desktop/panes/me/dsk_settings_state.h"

#include "core/transport/core_failures.h"
#include "desktop/ports/dsk_service_memory.h"

#include <QPointer>

namespace orvane {

void DskSettingsPageState::openEditor()
{
    if (!hasSession())
        return;
    editorOpen_ = true;
    Q_EMIT changed();
}

// Ignored while a save or upload runs, so the editor is still open when the outcome arrives.
// Otherwise both messages are cleared along with the flag.
void DskSettingsPageState::closeEditor()
{
    if (saving_)
        return;
    editorOpen_ = false;
    error_.reset();
    status_.reset();
    Q_EMIT changed();
}

// Empty both when no profile is loaded and when it carries no nickname; callers cannot tell these
// apart.
QString DskSettingsPageState::nickname() const
{
    return profile_ ? profile_->nickname.value_or(QString()).trimmed() : QString();
}

QString DskSettingsPageState::signature() const
{
    return profile_ ? profile_->signature.value_or(QString()).trimmed() : QString();
}

// Asks for one field's new text through the dialog passed in, then saves just that field. The
// other goes as nullopt, which differs from an empty text: a cleared signature is saved as
// (nullopt, "").
QCoro::Task<void> DskSettingsPageState::editField(DskProfileField field, AskField ask)
{
    if (saving_ || !ask)
        co_return;
    QPointer<DskSettingsPageState> self(this);
    const QString initial = field == DskProfileField::nickname ? nickname() : signature();
    const std::optional<QString> text = co_await ask(dskProfileFieldSpec(field), initial);
    // The state may be gone by the time the dialog answers, so it is checked before a member is
    // touched.
    if (!text || !self)
        co_return;
    if (field == DskProfileField::nickname)
        co_await saveProfile(*text, std::nullopt);
    else
        co_await saveProfile(std::nullopt, *text);
}

QCoro::Task<void> DskSettingsPageState::saveProfile(std::optional<QString> nickname, std::optional<QString> signature)
{
    // A copy, so the callable stays valid if board_ is replaced during the wait.
    const auto save = board_.saveProfile;
    if (!save || saving_)
        co_return;
    // Set before the first suspension: saveProfile() and changeAvatar() both test this flag on
    // entry. Success and failure must each clear it, or no later save could start.
    saving_ = true;
    error_.reset();
    status_.reset();
    Q_EMIT changed();
    QPointer<DskSettingsPageState> self(this);
    try {
        ProfileInfo saved = co_await save(nickname, signature);
        if (!self)
            co_return;
        saving_ = false;
        profile_ = std::move(saved);
        status_ = kSaved;
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        saving_ = false;
        const QString text = presentError(failure).trimmed();
        // A failure without wording of its own still gets a message.
        error_ = text.isEmpty() ? kNotSaved : text;
    }
    Q_EMIT changed();
}

QCoro::Task<void> DskSettingsPageState::changeAvatar()
{
    const auto upload = board_.uploadAvatar;
    if (!upload || saving_)
        co_return;
    error_.reset();
    status_.reset();
    Q_EMIT changed();
    QPointer<DskSettingsPageState> self(this);
    auto picking = dskPickAvatar(picker_);
    const DskAvatarPick pick = co_await picking;
    if (!self)
        co_return;
    // A refusal is shown as the error and bytes are uploaded; with neither, the operation ends
    // quietly.
    if (pick.refusal) {
        error_ = pick.refusal;
        Q_EMIT changed();
        co_return;
    }
    const std::optional<QByteArray> bytes = pick.bytes;
    if (!bytes)
        co_return;
    saving_ = true;
    Q_EMIT changed();
    try {
        const QString url = co_await upload(*bytes);
        if (!self)
            co_return;
        saving_ = false;
        status_ = kAvatarDone;
        // The upload returns only an address, so the rest of the profile is carried over. If none
        // was loaded, a new one starts with the session's accid.
        ProfileInfo next = profile_.value_or(ProfileInfo{});
        if (next.accid.isEmpty())
            next.accid = board_.session.accid;
        next.avatarUrl = url;
        profile_ = std::move(next);
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        saving_ = false;
        const QString text = presentError(failure).trimmed();
        error_ = text.isEmpty() ? kAvatarFailed : text;
    }
    Q_EMIT changed();
}

} // namespace orvane
