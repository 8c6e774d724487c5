#include "desktop/panes/me/dsk_settings_state.h"

#include "desktop/host/dsk_pref_store.h"
#include "desktop/panes/me/dsk_me_home_state.h"
#include "desktop/panes/me/dsk_settings_kit.h"
#include "desktop/panes/me/dsk_settings_text.h"
#include "desktop/ports/dsk_service_memory.h"
#include "im/hidden/hidden_controller.h"
#include "notices/push_desktop_mutex_switch.h"

#include <QPointer>

namespace orvane {

DskSettingsPageState::DskSettingsPageState(QString group, DskSettingsBoard board,
                                           std::shared_ptr<DskFilePickerMemory> picker, QObject *parent) :
    QObject(parent),
    group_(std::move(group)), board_(std::move(board)), picker_(std::move(picker)),
    hidden_(activeHiddenConversationController())
{
    // The row shows the controller's mode as it changes, on this device or from another.
    if (hidden_)
        connect(hidden_.data(), &HiddenConversationController::changed, this, &DskSettingsPageState::changed);
}

bool DskSettingsPageState::hiddenStorageOffered() const
{
    return !hidden_.isNull();
}

QString DskSettingsPageState::hiddenStorageLabel() const
{
    return hidden_ && hidden_->mode() == HiddenStorageMode::cloud ? kHiddenCloud : kHiddenDevice;
}

QCoro::Task<bool> DskSettingsPageState::setHiddenStorage(HiddenStorageMode mode)
{
    QPointer<HiddenConversationController> controller = hidden_;
    if (!controller)
        co_return false;
    co_return co_await controller->setStorageMode(mode);
}

void DskSettingsPageState::setInputs(QString group, DskSettingsBoard board)
{
    const bool alike = group == group_ && dskBoardsShowAlike(board_, board);
    if (group != group_)
        editorOpen_ = false;
    if (push_ && board.session != board_.session) {
        // Another session's answers must not reach this page.
        push_->disconnect(this);
        push_->deleteLater();
        push_ = nullptr;
    }
    group_ = std::move(group);
    board_ = std::move(board);
    if (!alike)
        Q_EMIT changed();
}

PushDesktopMutexSwitch &DskSettingsPageState::pushSwitch()
{
    if (!push_) {
        PushDesktopMutexSwitchDeps deps;
        deps.token = board_.session.token;
        deps.port = board_.pushMutexPort;
        deps.core = board_.core;
        push_ = new PushDesktopMutexSwitch(std::move(deps), this);
        connect(push_.data(), &PushDesktopMutexSwitch::changed, this, &DskSettingsPageState::changed);
        // Read after the build that asked for it, never from inside it.
        QMetaObject::invokeMethod(
            push_.data(), [push = push_.data()] { dskSettingsDetach(push->start()); }, Qt::QueuedConnection);
    }
    return *push_;
}

DskPrefStore &DskSettingsPageState::prefs()
{
    if (!prefs_)
        prefs_ = board_.prefs ? board_.prefs : std::make_shared<DskMemoryPrefStore>();
    return *prefs_;
}

QCoro::Task<void> DskSettingsPageState::start()
{
    QPointer<DskSettingsPageState> self(this);
    const auto loadRing = board_.loadRing;
    const auto loadProfile = board_.loadProfile;
    ringConnected_ = bool(loadRing);
    // The store stays alive for the reads even if the page goes meanwhile.
    prefs();
    const std::shared_ptr<DskPrefStore> store = prefs_;
    const std::optional<QString> dir = co_await store->read(kDskDownloadDirKey);
    const std::optional<QString> notify = co_await store->read(kDskNotifyDesktopKey);
    if (!self)
        co_return;
    bool ring = ring_;
    if (loadRing) {
        try {
            ring = co_await loadRing();
        } catch (const std::exception &) {
            // Keeps the value shown.
        }
        if (!self)
            co_return;
    }
    std::optional<ProfileInfo> profile = profile_;
    if (!profile && loadProfile) {
        try {
            profile = co_await loadProfile();
        } catch (const std::exception &) {
            profile.reset();
        }
        if (!self)
            co_return;
    }
    downloadDir_ = dir.value_or(QString());
    desktopNotify_ = notify != QStringLiteral("0");
    ring_ = ring;
    if (!profile_)
        profile_ = std::move(profile);
    Q_EMIT changed();
}

bool DskSettingsPageState::hasSession() const
{
    return dskBoardHasSession(board_);
}

void DskSettingsPageState::openBlocklist(QWidget *from) const
{
    if (blocklistOffered() && from)
        board_.openBlocklist(from);
}

void DskSettingsPageState::openStorage(QWidget *from) const
{
    if (storageOffered() && from)
        board_.openStorage(from);
}

QString DskSettingsPageState::nameLine() const
{
    return dskOwnNameLine(profile_, hasSession());
}

std::optional<QString> DskSettingsPageState::accountLine() const
{
    return selfAccountLine(board_.session.email);
}

QCoro::Task<void> DskSettingsPageState::signOut(Confirm confirm)
{
    const auto end = board_.endSession;
    if (working_ || !end)
        co_return;
    QPointer<DskSettingsPageState> self(this);
    bool yes = true;
    if (confirm)
        yes = co_await confirm();
    if (!yes || !self || working_)
        co_return;
    working_ = true;
    Q_EMIT changed();
    try {
        co_await end();
    } catch (...) {
        if (self) {
            working_ = false;
            Q_EMIT changed();
        }
        throw;
    }
    if (self) {
        working_ = false;
        Q_EMIT changed();
    }
}

QCoro::Task<void> DskSettingsPageState::setRing(bool on)
{
    ring_ = on;
    Q_EMIT changed();
    const auto set = board_.setRing;
    if (!set)
        co_return;
    QPointer<DskSettingsPageState> self(this);
    try {
        co_await set(on);
    } catch (const std::exception &) {
        if (self) {
            ring_ = !on;
            Q_EMIT changed();
        }
    }
}

QCoro::Task<void> DskSettingsPageState::setDesktopNotify(bool on)
{
    desktopNotify_ = on;
    Q_EMIT changed();
    prefs();
    const std::shared_ptr<DskPrefStore> store = prefs_;
    co_await store->write(kDskNotifyDesktopKey, on ? QStringLiteral("1") : QStringLiteral("0"));
}

QCoro::Task<void> DskSettingsPageState::changeFolder()
{
    if (working_)
        co_return;
    working_ = true;
    Q_EMIT changed();
    QPointer<DskSettingsPageState> self(this);
    prefs();
    const std::shared_ptr<DskPrefStore> store = prefs_;
    const std::shared_ptr<DskFilePickerMemory> picker = picker_;
    std::exception_ptr failure;
    try {
        QList<DskPickedFile> picked;
        if (picker)
            picked = co_await picker->pick(false);
        const QString folder =
            picked.isEmpty() ? QString() : dskParentDirectory(picked.first().path).value_or(QString());
        if (self && !folder.isEmpty()) {
            co_await store->write(kDskDownloadDirKey, folder);
            if (self)
                downloadDir_ = folder;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        working_ = false;
        Q_EMIT changed();
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace orvane

#include "moc_dsk_settings_state.cpp"
