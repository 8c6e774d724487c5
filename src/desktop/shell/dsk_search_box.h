#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

namespace orvane {

class DskShellSearch;

// The text field of the shell's search box. It reports focus and text to the search and
// handles Esc itself, before the shell's bindings; the preedit text of an input method is
// never part of text(), so only committed text is reported.
class DskSearchField final : public QLineEdit
{
public:
    explicit DskSearchField(DskShellSearch *search, QWidget *parent = nullptr);

    // Follows the search: its text, and the focus it took away.
    void follow();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QPointer<DskShellSearch> search_;
    bool following_ = false;
};

// The 32-high white rounded box holding the search glyph and the field.
class DskSearchBox final : public QWidget
{
public:
    explicit DskSearchBox(DskShellSearch *search, QWidget *parent = nullptr);

    DskSearchField *field() const { return field_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DskSearchField *field_;
};

} // namespace orvane
