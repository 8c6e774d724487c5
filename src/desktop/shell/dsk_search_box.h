#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

namespace orvane {

class DskDesktopShellState;

// The text field of the shell's search box. It reports focus and text to the shell and
// handles Esc itself, before the shell's bindings; the preedit text of an input method is
// never part of text(), so only committed text is reported.
class DskSearchField final : public QLineEdit
{
public:
    explicit DskSearchField(DskDesktopShellState *state, QWidget *parent = nullptr);

    // Follows the shell: its text, and the focus it took away.
    void follow();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QPointer<DskDesktopShellState> state_;
    bool following_ = false;
};

// The 32-high white rounded box holding the search glyph and the field.
class DskSearchBox final : public QWidget
{
public:
    explicit DskSearchBox(DskDesktopShellState *state, QWidget *parent = nullptr);

    DskSearchField *field() const { return field_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DskSearchField *field_;
};

} // namespace orvane
