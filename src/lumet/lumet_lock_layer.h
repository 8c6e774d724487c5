#pragma once

#include "lumet/lumet_copy.h"
#include "lumet/lumet_theme.h"
#include "lumet/lumet_view_state.h"

#include <QWidget>
#include <functional>

class QLabel;
class QScrollArea;

namespace orvane {

class LumetButton;

// What the lock card shows.
struct LumetLockContent
{
    LumetViewState state;
    LumetCopy copy;
    bool busy = false;
    bool failed = false;
};

// The lock over the whole window: a barrier in the scrim colour that does not close on a press
// ("lumet.scrim") and, centred on it, the card ("lumet.lock") with the title, the texts of
// the required version and one full-width button.
class LumetLockLayer : public QWidget
{
public:
    static constexpr int kCardMaxWidth = 420;
    static constexpr int kMargin = 24;  // from the window's edges
    static constexpr int kPadding = 24; // inside the card

    explicit LumetLockLayer(QWidget *parent = nullptr);

    void setTheme(const LumetTheme &theme);
    void present(const LumetLockContent &content);
    void setOnPrimary(std::function<void()> onPrimary) { onPrimary_ = std::move(onPrimary); }

    QWidget *card() const { return card_; }
    LumetButton *primaryButton() const { return primary_; }
    // The card's place for the layer's size: at most 420 wide, its natural height at most
    // what the window leaves, centred.
    QRect cardRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    struct Placement
    {
        QRect card;
        int notesHeight = 0;
    };
    Placement place() const;
    void restyle();
    void layOutCard();

    LumetTheme theme_;
    QWidget *card_;
    QLabel *title_, *body_, *size_, *notesHeading_, *notes_, *installNote_, *failure_;
    QScrollArea *notesScroll_;
    LumetButton *primary_;
    std::function<void()> onPrimary_;
};

} // namespace orvane
