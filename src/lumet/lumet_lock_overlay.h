#pragma once

#include "lumet/lumet_actions.h"
#include "lumet/lumet_copy.h"
#include "lumet/lumet_theme.h"
#include "lumet/lumet_view_state.h"

#include <QPointer>
#include <QWidget>

namespace orvane {

class LumetBackGuard;
class LumetLockLayer;
class LumetLockPresenter;

// Holds the application (the child, always kept in place, state and all) and, while the view
// state is locked, lays the lock over it: the child then takes no input or focus, and the back
// guard refuses every back.
class LumetLockOverlay : public QWidget
{
public:
    LumetLockOverlay(QWidget *child, LumetBackGuard *guard, QWidget *parent = nullptr);
    ~LumetLockOverlay() override;

    void setViewState(const LumetViewState &state);
    void setCopy(const LumetCopy &copy);
    void setTheme(const LumetTheme &theme);
    void setActions(LumetActions actions);
    // A new guard takes over; the old one is unlocked first.
    void setGuard(LumetBackGuard *guard);

    QWidget *child() const { return child_; }
    LumetBackGuard *guard() const;
    LumetLockPresenter &presenter() const { return *presenter_; }
    // The lock's card, made the first time it is asked for: a window that is never locked
    // (nearly every start) does not lay out its texts before its first frame.
    LumetLockLayer *layer();
    bool layerBuilt() const { return layer_ != nullptr; }
    bool showsLock() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    QPointer<QWidget> child_;
    QPointer<LumetBackGuard> guard_;
    LumetLockPresenter *presenter_;
    LumetLockLayer *layer_ = nullptr;
    LumetTheme theme_;
    LumetCopy copy_;
};

} // namespace orvane
