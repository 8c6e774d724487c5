#pragma once

#include "im/hidden/hidden_controller.h"
#include "im/read/data_source.h"
#include "platform/notify_permission.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class DataSourceController;
class HiddenConversationController;

// The settings page's rules: which rows it offers and what they read, the notification guide
// and the changes its sheets ask for. It reads the stores it follows and keeps no copy.
class SettingsPageState final : public QObject
{
    Q_OBJECT
public:
    static inline const QString kHiddenDevice = QStringLiteral("仅本机（默认）");
    static inline const QString kHiddenCloud = QStringLiteral("云端同步");
    static inline const QString kHiddenNotChanged = QStringLiteral("没有改成");
    static constexpr std::chrono::milliseconds kHiddenNotChangedShown{4000};
    static inline const QString kNotifyClosed = QStringLiteral("通知已关闭，点此去开启");
    // Without a notification service there is no switch to turn on: the row says so.
    static inline const QString kNoNotifyService = QStringLiteral("未检测到系统通知服务，通知无法显示");
    static inline const QString kCheckAgain = QStringLiteral("点此重新检测");
    static inline const QString kStillNoNotifyService = QStringLiteral("仍未检测到系统通知服务");

    struct Inputs
    {
        std::shared_ptr<NotifyPermissionPort> permission;
        QPointer<DataSourceController> dataSources;
        QString channel;
        QPointer<HiddenConversationController> hidden;
    };

    explicit SettingsPageState(Inputs inputs, QObject *parent = nullptr);

    // Follows the stores and asks for the notification state.
    void start();

    // The data-source row: only on test channels.
    bool dataSourceOffered() const;
    std::optional<OvixDataSource> effectiveSource() const;
    QString dataSourceLabel() const;
    QCoro::Task<void> chooseDataSource(OvixDataSource source);

    // The hidden-conversation storage row; without a controller it reads the device default.
    bool hiddenStorageOffered() const { return bool(hidden_); }
    HiddenStorageMode hiddenMode() const;
    QString hiddenStorageLabel() const;
    // False when the mode stayed as it was.
    QCoro::Task<bool> setHiddenStorage(HiddenStorageMode mode);

    // The notification guide: shown once the check answered anything but granted.
    bool guideShown() const { return permission_.has_value() && *permission_ != NotifyPermission::granted; }
    // Its words: that no notification service runs, or, refused for good, the way to the
    // system's settings.
    bool noNotifyService() const { return permission_ == NotifyPermission::unavailable; }
    QString guideTitle() const { return noNotifyService() ? kNoNotifyService : kNotifyClosed; }
    std::optional<QString> guideSubtitle() const;
    // Asks the port again (the app came back to the foreground); an older answer is dropped.
    QCoro::Task<void> checkPermission();
    QCoro::Task<void> openNotifySettings();
    // A tap on the guide: without a service it checks again, else it opens the system's
    // settings. True when the guide still stands after a check (nothing changed).
    QCoro::Task<bool> tapGuide();

Q_SIGNALS:
    void changed();

private:
    Inputs inputs_;
    QPointer<HiddenConversationController> hidden_;
    std::optional<NotifyPermission> permission_;
    int checks_ = 0;
};

// The label of a data source, the same in the row and in its sheet.
QString dataSourceLabel(OvixDataSource source);

} // namespace orvane
