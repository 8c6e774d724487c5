#pragma once

#include "core/base/time_source.h"
#include "desktop/ports/dsk_ports.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace orvane {

class AuthFlowShell;
class AuthFlowState;
class OvixButton;
class OvixTheme;

// How a registration or reset page is framed.
struct AuthFlowPageOptions
{
    // The sign-in window's chrome; otherwise the auth flow frame.
    bool desktopChrome = false;
    // For the chrome's close button; none shows no close button.
    std::optional<DskPorts> ports;
    bool macos = false;
    TimerSource *timers = nullptr; // the code step's clocks; the system's when none
};

// What the registration and reset pages share: the frame, the window system's back (Esc)
// that closes the page only at the first step, a tap beside the fields that drops the focus
// unless it lands in the bottom bar, and closing the page with a result.
class AuthFlowPage : public QWidget
{
public:
    AuthFlowShell *shell() const { return shell_; }
    const OvixTheme &theme() const { return *theme_; }

    // Takes the page off its stack with the result; false when it is in none.
    bool closeWith(const QVariant &result);

protected:
    AuthFlowPage(const OvixTheme &theme, const QString &key, const QString &title, AuthFlowState &state,
                 const AuthFlowPageOptions &options, QWidget *parent = nullptr);
    ~AuthFlowPage() override;

    TimerSource &timers() const;
    // The error line of a step: red, 12 above it, hidden without a text.
    QLabel *errorLine(QWidget *parent);
    static void showError(QLabel *line, const std::optional<QString> &error);
    // The bottom bar: the primary button, then the centred back link.
    QWidget *bottomBar(OvixButton *&primary, OvixButton *&backLink, const QString &backLabel, bool smallButton);
    QLabel *policyHint(QWidget *parent);

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::unique_ptr<OvixTheme> theme_;
    QPointer<AuthFlowState> state_;
    AuthFlowShell *shell_;
    TimerSource *timers_;
    bool guarded_ = false;
};

} // namespace orvane
