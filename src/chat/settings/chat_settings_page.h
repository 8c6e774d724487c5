#pragma once

#include "ui/theme/ovix_theme.h"
#include "chat/settings/chat_settings_state.h"

#include <QWidget>

namespace orvane {

class DskSwitch;

// The switch rows of one conversation's settings, embedded by the profile pages and the
// team card. Renders its ChatSettingsState and forwards the flips.
class ChatSettingsPage : public QWidget
{
    Q_OBJECT
public:
    ChatSettingsPage(ChatSettingsParams params, OvixTheme theme, QWidget *parent = nullptr);
    ~ChatSettingsPage() override;

    ChatSettingsState &state() const { return *state_; }

private:
    DskSwitch *addSwitch(const QString &label, const QString &key, std::function<void(bool)> onFlip);
    void addDivider();
    void addSectionLabel(const QString &text);
    void render();

    OvixTheme theme_;
    ChatSettingsState *state_;
    DskSwitch *mute_ = nullptr;
    DskSwitch *stick_ = nullptr;
    DskSwitch *sound_ = nullptr;
    DskSwitch *banner_ = nullptr;
};

} // namespace orvane
