#pragma once

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace orvane::test {

// Drives a window as a user does, on controls found by their object names, and reads what it
// shows. One vocabulary of JSON commands, so a window in this process and one in another
// process (over a local socket) are driven alike:
//   {"op":"widget","name":N}        found, visible, enabled, class, text, accessibleName, checked,
//                                   shown (how many of that name are visible)
//   {"op":"click","name":N}         a left click in the middle of the first visible match
//   {"op":"type","name":N,"text":T} focus and type T (committed through the input method)
//   {"op":"key","name":N,"key":K}   "Return", "Escape", "Space", a letter, "Ctrl+V" on the control
//   {"op":"rows","name":N}          an item view's rows: display and spoken texts
//   {"op":"clickRow","name":N,"text":T[,"exact":true]}  a click on the first row whose display
//                                   or spoken text has T (whose display text is T when exact)
//   {"op":"menuRow","name":N,"text":T}  a secondary click on a control of the first row whose
//                                   display or spoken text has T (a message's bubble)
//   {"op":"names","prefix":P}       the visible controls whose names start with P
//   {"op":"texts"}                  every visible label's text
//   {"op":"action","name":N}        triggers the menu item of that name (its text answered)
//   {"op":"shot","path":P}          the window as a PNG
//   {"op":"press","name":N}         the left button goes down in the middle of the control
//   {"op":"release","name":N}       and comes up there again (a hold between the two)
//   {"op":"parts","name":N}         a message list's rows: key, spoken text and the keys of
//                                   their painted parts and controls with their texts, and
//                                   the picture painted (image or poster), if any
//   {"op":"clickPart","name":N,"key":K}  a click in the middle of a message row's part
//   {"op":"chooseFile","path":P}    the open file dialog picks P and is accepted
//   {"op":"resize","width":W,"height":H}  the main window's new size (the old one answered)
// Each answer carries "ok" (false with "error" when the command could not be done).
class WidgetDriver
{
public:
    // The windows to search, asked at every command: a window's widgets come and go.
    explicit WidgetDriver(std::function<QList<QWidget *>()> windows);

    QJsonObject run(const QJsonObject &command);

private:
    QWidget *find(const QString &name) const;
    // How many controls of that name are visible.
    int shownCount(const QString &name) const;
    QList<QWidget *> all() const;

    std::function<QList<QWidget *>()> windows_;
};

} // namespace orvane::test
