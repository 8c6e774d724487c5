#pragma once

#include "ui/kit/scrim_dialog.h"
#include "ui/theme/ovix_theme.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace orvane {

// A team's announcement over the whole chat page: a veil, and a card with rounded corners,
// the title "群公告", the text in a scrolling area of at most half the window's height and one
// button "知道了". It closes on the button, a click on the veil or Esc, and says so once.
class ChatAnnouncementDialog : public OvixScrimDialog
{
    Q_OBJECT
public:
    static constexpr int kCornerRadius = 12;

    ChatAnnouncementDialog(const QString &text, const OvixTheme &theme, QWidget *over);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitCard(QSize over) override;

    OvixTheme theme_;
    QLabel *body_ = nullptr;
};

} // namespace orvane
