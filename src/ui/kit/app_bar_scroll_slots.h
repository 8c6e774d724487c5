#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>

class QAbstractScrollArea;
class QHBoxLayout;

namespace orvane {

class ScrollToTopButton;

// The width a top bar reserves for its leading slots: 56 for the back control when there is a
// page to return to, and 56 more while the scroll-to-top button shows.
int appBarScrollToTopLeadingWidth(bool pageToReturnTo, bool showing);

// Whether the page that holds `inside` has a page beneath it to go back to.
bool appBarHasPageToReturnTo(const QWidget *inside);

// The back control of a top bar: a chevron that asks the page stack to go back.
class AppBarBackButton : public QAbstractButton
{
public:
    static constexpr int kSide = 40;

    explicit AppBarBackButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The leading row of a top bar: the back control, then the scroll-to-top button, each in a slot
// 56 wide; the button's slot is 0 wide while the owner's showing flag is clear, so the bar
// keeps room for it only while it shows. The button itself stays, watching its list, either way.
class AppBarScrollToTopLeading : public QWidget
{
public:
    static constexpr int kSlotWidth = 56;

    AppBarScrollToTopLeading(QAbstractScrollArea *scroll, std::function<void(bool)> onVisible, bool showing,
                             bool toLatest, bool pageToReturnTo, QWidget *parent = nullptr);

    // The owner's flag, as its visibility callback last stored it: lays the slots out again.
    void setShowing(bool showing);
    bool showing() const { return showing_; }
    bool pageToReturnTo() const { return back_ != nullptr; }
    int leadingWidth() const { return appBarScrollToTopLeadingWidth(pageToReturnTo(), showing_); }
    ScrollToTopButton *button() const { return button_; }
    AppBarBackButton *backButton() const { return back_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setPageToReturnTo(bool back);
    void layOut();

    QHBoxLayout *row_;
    QWidget *buttonSlot_;
    ScrollToTopButton *button_;
    QWidget *backSlot_ = nullptr;
    AppBarBackButton *back_ = nullptr;
    bool showing_;
};

struct AppBarScrollToTopSlots
{
    AppBarScrollToTopLeading *leading = nullptr; // the element at the start of the top bar
    int leadingWidth = 0;                       // the room the bar reserves for it
};

// The leading slots of a top bar in `context` (its page decides the back control; the slots
// are made as children of it) over the list `scroll`. The owner keeps the showing flag: it
// stores what `onVisible` reports and passes it to setShowing. A page built before it was
// pushed learns of its page beneath when it is first shown.
AppBarScrollToTopSlots appBarScrollToTopSlots(QWidget *context, QAbstractScrollArea *scroll,
                                              std::function<void(bool)> onVisible, bool showing,
                                              bool toLatest = false);

} // namespace orvane
