#pragma once

#include "desktop/signin/flows/auth_flow_shell.h"
#include "desktop/ports/dsk_ports.h"

#include <QAbstractButton>
#include <optional>

class QLabel;

namespace orvane {

// Where the sign-in chrome's panels go in a window of a given width.
struct DskAuthChromeGeometry
{
    double brandWidth = 0;
    double columnWidth = 0; // the form column, centred in the form panel
};
DskAuthChromeGeometry dskAuthChromeGeometry(double width);

// Hides the main window to the tray, remembering its frame first.
class DskAuthCloseButton : public QAbstractButton
{
public:
    static constexpr int kWidth = 46;
    static constexpr int kHeight = 42;

    DskAuthCloseButton(DskPorts ports, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void closeToTray();

    DskPorts ports_;
};

// The registration and reset flows inside the sign-in window's look: the brand panel on the
// left, the form panel with a back caption and the flow's column on the right. No drag area,
// no minimise or maximise; the close button (with a port bundle) hides the window to the tray
// and leaves the flow where it was.
class DskAuthChrome : public AuthFlowShell
{
public:
    static constexpr int kCaptionHeight = 42;

    DskAuthChrome(const OvixTheme &theme, const QString &title, int step, std::optional<DskPorts> ports,
                  bool macos = false, QWidget *parent = nullptr);

    QWidget *brandPanel() const { return brand_; }
    QWidget *formPanel() const { return form_; }
    bool macos() const { return macos_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();

    QWidget *brand_;
    QWidget *form_;
    QWidget *caption_;
    bool macos_;
};

} // namespace orvane
