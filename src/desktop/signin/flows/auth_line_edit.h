#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QLineEdit>
#include <functional>

namespace orvane {

// The one-line input of the auth forms: no frame or fill of its own, a caret two pixels wide
// in the caret colour, obscured characters shown as "•", and a hook for presses elsewhere in
// the window while it has focus.
class AuthLineEdit : public QLineEdit
{
public:
    static constexpr int kCaretWidth = 2;

    explicit AuthLineEdit(QColor caret, QWidget *parent = nullptr);
    ~AuthLineEdit() override;

    QColor caretColour() const { return caret_; }
    void setOnTapOutside(std::function<void()> onTapOutside) { onTapOutside_ = std::move(onTapOutside); }
    // Whether the caret is drawn in this blink phase.
    bool caretShown() const { return caretShown_; }
    // Moves focus on, as the "next" input action does.
    void focusNext() { focusNextChild(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restartBlink();

    QColor caret_;
    std::function<void()> onTapOutside_;
    QBasicTimer blink_;
    bool caretShown_ = false;
    bool watchingPresses_ = false;
};

} // namespace orvane
