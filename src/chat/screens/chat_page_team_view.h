#pragma once

#include "ui/theme/ovix_theme.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace orvane {

// A team's announcement over the whole chat page: a veil, and a card with rounded corners,
// the title "群公告", the text in a scrolling area of at most half the window's height and one
// button "知道了". It closes on the button, a click on the veil or Esc, and says so once.
class ChatAnnouncementDialog : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kCornerRadius = 12;

    ChatAnnouncementDialog(const QString &text, const OvixTheme &theme, QWidget *over);

    // Closes the dialog (closed() once) and deletes it later.
    void dismiss();
    QWidget *card() const { return card_; }

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fit();

    OvixTheme theme_;
    QWidget *card_ = nullptr;
    QLabel *body_ = nullptr;
    bool dismissed_ = false;
};

} // namespace orvane
