#pragma once

#include "phone/settings/keepalive_gateway.h"
#include "phone/settings/settings_kit.h"

#include <QObject>
#include <functional>
#include <memory>

namespace orvane {

// The guide's state: the last status read and whether one was read at all.
class KeepAliveGuideState final : public QObject
{
    Q_OBJECT
public:
    static inline const QString kOpenFailed = QStringLiteral("无法打开系统设置");

    explicit KeepAliveGuideState(std::function<std::unique_ptr<KeepAliveGateway>()> gateway, QObject *parent = nullptr);

    const KeepAliveStatus &status() const { return status_; }
    // Status lines are shown only from a read that succeeded: a failed one leaves them as
    // they were (absent before the first answer).
    bool loaded() const { return loaded_; }
    QCoro::Task<void> load();
    // False when the system page could not be opened.
    QCoro::Task<bool> openBatteryExemption();
    QCoro::Task<bool> openExactAlarmSettings();

Q_SIGNALS:
    void changed();

private:
    std::unique_ptr<KeepAliveGateway> gateway() const;

    std::function<std::unique_ptr<KeepAliveGateway>()> gateway_;
    KeepAliveStatus status_;
    bool loaded_ = false;
    int loads_ = 0;
};

struct KeepAliveGuideArgs
{
    OvixTheme theme = ovixSnowTheme();
    QString brandName;
    // A new gateway for each use; the desktop's keep-alive channel when none.
    std::function<std::unique_ptr<KeepAliveGateway>()> gateway;
};

// "后台接收消息": why the app asks to stay out of battery optimisation and for exact alarms,
// their state, and the ways to the system's pages. It reads again whenever the app comes back.
class KeepAliveGuidePage final : public SettingsPageFrame
{
public:
    explicit KeepAliveGuidePage(KeepAliveGuideArgs args, QWidget *parent = nullptr);

    KeepAliveGuideState &state() const { return *state_; }

protected:
    void fill(QVBoxLayout *column) override;

private:
    QCoro::Task<void> open(bool exactAlarm);

    KeepAliveGuideArgs args_;
    KeepAliveGuideState *state_;
};

} // namespace orvane
