#pragma once

#include "phone/settings/settings_args.h"
#include "phone/settings/settings_kit.h"

#include <QCoro/QCoroTask>

namespace orvane {

class SettingsPageState;

// "设置" of the phone layout: the display, language and notification pages, the notification
// guide, the hidden-conversation storage, the block list, the storage page, the data source on
// test channels and the sign-out.
class SettingsPage final : public SettingsPageFrame
{
public:
    explicit SettingsPage(PhoneSettingsArgs args, QWidget *parent = nullptr);
    ~SettingsPage() override;

    SettingsPageState &state() const { return *state_; }

    QCoro::Task<void> pickHiddenStorage();
    QCoro::Task<void> pickDataSource();
    // Asks first; a confirmed sign-out drops every page above the home, then signs out.
    QCoro::Task<void> confirmSignOut();
    // The notification guide's tap: checks again for a notification service (and says when
    // there is still none), or opens the system's settings.
    QCoro::Task<void> tapNotifyGuide();

protected:
    void fill(QVBoxLayout *column) override;

private:
    void openDisplay();
    void openLanguage();
    void openMessageNotify();
    void openBlocklist();
    void openStorage();

    PhoneSettingsArgs args_;
    SettingsPageState *state_;
};

} // namespace orvane
