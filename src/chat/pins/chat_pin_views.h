#pragma once

#include "ui/theme/ovix_theme.h"
#include "core/records/team_side_records.h"

#include <QCoro/QCoroTask>
#include <QAbstractButton>
#include <functional>
#include <optional>

class QLabel;

namespace orvane {

// The bar under the header of a team chat: a pin, the first pin's preview and the count.
// Tapping it opens the pin sheet.
class ChatPinBar : public QAbstractButton
{
    Q_OBJECT
public:
    ChatPinBar(const OvixTheme &theme, QWidget *parent = nullptr);

    // Hidden with no pins.
    void setPins(const QList<TeamPinnedItem> &pins);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OvixTheme theme_;
    QLabel *preview_;
    QLabel *count_;
};

// What the pin sheet closed with: a pin to jump to, or the message id to unpin.
struct ChatPinSheetAction
{
    std::optional<TeamPinnedItem> jump;
    std::optional<qint64> unpin;
};

// Every pin in order; the owner also gets "移除" on each row. None when dismissed.
QCoro::Task<std::optional<ChatPinSheetAction>> openChatPinSheet(QWidget *anchor, OvixTheme theme,
                                                                QList<TeamPinnedItem> pins, bool canRemove);
// "原消息已不可用" with what the pin remembers of its message.
QCoro::Task<void> showChatPinUnavailable(QWidget *anchor, OvixTheme theme, TeamPinnedItem pin);

} // namespace orvane
