#pragma once

#include "im/stores/notify_user_settings.h"
#include "phone/settings/settings_kit.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class KeepAliveGateway;
class NotifyUserSettingsStore;

struct DndPeriodsArgs
{
    OvixTheme theme = ovixSnowTheme();
    // Whether the page offers "后台接收消息" under its list.
    bool keepAliveEntry = false;
    // The app-wide store; the process's own when none.
    QPointer<NotifyUserSettingsStore> notify;
    QString brandName;
    std::function<std::unique_ptr<KeepAliveGateway>()> keepAlive;
    // How a period is asked for; the shared sheet when none (tests answer themselves).
    std::function<QCoro::Task<std::optional<NotifyDndSpan>>(QWidget *anchor, NotifyDndSpan initial)> askSpan;
};

// "免打扰设置": the do-not-disturb switch and its periods. Every change is stored at once.
class DndPeriodsPage final : public SettingsPageFrame
{
public:
    explicit DndPeriodsPage(DndPeriodsArgs args, QWidget *parent = nullptr);

    QCoro::Task<void> addSpan();
    QCoro::Task<void> editSpan(int index);
    void removeSpan(int index);

protected:
    void fill(QVBoxLayout *column) override;
    QWidget *footer() override;

private:
    QCoro::Task<std::optional<NotifyDndSpan>> ask(NotifyDndSpan initial);
    void store(const NotifyUserSettings &settings);
    NotifyUserSettings current() const;

    DndPeriodsArgs args_;
};

} // namespace orvane
