#pragma once

#include <QRgb>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;

namespace orvane {

class DskCaptionButton;
class DskCaptionDrag;
class DskWindowMemory;

inline constexpr int kCaptionBarHeight = 42;
// The line under the caption.
inline constexpr QRgb kCaptionRule = 0xFFDCDCE1;

// Wraps a child in a caption drag area wired to the window port: a drag moves the window, a
// double click runs onDoubleClick (the screen's maximise toggle, which keeps its glyph in step).
DskCaptionDrag *dskWindowDragArea(std::shared_ptr<DskWindowMemory> window, QWidget *child,
                                  std::function<void()> onDoubleClick, const QString &key = {},
                                  QWidget *parent = nullptr);

// The main window's own caption: the product name in a drag area over the free width, then
// minimise, maximise or restore, and close. Every window effect goes through the window port;
// the maximise button follows the window's state through the port's frame notifications, so
// a window maximised by other means (the system, a double click) shows the restore glyph.
class DskCaptionBar : public QWidget
{
public:
    // onClose: what the close button does (the shell remembers the frame and hides the window).
    DskCaptionBar(std::shared_ptr<DskWindowMemory> window, const QString &title, std::function<void()> onClose,
                  QWidget *parent = nullptr);

    bool maximized() const { return maximized_; }
    // Toggles the window's maximised state through the port, then reads it back.
    void toggleMaximize();
    // Reads the port's maximised state and shows the matching button.
    void syncMaximized();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyMaximized(bool maximized);

    std::shared_ptr<DskWindowMemory> window_;
    std::function<void()> onClose_;
    DskCaptionButton *maxButton_;
    bool maximized_ = false;
};

} // namespace orvane
