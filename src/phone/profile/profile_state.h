#pragma once

#include "core/records/auth_records.h"
#include "core/records/profile_records.h"
#include "imsdk/nim_user_service.h"
#include "media/pictures/avatar_tiers.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class Clock;
class CoreClient;
class NimUploader;

// What the own profile page works with; fixed for its life.
struct ProfileInputs
{
    std::shared_ptr<CoreClient> client;
    SessionInfo session; // its token goes with every call
    std::optional<ProfileInfo> initial;
    // Every profile the page loads or saves, so the me page's header and saved account follow.
    std::function<void(ProfileInfo)> onChanged;
    std::shared_ptr<NimUploader> uploader;
    // The IM service's changed-profile events; none: the page works without live refresh.
    QPointer<NimUserService> profileEvents;
    const Clock *clock = nullptr; // the system clock when none (upload task keys)
};

// The fields one save sends; absent ones are left as they are on the server.
struct ProfilePatch
{
    std::optional<QString> nickname;
    std::optional<QString> signature;
    std::optional<int> gender;
    std::optional<QString> birthday;
    std::optional<QString> region;
    std::optional<QString> area;
};

// Picks a photo and encodes it into the two avatar files; none when nothing was picked.
using ProfileAvatarPicker = std::function<QCoro::Task<std::optional<AvatarTiers>>()>;

// The rules of the own profile page without widgets: the first load, saves one at a time, the
// editors' limits, the avatar road and the reload on the IM profile events. A save and an
// upload exclude each other; answers that arrive after the page is gone are dropped.
class ProfileState : public QObject
{
    Q_OBJECT
public:
    explicit ProfileState(ProfileInputs inputs, QObject *parent = nullptr);
    ~ProfileState() override;

    const std::optional<ProfileInfo> &profile() const { return profile_; }
    bool loading() const { return loading_; }
    bool saving() const { return saving_; }
    bool uploading() const { return uploading_; }
    // A save or an upload runs: editors, saves and the avatar road wait.
    bool busy() const { return saving_ || uploading_; }
    double progress() const { return progress_; }
    const std::optional<QString> &errorLine() const { return error_; }
    const std::optional<QString> &statusLine() const { return status_; }

    const SessionInfo &session() const { return inputs_.session; }
    QString displayName() const;
    std::optional<QString> accountLine() const;
    // The HD avatar made absolute; none without one.
    std::optional<QString> avatarUrl() const;

    QCoro::Task<void> load();
    QCoro::Task<void> commit(ProfilePatch patch);
    // The editors' returned texts: trimmed, checked against their limits, then saved.
    QCoro::Task<void> submitNickname(QString text);
    QCoro::Task<void> submitSignature(QString text);
    QCoro::Task<void> submitArea(QString text);
    // The picked choice's value, an empty text for "其它".
    QCoro::Task<void> submitRegion(std::optional<QString> value);
    // Picks, checks, uploads the 640-pixel file and registers its https address.
    QCoro::Task<void> changeAvatar(ProfileAvatarPicker pick);

Q_SIGNALS:
    void changed();
    // A message for the toast; the status and error lines are already set.
    void toast(const QString &text, bool error);

private:
    void say(const QString &text, bool error);
    void setProfile(ProfileInfo profile);

    ProfileInputs inputs_;
    std::optional<ProfileInfo> profile_;
    bool loading_ = true;
    bool saving_ = false;
    bool uploading_ = false;
    double progress_ = 0;
    std::optional<QString> error_;
    std::optional<QString> status_;
};

} // namespace orvane
