#pragma once

#include "desktop/panes/cards/dsk_person_card_parts.h"
#include "desktop/shell/dsk_card_actions.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace orvane {

// The chat settings section of a card: the settings of the card's own conversation row (loaded
// when the row is first handed over, kept across the stage's rebuilds) and its hiding. Each
// switch shows its change at once; a change that does not hold flips back.
class DskCardChatState final : public QObject
{
    Q_OBJECT
public:
    explicit DskCardChatState(QObject *parent = nullptr);
    ~DskCardChatState() override;

    // Follows the card's row: another row starts the settings over, the same row keeps them
    // (and follows the hidden mark while no hiding of its own runs); none drops them.
    void present(const std::optional<DskCardChat> &chat);

    bool shown() const { return settings_ != nullptr; }
    DskCardSwitches switches() const;
    // A change of this switch is running: the switch takes no other.
    bool busy(DskCardSwitch which) const;
    void flip(DskCardSwitch which, bool on);
    ChatSettingsState *settings() const { return settings_.get(); }

Q_SIGNALS:
    void changed();
    void toast(const QString &text);

private:
    QCoro::Task<void> hide(bool on);

    std::unique_ptr<ChatSettingsState> settings_;
    QString rowKey_;
    bool hidden_ = false;
    bool hideBusy_ = false;
    std::function<QCoro::Task<bool>(bool)> setHidden_;
};

// The card form of the chat settings: the five switches keyed `prefix` + banner, pin, sound,
// mute, hidden (each disabled while its change runs), then the red "清空聊天记录" row (key
// prefix + "clear").
void addDskCardChatSettings(QVBoxLayout *column, const QString &prefix, DskCardChatState &chat,
                            std::function<void()> onClear);

} // namespace orvane
