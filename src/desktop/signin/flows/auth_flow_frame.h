#pragma once

#include "desktop/signin/flows/auth_flow_shell.h"

#include <QSizeF>
#include <QString>

class QLabel;

namespace orvane {

struct WinSkinSpec;

// The desktop card's size in the space it has: (width - 48) within 280..440, (height - 72)
// within 280..640.
QSizeF authFlowCardSize(QSizeF available);
// The page behind the desktop card, for the skin.
QColor authFlowCardBackdrop(const WinSkinSpec &skin, const OvixTheme &theme);

// The frame of a registration or reset page opened without the desktop sign-in chrome: a top
// bar with the back arrow and the title over the centred column. With the desktop host on it
// sits in a card drawn by the compiled-in skin.
class AuthFlowFrame : public AuthFlowShell
{
public:
    static constexpr int kInset = 15;
    static constexpr int kTopBarHeight = 56;

    AuthFlowFrame(const OvixTheme &theme, const QString &title, int step, QWidget *parent = nullptr);
    // The same with the desktop card on or off, whatever the host says.
    AuthFlowFrame(const OvixTheme &theme, const QString &title, int step, bool desktopCard,
                  QWidget *parent = nullptr);

    QWidget *card() const { return card_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();

    QColor pageBg_;
    QColor backdrop_;
    QWidget *phone_;
    QWidget *card_ = nullptr;
    QLabel *skinLabel_ = nullptr;
};

} // namespace orvane
