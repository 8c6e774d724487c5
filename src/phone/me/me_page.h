#pragma once

#include "core/records/auth_records.h"
#include "core/records/profile_records.h"
#include "ui/theme/ovix_scaffold.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace orvane {

class CoreClient;
class FriendFaces;
class FriendListBody;
class NimSession;
class NimUploader;
class PhotoLibrary;
class UpdateController;
enum class UpdateHostPlatform;

// What the me tab is built with. The rows of pages that other parts of the phone layout serve
// come as callbacks: a row whose callback is unset is left out, never shown dead.
struct MePageArgs
{
    SessionInfo session;
    std::shared_ptr<CoreClient> client;
    // Updates the saved account entry of the session store (account id, avatar URL, nickname;
    // blank values keep the stored ones). Not awaited.
    std::function<void(QString accid, QString avatarUrl, QString nickname)> rememberFace;
    std::shared_ptr<NimSession> nim;         // the profile page's live refresh
    std::shared_ptr<NimUploader> uploader;   // the avatar and sticker uploads
    std::shared_ptr<PhotoLibrary> photos;    // where a new avatar is picked from
    FriendFaces *faces = nullptr;            // avatar pictures; none: the letter
    OvixTheme theme = ovixSnowTheme();

    // "朋友圈" (the own timeline), "反馈建议" and "设置".
    std::function<void(QWidget *from)> openMoments;
    std::function<void(QWidget *from)> openFeedback;
    std::function<void(QWidget *from)> openSettings;
};

// The "服务" row: looks like an entry but only tells that it is not open yet.
inline const QString kMeComingSoon = QStringLiteral("即将开放");

// The header's name: the profile's display name, else "用户" for an account, else "未登录".
QString meDisplayName(const std::optional<ProfileInfo> &profile, const SessionInfo &session);
// Whether the about row reads "版本更新": a controller on an Android, Windows or iOS host that
// holds a manifest newer than the running version.
bool meHasUpdate(std::optional<UpdateHostPlatform> platform, bool holdsNewerManifest);
bool meHasUpdate(const UpdateController *controller);

// The me tab: the own header (tapped: the profile page; the QR button: the QR card) and the
// two groups of entries to the user's own pages. The profile is loaded once; edits made on the
// profile page reach the header and the saved account entry at once.
class MePage final : public OvixScaffold
{
public:
    explicit MePage(MePageArgs args, QWidget *parent = nullptr);
    ~MePage() override;

    const std::optional<ProfileInfo> &profile() const { return profile_; }
    QString displayName() const { return meDisplayName(profile_, args_.session); }
    std::optional<QString> accountLine() const;

    QCoro::Task<void> loadProfile();
    void openProfile();
    void openQr();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void rememberFace(const ProfileInfo &profile);
    void followUpdates();
    QWidget *header();
    QWidget *firstGroup();
    QWidget *secondGroup();
    void push(QWidget *page, const QString &name);

    MePageArgs args_;
    OvixTheme theme_;
    std::optional<ProfileInfo> profile_;
    FriendListBody *list_;
    QPointer<UpdateController> update_;
};

// The me tab as the home shell builds it.
QWidget *buildPhoneMePage(MePageArgs args, QWidget *parent);

} // namespace orvane
