#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace orvane {

// Whether the program is in front of the user: the application is active and the main window
// is shown and not minimised (a window hidden to the tray is in the background). One per main
// window, shared by everything that asks (the open chat, the conversation list, the notices),
// so they never disagree.
class AppForeground final : public QObject
{
    Q_OBJECT
public:
    // Watches `window` once given; until then nothing is in the foreground.
    explicit AppForeground(QWidget *window = nullptr, QObject *parent = nullptr);

    static bool foregroundFor(Qt::ApplicationState state, bool visible, bool minimised);

    void watch(QWidget *window);
    bool isForeground() const { return foreground_; }
    // The application's state as the platform reported it last; tests report theirs.
    void setApplicationState(Qt::ApplicationState state);

Q_SIGNALS:
    void changed(bool foreground);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    QPointer<QWidget> window_;
    Qt::ApplicationState appState_;
    bool foreground_ = false;
};

} // namespace orvane
