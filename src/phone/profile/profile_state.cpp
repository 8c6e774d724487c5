/*
 * Holds the user's profile and carries its loads, saves and avatar uploads to the server,
 * reporting through the changed and toast signals. The submit methods turn an answer into a
 * one-field patch for commit(). A successful load, save or upload ends in setProfile(), where the
 * view and the owner's callback learn of the new data. load(), commit() and changeAvatar() can
 * outlive the object while they wait, so they test a QPointer before touching a member again.
 */
#include "phone/profile/profile_state.h"

#include "core/api/core_client.h"
#include "core/base/debug_log.h"
#include "core/base/time_source.h"
#include "core/transport/errors.h"
#include "im/send/nim_uploader.h"
#include "imsdk/nim_user_service.h"
#include "phone/profile/profile_rules.h"

namespace orvane {

// profile_ is read from inputs_ because the parameter has already been moved from; inputs_ must
// therefore stay declared before profile_.
ProfileState::ProfileState(ProfileInputs inputs, QObject *parent)
    : QObject(parent), inputs_(std::move(inputs)), profile_(inputs_.initial)
{
    if (!inputs_.profileEvents) {
        debugLog(QStringLiteral("profile events unavailable: no IM session"));
        return;
    }
    // Any changed profile may be this account's own (edited from another device).
    connect(inputs_.profileEvents.data(), &NimUserService::userProfilesChanged, this, [this] { load(); });
}

ProfileState::~ProfileState() = default;

QString ProfileState::displayName() const
{
    if (profile_)
        return profile_->displayName();
    return inputs_.session.accid.isEmpty() ? QStringLiteral("未登录") : QStringLiteral("用户");
}

std::optional<QString> ProfileState::accountLine() const { return selfAccountLine(inputs_.session.email); }

std::optional<QString> ProfileState::avatarUrl() const
{
    const std::optional<QString> hd = avatarUrlFor(profile_ ? profile_->avatarUrl : std::nullopt, AvatarSize::Hd);
    if (!hd || !inputs_.client)
        return hd;
    return inputs_.client->absoluteUrl(*hd);
}

// A failure is stored as status and error, while a success clears the old error. Both are set
// before changed is emitted, since the view reads them in its handler.
void ProfileState::say(const QString &text, bool error)
{
    status_ = text;
    error_ = error ? std::optional<QString>(text) : std::nullopt;
    Q_EMIT changed();
    Q_EMIT toast(text, error);
}

// The callback comes last because it may destroy this object. Callers that go on afterwards must
// test their QPointer again.
void ProfileState::setProfile(ProfileInfo profile)
{
    profile_ = profile;
    Q_EMIT changed();
    if (inputs_.onChanged)
        inputs_.onChanged(std::move(profile));
}

// loading_ is cleared before changed goes out on both paths, or the view would stay on its loading
// screen. A failed reload keeps the profile already held and sets the error beside it.
QCoro::Task<void> ProfileState::load()
{
    QPointer<ProfileState> self(this);
    const std::shared_ptr<CoreClient> client = inputs_.client;
    const QString token = inputs_.session.token;
    try {
        auto loading = client->getProfile(token);
        ProfileInfo loaded = co_await std::move(loading);
        if (!self)
            co_return;
        loading_ = false;
        error_.reset();
        setProfile(std::move(loaded));
    } catch (...) {
        if (!self)
            co_return;
        loading_ = false;
        error_ = profileFriendly(std::current_exception());
        Q_EMIT changed();
    }
}

// A second save is dropped while one runs. saving_ is cleared before the result is announced, so
// handlers see the state as idle again.
QCoro::Task<void> ProfileState::commit(ProfilePatch patch)
{
    if (busy())
        co_return;
    QPointer<ProfileState> self(this);
    saving_ = true;
    error_.reset();
    status_.reset();
    Q_EMIT changed();
    const std::shared_ptr<CoreClient> client = inputs_.client;
    try {
        auto saving = client->patchProfile(inputs_.session.token, patch.nickname, patch.signature, patch.gender,
                                           patch.birthday, patch.region, patch.area);
        ProfileInfo saved = co_await std::move(saving);
        if (!self)
            co_return;
        saving_ = false;
        setProfile(std::move(saved));
        if (!self) // the callback may close the page
            co_return;
        say(QStringLiteral("已保存"), false);
    } catch (...) {
        if (!self)
            co_return;
        saving_ = false;
        say(profileFriendly(std::current_exception()), true);
    }
}

// size() counts UTF-16 units after trimming, so an emoji outside the basic plane counts as two: 33
// of them make 66 and are refused. Unlike a signature or area, a nickname may not be empty.
QCoro::Task<void> ProfileState::submitNickname(QString text)
{
    const QString nickname = text.trimmed();
    if (nickname.isEmpty()) {
        say(QStringLiteral("请填写昵称"), true);
        co_return;
    }
    if (nickname.size() > kProfileNicknameMax) {
        say(QStringLiteral("昵称不能超过 64 字"), true);
        co_return;
    }
    ProfilePatch patch;
    patch.nickname = nickname;
    co_await commit(std::move(patch));
}

QCoro::Task<void> ProfileState::submitSignature(QString text)
{
    const QString signature = text.trimmed();
    if (signature.size() > kProfileSignatureMax) {
        say(QStringLiteral("签名不能超过 255 字"), true);
        co_return;
    }
    ProfilePatch patch;
    patch.signature = signature;
    co_await commit(std::move(patch));
}

QCoro::Task<void> ProfileState::submitArea(QString text)
{
    const QString area = text.trimmed();
    if (area.size() > kProfileAreaMax) {
        say(QStringLiteral("所在地区不能超过 64 字"), true);
        co_return;
    }
    ProfilePatch patch;
    patch.area = area;
    co_await commit(std::move(patch));
}

QCoro::Task<void> ProfileState::submitRegion(std::optional<QString> value)
{
    ProfilePatch patch;
    patch.region = value.value_or(QString());
    co_await commit(std::move(patch));
}

// Runs in two stages. Picking leaves uploading_ unset, so other edits can start meanwhile and
// busy() is asked again afterwards; the upload stage then stores the file and registers its
// address with the server. Cancelling the picker ends without a message.
QCoro::Task<void> ProfileState::changeAvatar(ProfileAvatarPicker pick)
{
    if (busy() || !pick)
        co_return;
    QPointer<ProfileState> self(this);
    error_.reset();
    status_.reset();
    Q_EMIT changed();

    std::optional<AvatarTiers> tiers;
    try {
        auto picking = pick();
        tiers = co_await std::move(picking);
    } catch (...) {
        if (self)
            say(profileFriendly(std::current_exception()), true);
        co_return;
    }
    if (!self || !tiers)
        co_return;
    if (const std::optional<QString> problem = validateAvatarTiers(*tiers)) {
        say(*problem, true);
        co_return;
    }
    // The picker ran without the guard: a save may have started meanwhile.
    if (busy())
        co_return;

    // Set with no wait since the test above, so nothing else can start in between.
    uploading_ = true;
    progress_ = 0;
    error_.reset();
    status_.reset();
    Q_EMIT changed();
    const std::shared_ptr<NimUploader> uploader = inputs_.uploader;
    const std::shared_ptr<CoreClient> client = inputs_.client;
    const SessionInfo session = inputs_.session;
    // This reference is used before the next wait and not after it, whereas client and session are
    // copies because they are needed later.
    const Clock &clock = inputs_.clock ? *inputs_.clock : systemClock();
    try {
        // Thrown inside the try so that a missing uploader takes the same path as a failed upload,
        // including the reset at the end.
        if (!uploader)
            throw StateError(QStringLiteral("上传不可用"));
        const QString key = profileAvatarTaskKey(session.accid, clock.nowMicros());
        auto uploading = uploader->upload(tiers->file640, QStringLiteral("avatar.jpg"), true, key,
                                          [self](double fraction) {
                                              if (!self)
                                                  return;
                                              self->progress_ = fraction;
                                              Q_EMIT self->changed();
                                          });
        const NimUploadMeta meta = co_await std::move(uploading);
        if (!self)
            co_return;
        const QString url = meta.url.trimmed();
        if (!url.startsWith(QLatin1String("https://"))) {
            // Only an encrypted address may become everyone's view of this face.
            say(QStringLiteral("头像地址无效"), true);
        } else {
            auto registering = client->setAvatarUrl(url, session.token);
            const QString stored = (co_await std::move(registering)).trimmed();
            if (!self)
                co_return;
            // Copied from profile_ after both waits, so a change loaded during the upload is kept
            // and the avatar alone is replaced. If the server returns a blank address, the
            // uploaded one is used.
            ProfileInfo next;
            if (profile_)
                next = *profile_;
            else
                next.accid = session.accid;
            next.avatarUrl = stored.isEmpty() ? url : stored;
            setProfile(std::move(next));
            if (!self)
                co_return;
            say(QStringLiteral("头像已更新"), false);
        }
    } catch (...) {
        if (!self)
            co_return;
        say(profileFriendlyUpload(std::current_exception()), true);
    }
    if (!self)
        co_return;
    // Success, a refused address and a failure all meet here. say() ran while uploading_ was still
    // set, so this last changed is what removes the progress bar.
    uploading_ = false;
    progress_ = 0;
    Q_EMIT changed();
}

} // namespace orvane

#include "moc_profile_state.cpp"
