/*
 * Keeps what the home shows and emits changed() after each step, leaving the drawing to whoever
 * listens. The actions come from the board, which can be replaced at any time, so each coroutine
 * copies its action before awaiting it. After an await a coroutine checks a QPointer to this
 * object before touching a member, because the home may have been closed meanwhile. The getters
 * work out their text from the current fields on every call.
 */
#include "desktop/panes/me/dsk_me_home_state.h"

#include "core/transport/core_failures.h"
#include "desktop/panes/me/dsk_me_avatar.h"
#include "desktop/panes/me/dsk_settings_text.h"
#include "desktop/ports/dsk_service_memory.h"

#include <QPointer>

namespace orvane {

bool dskBoardHasSession(const DskSettingsBoard &board)
{
    return !board.session.accid.trimmed().isEmpty();
}

bool dskBoardsShowAlike(const DskSettingsBoard &a, const DskSettingsBoard &b)
{
    // The session is compared by value but the actions only by presence: two different upload
    // callbacks count as alike, a missing and a present one do not.
    return a.session == b.session && bool(a.endSession) == bool(b.endSession)
        && bool(a.loadProfile) == bool(b.loadProfile) && bool(a.loadEmail) == bool(b.loadEmail)
        && bool(a.saveProfile) == bool(b.saveProfile) && bool(a.uploadAvatar) == bool(b.uploadAvatar)
        && bool(a.loadRing) == bool(b.loadRing) && bool(a.setRing) == bool(b.setRing);
}

DskMeHomeState::DskMeHomeState(DskSettingsBoard board, std::shared_ptr<DskFilePickerMemory> picker, QObject *parent) :
    QObject(parent), board_(std::move(board)), picker_(std::move(picker))
{
}

void DskMeHomeState::setBoard(DskSettingsBoard board)
{
    // Compared before the move, which would leave nothing to compare. The new board is kept even
    // when alike, so later calls use its fresh actions.
    const bool alike = dskBoardsShowAlike(board_, board);
    board_ = std::move(board);
    if (!alike)
        Q_EMIT changed();
}

QCoro::Task<void> DskMeHomeState::start()
{
    // Both loads run side by side; each answers on its own.
    QCoro::Task<void> profile = loadProfile();
    // A QCoro task starts running when it is called, so the profile load is already under way here
    // and waiting for the e-mail first does not hold it up.
    co_await loadEmail();
    co_await std::move(profile);
}

QCoro::Task<void> DskMeHomeState::loadProfile()
{
    const auto load = board_.loadProfile;
    if (!load)
        co_return;
    QPointer<DskMeHomeState> self(this);
    try {
        ProfileInfo profile = co_await load();
        if (!self)
            co_return;
        profile_ = std::move(profile);
        Q_EMIT changed();
    } catch (const std::exception &) {
        // The name line falls back on its own.
    }
}

QCoro::Task<void> DskMeHomeState::loadEmail()
{
    const auto load = board_.loadEmail;
    // Nothing to load: either the session names a usable e-mail or the board has no loader. It
    // still counts as settled, which lets accountLine() fall back to the accid.
    if (selfAccountLine(board_.session.email) || !load) {
        emailSettled_ = true;
        Q_EMIT changed();
        co_return;
    }
    QPointer<DskMeHomeState> self(this);
    std::optional<QString> email;
    try {
        email = co_await load();
    } catch (const std::exception &) {
        email.reset();
    }
    if (!self)
        co_return;
    loadedEmail_ = selfAccountLine(email);
    // Set after a failed load as well, otherwise the account line would stay blank for good.
    emailSettled_ = true;
    Q_EMIT changed();
}

QString DskMeHomeState::nameLine() const
{
    return dskOwnNameLine(profile_, hasSession());
}

QString DskMeHomeState::glyph() const
{
    return dskOwnAvatarGlyph(nameLine());
}

QString DskMeHomeState::accountLine() const
{
    QString shown;
    // The session's e-mail comes first, then the loaded one, then the accid, which waits until the
    // e-mail load has settled. With accid " u1 " and no e-mail, the line shows only its prefix
    // during the load and "账号：u1" afterwards, so the accid does not flash up before an e-mail.
    if (const auto email = selfAccountLine(board_.session.email))
        shown = *email;
    else if (loadedEmail_)
        shown = *loadedEmail_;
    else if (emailSettled_ && hasSession())
        shown = board_.session.accid.trimmed();
    return QStringLiteral("账号：") + shown;
}

std::optional<QString> DskMeHomeState::avatarUrl() const
{
    // A fresh upload wins over the profile, which is not loaded again after the change and may
    // still hold the old address.
    if (newAvatarUrl_)
        return newAvatarUrl_;
    if (profile_ && profile_->avatarUrl && !profile_->avatarUrl->trimmed().isEmpty())
        return profile_->avatarUrl->trimmed();
    return std::nullopt;
}

QCoro::Task<void> DskMeHomeState::changeAvatar()
{
    const auto upload = board_.uploadAvatar;
    if (!upload || busy_)
        co_return;
    // The last result is cleared before the picker opens, so cancelling leaves neither note nor
    // error behind.
    note_.reset();
    error_.reset();
    Q_EMIT changed();
    QPointer<DskMeHomeState> self(this);
    auto picking = dskPickAvatar(picker_);
    const DskAvatarPick pick = co_await picking;
    if (!self)
        co_return;
    if (pick.refusal) {
        error_ = pick.refusal;
        Q_EMIT changed();
        co_return;
    }
    const std::optional<QByteArray> bytes = pick.bytes;
    if (!bytes)
        co_return;
    busy_ = true;
    Q_EMIT changed();
    try {
        const QString url = co_await upload(*bytes);
        if (!self)
            co_return;
        busy_ = false;
        newAvatarUrl_ = url;
        note_ = kAvatarDone;
    } catch (const std::exception &failure) {
        // A failed upload can also end after the home is gone, so this path needs the same check
        // as the success path.
        if (!self)
            co_return;
        busy_ = false;
        const QString text = presentError(failure).trimmed();
        error_ = text.isEmpty() ? kAvatarFailed : text;
    }
    Q_EMIT changed();
}

} // namespace orvane

#include "moc_dsk_me_home_state.cpp"
