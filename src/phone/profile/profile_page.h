#pragma once

#include "phone/profile/profile_state.h"
#include "ui/theme/ovix_scaffold.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QStackedWidget;

namespace orvane {

class FriendFaces;
class FriendListBody;
class PhotoLibrary;

// What the own profile page is built with.
struct ProfilePageArgs
{
    ProfileInputs inputs;
    // The recent photos the avatar is picked from (encoded by the native photo side).
    std::shared_ptr<PhotoLibrary> photos;
    // Picks and encodes a new avatar over `from`; none: the photo grid over `photos`.
    std::function<QCoro::Task<std::optional<AvatarTiers>>(QWidget *from)> pickAvatar;
    FriendFaces *faces = nullptr; // avatar pictures; none: the letter
    std::function<QDate()> today; // the local date when none
};

// "个人信息": the signed-in user's own profile, edited field by field; every change is saved at
// once. The view renders ProfileState and opens the editors, sheets and pickers.
class ProfilePage final : public OvixScaffold
{
public:
    ProfilePage(ProfilePageArgs args, const OvixTheme &theme, QWidget *parent = nullptr);
    ~ProfilePage() override;

    ProfileState &state() const { return *state_; }

    // The editors, as the rows open them; each does nothing while a save or an upload runs.
    QCoro::Task<void> editNickname();
    QCoro::Task<void> editSignature();
    QCoro::Task<void> pickGender();
    QCoro::Task<void> pickBirthday();
    QCoro::Task<void> pickNationality();
    QCoro::Task<void> editArea();
    QCoro::Task<void> pickAvatar();

private:
    void render();
    QWidget *identityBlock();
    QWidget *fieldsBlock();
    QWidget *row(const QString &label, const QString &key, const QString &value, std::function<void()> tap);

    ProfilePageArgs args_;
    OvixTheme theme_;
    ProfileState *state_;
    QStackedWidget *stack_;
    FriendListBody *list_;
};

} // namespace orvane
