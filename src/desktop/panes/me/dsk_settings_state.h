#pragma once

#include "core/records/profile_records.h"
#include "desktop/panes/me/dsk_profile_editor_rules.h"
#include "desktop/shell/dsk_boards.h"
#include "im/hidden/hidden_keys.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class DskFilePickerMemory;
class HiddenConversationController;
class DskPrefStore;
class PushDesktopMutexSwitch;

inline const QString kDskDownloadDirKey = QStringLiteral("dsk.download.dir");
inline const QString kDskNotifyDesktopKey = QStringLiteral("dsk.notify.desktop");

// The settings page's state and rules, created when the settings pane shows and kept while
// it stays (a group change only closes the profile editor). It reads and acts only through
// the board; what arrives after the page is gone is dropped.
class DskSettingsPageState final : public QObject {
    Q_OBJECT
public:
    // Asks the user before signing out: true to go on.
    using Confirm = std::function<QCoro::Task<bool>()>;
    // The one-field dialog: the checked text, none when cancelled.
    using AskField = std::function<QCoro::Task<std::optional<QString>>(DskProfileFieldSpec spec, QString initial)>;

    static inline const QString kSaved = QStringLiteral("已保存");
    static inline const QString kNotSaved = QStringLiteral("没有保存");
    static inline const QString kAvatarDone = QStringLiteral("头像已更新");
    static inline const QString kAvatarFailed = QStringLiteral("头像没有更新");
    static inline const QString kHiddenDevice = QStringLiteral("仅本机（默认）");
    static inline const QString kHiddenCloud = QStringLiteral("云端同步");
    static inline const QString kHiddenNotChanged = QStringLiteral("没有改成");
    static constexpr std::chrono::milliseconds kHiddenNotChangedShown{4000};

    DskSettingsPageState(QString group, DskSettingsBoard board, std::shared_ptr<DskFilePickerMemory> picker,
                         QObject *parent = nullptr);

    // A rebuild by the shell: a new board, and a changed group closes the editor.
    void setInputs(QString group, DskSettingsBoard board);
    const QString &group() const { return group_; }
    const DskSettingsBoard &board() const { return board_; }
    // The board's store, else one in memory, chosen on first use.
    DskPrefStore &prefs();

    // Reads both preferences, the ring and the profile, then shows them in one refresh.
    QCoro::Task<void> start();

    bool hasSession() const;
    QString nameLine() const;
    std::optional<QString> accountLine() const;
    bool signOutOffered() const { return board_.endSession && hasSession(); }
    bool blocklistOffered() const { return board_.openBlocklist && hasSession(); }
    // Pushes the blocklist page over the window of `from`; nothing without a session.
    void openBlocklist(QWidget *from) const;
    bool storageOffered() const { return bool(board_.openStorage); }
    // Pushes the storage space page over the window of `from`.
    void openStorage(QWidget *from) const;
    // A confirmed sign-out; its failure passes on to the caller.
    QCoro::Task<void> signOut(Confirm confirm);

    bool ring() const { return ring_; }
    bool ringConnected() const { return ringConnected_; }
    bool desktopNotify() const { return desktopNotify_; }
    const QString &downloadDir() const { return downloadDir_; }
    bool working() const { return working_; }
    QCoro::Task<void> setRing(bool on);
    QCoro::Task<void> setDesktopNotify(bool on);
    // The folder of one picked file becomes the download folder; its failure passes on.
    QCoro::Task<void> changeFolder();
    // The push-while-desktop-online switch of this session, made and read on first use; a
    // new session makes a new one.
    PushDesktopMutexSwitch &pushSwitch();

    // Where hidden conversations are kept, as the controller the signed-in home published
    // holds it; without one the row reads the device default and changes nothing.
    bool hiddenStorageOffered() const;
    QString hiddenStorageLabel() const;
    // False when the mode stayed as it was (the server did not answer, or there is no
    // controller).
    QCoro::Task<bool> setHiddenStorage(HiddenStorageMode mode);

    // The profile editor in the account group.
    bool editorOpen() const { return editorOpen_; }
    void openEditor();
    void closeEditor();
    bool saving() const { return saving_; }
    const std::optional<QString> &status() const { return status_; }
    const std::optional<QString> &error() const { return error_; }
    const std::optional<ProfileInfo> &profile() const { return profile_; }
    bool mayEdit() const { return board_.saveProfile && hasSession(); }
    bool mayChangeAvatar() const { return board_.uploadAvatar && hasSession(); }
    QString nickname() const;
    QString signature() const;
    QCoro::Task<void> editField(DskProfileField field, AskField ask);
    QCoro::Task<void> saveProfile(std::optional<QString> nickname, std::optional<QString> signature);
    QCoro::Task<void> changeAvatar();

Q_SIGNALS:
    void changed();

private:
    QString group_;
    DskSettingsBoard board_;
    std::shared_ptr<DskFilePickerMemory> picker_;
    std::shared_ptr<DskPrefStore> prefs_;
    std::optional<ProfileInfo> profile_;
    QString downloadDir_;
    bool ring_ = true;
    bool ringConnected_ = false;
    bool desktopNotify_ = true;
    bool editorOpen_ = false;
    bool working_ = false;
    bool saving_ = false;
    std::optional<QString> error_;
    std::optional<QString> status_;
    // The published controller this page follows; it may go before the page.
    QPointer<HiddenConversationController> hidden_;
    QPointer<PushDesktopMutexSwitch> push_;
};

} // namespace orvane
