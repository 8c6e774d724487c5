#pragma once

#include "core/records/profile_records.h"
#include "desktop/shell/dsk_boards.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class DskFilePickerMemory;

// Whether the board speaks for a signed-in account.
bool dskBoardHasSession(const DskSettingsBoard &board);
// Whether two boards show alike: the same session and the same actions present. The live
// home makes a new board on every rebuild; only a different look needs a refresh.
bool dskBoardsShowAlike(const DskSettingsBoard &a, const DskSettingsBoard &b);

// The me home's state: who is signed in and the avatar change. Lives while the home is on the
// stage; what arrives after it is gone is dropped.
class DskMeHomeState final : public QObject {
    Q_OBJECT
public:
    static inline const QString kAvatarDone = QStringLiteral("头像已更新");
    static inline const QString kAvatarFailed = QStringLiteral("头像没有更新");

    DskMeHomeState(DskSettingsBoard board, std::shared_ptr<DskFilePickerMemory> picker, QObject *parent = nullptr);

    // A rebuilt board: new actions, nothing reloaded.
    void setBoard(DskSettingsBoard board);
    const DskSettingsBoard &board() const { return board_; }

    // Loads the profile and, unless the session names it, the own e-mail.
    QCoro::Task<void> start();
    QCoro::Task<void> changeAvatar();

    bool hasSession() const { return dskBoardHasSession(board_); }
    bool mayChangeAvatar() const { return board_.uploadAvatar && hasSession(); }
    bool busy() const { return busy_; }
    QString nameLine() const;
    QString glyph() const;
    QString accountLine() const;
    std::optional<QString> avatarUrl() const;
    const std::optional<ProfileInfo> &profile() const { return profile_; }
    const std::optional<QString> &note() const { return note_; }
    const std::optional<QString> &error() const { return error_; }
    bool emailSettled() const { return emailSettled_; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> loadProfile();
    QCoro::Task<void> loadEmail();

    DskSettingsBoard board_;
    std::shared_ptr<DskFilePickerMemory> picker_;
    std::optional<ProfileInfo> profile_;
    std::optional<QString> loadedEmail_;
    bool emailSettled_ = false;
    std::optional<QString> newAvatarUrl_;
    bool busy_ = false;
    std::optional<QString> note_;
    std::optional<QString> error_;
};

} // namespace orvane
