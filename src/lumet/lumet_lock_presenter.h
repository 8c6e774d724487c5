#pragma once

#include "lumet/lumet_actions.h"
#include "lumet/lumet_view_state.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace orvane {

// The state of the lock's one button: busy while its action runs (a second press does
// nothing), failed when the action failed, until the next press or a new version.
class LumetLockPresenter : public QObject
{
    Q_OBJECT

public:
    explicit LumetLockPresenter(QObject *parent = nullptr);

    const LumetViewState &viewState() const { return state_; }
    void setViewState(const LumetViewState &state);
    void setActions(LumetActions actions) { actions_ = std::move(actions); }
    bool busy() const { return busy_; }
    bool failed() const { return failed_; }

    // The retry while the version is unknown, the refresh on a reloading host, else install.
    // Completes when the action has ended.
    QCoro::Task<void> press();

Q_SIGNALS:
    void changed();

private:
    LumetViewState state_;
    LumetActions actions_;
    bool busy_ = false;
    bool failed_ = false;
};

} // namespace orvane
