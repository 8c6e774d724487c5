#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QWidget>
#include <functional>

namespace orvane {

struct SkinPalette;

enum class WinKeycapGlyph { enter, shift };

// The strokes of a keycap's glyph around the centre of `box`: for Enter a return arrow (down
// from the upper right, then left, with a two-stroke head), for Shift an upward arrow.
QList<QLineF> winKeycapStrokes(WinKeycapGlyph glyph, const QRectF &box);

// A keyboard key drawn small: an Enter cap 28 by 22 ("winComposerEnter") or a Shift cap 34 by
// 22 ("winComposerShift").
class WinKeycapIcon final : public QWidget
{
    Q_OBJECT
public:
    WinKeycapIcon(WinKeycapGlyph glyph, QColor fill, QColor border, QColor stroke, QWidget *parent = nullptr);
    static QSize sizeFor(WinKeycapGlyph glyph) { return glyph == WinKeycapGlyph::enter ? QSize(28, 22) : QSize(34, 22); }

    WinKeycapGlyph glyph() const { return glyph_; }
    void setGlyph(WinKeycapGlyph glyph);
    void setColours(QColor fill, QColor border, QColor stroke);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WinKeycapGlyph glyph_;
    QColor fill_;
    QColor border_;
    QColor stroke_;
};

// A keycap the user can tap to send ("winComposerEnterSend" or "winComposerShiftSend"); a tap
// sends only while sending is possible.
class WinComposerKeycapSend final : public QAbstractButton
{
    Q_OBJECT
public:
    WinComposerKeycapSend(WinKeycapGlyph glyph, bool enabled, std::function<void()> onSend, const SkinPalette &palette,
                          QWidget *parent = nullptr);
    bool sendEnabled() const { return enabled_; }

protected:
    void paintEvent(QPaintEvent *) override {}

private:
    bool enabled_;
    std::function<void()> onSend_;
};

// The keys that send, as the first desktop composer shows them before "发送": the Enter cap
// alone when Enter sends, else the Shift cap, a "+" whose tap explains the chord, and a plain
// Enter cap.
QWidget *winComposerSendKeys(bool enabled, std::function<void()> onSend, const SkinPalette &palette,
                             bool sendsOnEnter, QWidget *parent = nullptr);
QWidget *winComposerSendKeys(bool enabled, std::function<void()> onSend, const SkinPalette &palette,
                             QWidget *parent = nullptr);

} // namespace orvane
