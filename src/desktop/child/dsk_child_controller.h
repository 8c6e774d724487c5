#pragma once

#include "desktop/child/dsk_child_launch.h"
#include "desktop/child/dsk_child_line.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class DskChildLink;

struct DskChildState
{
    QString input;
    bool offline = false; // the window can never reach the main window
    QList<DskChildLine> lines;
    bool loading = false;
    bool sending = false;
    bool pinned = false;
    std::optional<QString> error;

    bool operator==(const DskChildState &) const = default;
};

// What a child window does to itself; each may be left unset.
struct DskChildWindowActions
{
    std::function<void()> close;
    std::function<void()> minimize;
    std::function<void()> toggleMaximize;
    std::function<void()> drag;
    // Keeps the window above the others or not; false when that did not apply.
    std::function<bool(bool on)> stayOnTop;
};

// The child chat window's state and rules: one snapshot when it opens, then sends through
// the main window. No widgets.
class DskChildController : public QObject
{
    Q_OBJECT
public:
    struct Deps
    {
        DskChildLaunch launch;
        bool offline = false;
        // Binds the window and its link to the main window; fails when it cannot.
        std::function<QCoro::Task<void>()> bind;
        std::shared_ptr<DskChildLink> link;
        DskChildWindowActions actions;
    };

    explicit DskChildController(Deps deps, QObject *parent = nullptr);

    const DskChildState &state() const { return state_; }
    // The launch title trimmed, or "新聊天".
    QString title() const;
    bool canSend() const;

    QCoro::Task<void> start();
    QCoro::Task<void> send();
    // What the composer's phrase tool sends, the way a typed text goes (the input stays as
    // it is). A failure shows as the error; false when nothing went.
    QCoro::Task<bool> sendPhraseText(QString text);
    QCoro::Task<bool> sendPicture(QByteArray bytes, QString name);
    // The phrase tool works while the window reaches the main window.
    bool canUsePhrases() const { return !state_.offline && deps_.link != nullptr; }
    std::shared_ptr<DskChildLink> link() const { return deps_.link; }
    void showError(const QString &text);
    void setInput(const QString &text);
    void togglePin();
    const DskChildWindowActions &actions() const { return deps_.actions; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> load();
    // Sends through the link; `typed` is the input's text when that is what goes.
    QCoro::Task<bool> deliver(std::function<QCoro::Task<DskChildLine>()> sending, std::optional<QString> typed);
    void update(const std::function<void(DskChildState &)> &change);

    Deps deps_;
    DskChildState state_;
};

} // namespace orvane
