#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QList>
#include <QMetaObject>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

class QPainter;

namespace orvane {

// Where one list stands: how far it is from the end the button brings it back to, and how far
// it can go at most.
struct ScrollPosition
{
    double offset = 0;
    double maxExtent = 0;
    bool operator==(const ScrollPosition &) const = default;
};

// What a scroll controller is attached to: one list normally, none before its list exists or
// after it is gone, several when one controller drives more than one list.
struct ScrollControllerState
{
    QList<ScrollPosition> positions;
};

// Whether a list has moved far enough from its start to offer the way back: only one attached
// list that can scroll at all and stands more than 24 from its start.
bool scrollToTopShouldShow(const ScrollControllerState &controller);

// The scroll state of an area's vertical bar. `toLatest` measures from the newest end of a
// chat history: the chat list keeps its newest row at the bottom (at the bar's maximum), so
// there the offset is the distance above that end and offset 0 is the bar's maximum;
// otherwise offset 0 is the bar's minimum. No area: nothing attached.
ScrollControllerState scrollControllerStateOf(const QAbstractScrollArea *area, bool toLatest);

// The round wash a top-bar icon button draws under its glyph while hovered or pressed.
void paintTopBarButtonWash(QPainter &painter, const QAbstractButton &button);

// The visible flag and its callback: told the controller's state after every scroll, it
// stores a new verdict and reports it once per change.
class ScrollToTopVisibility
{
public:
    explicit ScrollToTopVisibility(std::function<void(bool)> onVisible = {}) : onVisible_(std::move(onVisible)) {}

    bool visible() const { return visible_; }
    // True when the flag changed; the callback has then been called with the new value.
    bool check(const ScrollControllerState &controller);
    // Stores the verdict without telling anyone; true when it changed.
    bool store(const ScrollControllerState &controller);
    const std::function<void(bool)> &callback() const { return onVisible_; }

private:
    std::function<void(bool)> onVisible_;
    bool visible_ = false;
};

// The marks behind the button, by their code points in the icon font "AppIcons", drawn here
// as our own: an arrow up to a bar (to the top) and an arrow down to a bar (to the latest).
namespace ScrollToTopGlyph {
inline constexpr char16_t kToTop = 0xE00D;
inline constexpr char16_t kToLatest = 0xE00E;
} // namespace ScrollToTopGlyph

// The outline of a glyph in a square box, to be stroked; the latest mark is the top mark
// upside down.
QPainterPath scrollToTopGlyphPath(char16_t glyph, const QRectF &box);

// The round icon button the scroll-to-top element shows while it is visible.
class ScrollToTopIconButton : public QAbstractButton
{
public:
    static constexpr int kSide = 40;
    static constexpr int kGlyphSide = 22;

    ScrollToTopIconButton(char16_t glyph, QWidget *parent = nullptr);

    char16_t glyph() const { return glyph_; }
    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t glyph_;
};

// A top-bar element that watches a list and, once the list has left its start, offers to bring
// it back. It listens to the list's vertical bar for as long as it lives; hidden it takes no
// room but keeps listening, and reports each change of its visibility through the callback.
class ScrollToTopButton : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kAnimationMillis = 220;
    static constexpr int kShowOffset = 24;

    ScrollToTopButton(QAbstractScrollArea *area, std::function<void(bool)> onVisible = {}, bool toLatest = false,
                      QWidget *parent = nullptr);
    ~ScrollToTopButton() override;

    bool toLatest() const { return toLatest_; }
    bool showing() const { return visibility_.visible(); }
    QAbstractScrollArea *scrollArea() const { return area_; }
    // The icon button while visible, none while hidden.
    ScrollToTopIconButton *iconButton() const { return icon_; }
    // The running scroll of a press, if any.
    QVariantAnimation *animation() const { return animation_; }

    // Moves the listener to another list and checks again after the next frame.
    void setScrollArea(QAbstractScrollArea *area);
    // The check of every scroll notification: stores, rebuilds and reports a change.
    void check();
    // A press: brings the list back to its start (to its newest end with `toLatest`).
    void scrollBack();

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void listen();
    void checkAfterFrame();
    void rebuild();

    QPointer<QAbstractScrollArea> area_;
    bool toLatest_;
    ScrollToTopVisibility visibility_;
    QList<QMetaObject::Connection> listeners_;
    ScrollToTopIconButton *icon_ = nullptr;
    QPointer<QVariantAnimation> animation_;
    bool shownOnce_ = false;
};

} // namespace orvane
