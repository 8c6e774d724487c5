#pragma once

#include "core/records/profile_records.h"
#include "core/base/time_source.h"
#include "desktop/ports/dsk_ports.h"
#include "desktop/shell/dsk_boards_people.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

class DskLiveHome;
class NotifyUserSettingsStore;

// What the settings and moments operations reach beyond the live home's inputs.
struct DskLiveSettingsDeps
{
    const Clock *clock = nullptr;                // the system clock when none
    NotifyUserSettingsStore *notify = nullptr;   // the process-wide store when none
    std::function<DskPorts()> ports;             // the file picker's bundle; picks nothing when none
};

// The own account's profile, avatar, ring switch and file picking behind the settings and
// moments boards. Each call reads the live home's current inputs; failures pass to the caller.
class DskLiveSettings
{
public:
    static inline const QString kBadAvatar = QStringLiteral("头像地址无效");

    DskLiveSettings(DskLiveHome &home, DskLiveSettingsDeps deps = {});

    QCoro::Task<ProfileInfo> loadProfile();
    QCoro::Task<std::optional<QString>> loadEmail();
    QCoro::Task<ProfileInfo> saveProfile(std::optional<QString> nickname, std::optional<QString> signature);
    // Uploads the image to the IM storage, then stores its https address as the own avatar;
    // gives the address the server stored.
    QCoro::Task<QString> uploadAvatar(QByteArray image);
    QCoro::Task<bool> loadRing();
    QCoro::Task<void> setRing(bool ring);
    // Several files at once; the bytes stay on disk.
    QCoro::Task<QList<PickedLocalFile>> pickFiles();

private:
    NotifyUserSettingsStore &notifyStore() const;

    QPointer<DskLiveHome> home_;
    DskLiveSettingsDeps deps_;
};

} // namespace orvane
