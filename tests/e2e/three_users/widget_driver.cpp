/*
 * Runs commands given as JSON objects against live Qt widgets and answers each with a JSON object
 * whose "ok" tells how it went. run() picks the work by "op": commands that need no named control
 * come first, then "widget", which also reports on hidden or missing controls, then those that act
 * on a visible control found by name. Lookups ask the windows_ callback anew and walk the widget
 * tree, so no widget is remembered between commands. Chat rows are painted, not built from
 * widgets, so their parts are read and clicked through the list's model and delegate in
 * messageParts().
 */
#include "widget_driver.h"

#include "chat/rows/chat_row_delegate.h"
#include "chat/rows/chat_row_model.h"

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QLabel>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <optional>
#include <cstdlib>

namespace orvane::test {

namespace {

QJsonObject failed(const QString &why)
{
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), why}};
}

// Tries the known text widgets in turn. QPlainTextEdit does not derive from QTextEdit, so each
// needs its own cast.
QString shownText(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->text();
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return line->text();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
        return plain->toPlainText();
    if (auto *rich = qobject_cast<QTextEdit *>(widget))
        return rich->toPlainText();
    // Other widgets may still carry a "text" property. Without one the QVariant is invalid, cannot
    // convert, and the answer is an empty string.
    const QVariant text = widget->property("text");
    return text.canConvert<QString>() ? text.toString() : QString();
}

// The point of a row that a user presses: for a message's menu, a spot of its bubble, else of
// another of its controls (its picture, the avatar); elsewhere the middle of the row's text,
// away from an avatar that opens a card.
std::optional<QPoint> pressPointOf(QAbstractItemView *view, const QRect &rect, bool onControl)
{
    auto *messages = qobject_cast<ChatRowDelegate *>(view->itemDelegate());
    // The point lies a sixth of the width right of the middle: a row 600 wide starting at x 0 has
    // its centre at 299 and is pressed at 399. A view with another delegate takes this path even
    // when a control was asked for.
    if (!onControl || !messages)
        return QPoint(rect.center().x() + rect.width() / 6, rect.center().y());
    // Holds the first control that is no bubble. It is used only after the whole row was probed,
    // so a bubble further right or lower still wins.
    std::optional<QPoint> first;
    // Probes a grid of points 6 pixels apart, starting 4 pixels inside the edge; a row 40 high
    // from y 0 is probed at 4, 10, 16, 22, 28 and 34. A control narrower or lower than the step
    // can fall between two points. An empty rectangle is not probed at all.
    for (int y = rect.top() + 4; y < rect.bottom(); y += 6) {
        for (int x = rect.left() + 4; x < rect.right(); x += 6) {
            const QString key = messages->controlKeyAt(*view, QPoint(x, y));
            if (key.startsWith(QLatin1String("chatBubble-")))
                return QPoint(x, y);
            if (!key.isEmpty() && !first)
                first = QPoint(x, y);
        }
    }
    // Empty when no probe met a control; run() turns that into an error instead of clicking
    // somewhere.
    return first;
}

// The field that takes the typing: the control itself or the first editor inside it.
QWidget *editorOf(QWidget *widget)
{
    if (qobject_cast<QLineEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget) || qobject_cast<QTextEdit *>(widget))
        return widget;
    // The search goes by type, not by position: a line edit anywhere below the widget is preferred
    // to a plain text edit, and that to a rich one.
    if (auto *line = widget->findChild<QLineEdit *>())
        return line;
    if (auto *plain = widget->findChild<QPlainTextEdit *>())
        return plain;
    if (auto *rich = widget->findChild<QTextEdit *>())
        return rich;
    // With no editor inside, the widget itself is the target, so key presses can also go to a
    // button or a list.
    return widget;
}

Qt::Key keyNamed(const QString &name)
{
    // Letters map by their distance from 'A': "v" is raised to 'V', 21 places on, which gives
    // Qt::Key_V. Upper and lower case therefore name the same key, and no Shift is implied.
    if (name.size() == 1 && name.at(0).isLetter())
        return Qt::Key(Qt::Key_A + (name.at(0).toUpper().unicode() - 'A'));
    if (name == QLatin1String("Return"))
        return Qt::Key_Return;
    if (name == QLatin1String("Escape"))
        return Qt::Key_Escape;
    if (name == QLatin1String("Space"))
        return Qt::Key_Space;
    if (name == QLatin1String("Backspace"))
        return Qt::Key_Backspace;
    // Digits and names not listed above end here, and the "key" command refuses them.
    return Qt::Key_unknown;
}

// The painted rows of a message list: their parts and controls are no widgets of their own,
// so they are read from the rows' layouts and clicked where the layout puts them.
QJsonObject messageParts(QAbstractItemView *view, const QJsonObject &command)
{
    // The view may be null, since run() passes on the result of its cast unchecked. Both the model
    // and the delegate must be the chat kinds, or there are no layouts to read.
    auto *model = view ? qobject_cast<const ChatRowModel *>(view->model()) : nullptr;
    auto *delegate = view ? qobject_cast<ChatRowDelegate *>(view->itemDelegate()) : nullptr;
    if (!model || !delegate)
        return failed(QStringLiteral("no message list"));
    if (command.value(QStringLiteral("op")).toString() == QLatin1String("clickPart")) {
        const QString key = command.value(QStringLiteral("key")).toString();
        // A part's key ends in a dash and the id of its row, so the row is found by suffix. The
        // dash matters: "chatBubble-42" matches the id "42" but not the id "2". The first matching
        // row is taken.
        const int row = [&] {
            for (int at = 0; at < model->rowCount(); ++at) {
                if (key.endsWith(QLatin1Char('-') + model->rows().at(at)->keyId()))
                    return at;
            }
            return -1;
        }();
        if (row < 0)
            return failed(QStringLiteral("no row for ") + key);
        // Scroll first: the rectangle is used below as a place in the viewport, and scrolling
        // moves the rows there.
        view->scrollTo(model->index(row, 0));
        const std::optional<QRect> rect = delegate->rectOfKey(*view, key);
        if (!rect)
            return failed(QStringLiteral("no part ") + key);
        // An item view paints its rows on the viewport and takes their mouse events there, so the
        // click goes to the viewport and not to the view.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect->center());
        return QJsonObject{{QStringLiteral("ok"), true}};
    }
    // Goes through the model, so rows scrolled out of sight are reported too.
    QJsonArray rows;
    for (int at = 0; at < model->rowCount(); ++at) {
        const SharedChatRow &row = model->rows().at(at);
        const QModelIndex index = model->index(at, 0);
        QJsonObject parts;
        QString picture;
        // Laid out at the viewport's present width. A row without a layout is still listed, with
        // no parts and an empty picture.
        if (const auto layout = delegate->layoutOf(row, view->viewport()->width())) {
            // The picture the row paints (an image or a poster), once it has one.
            if (layout->picture)
                picture = layout->pictureKey;
            // A key may occur in more than one of these lists. Inserting into the object
            // overwrites, and the text comes from the same call each time, so a repeated key shows
            // up once.
            for (const QList<ChatRowHit> *hits : {&layout->hits, &layout->parts}) {
                for (const ChatRowHit &hit : *hits) {
                    if (!hit.key.isEmpty())
                        parts.insert(hit.key, layout->textOfKey(hit.key));
                }
            }
            for (const QString &key : layout->textKeys) {
                if (!key.isEmpty())
                    parts.insert(key, layout->textOfKey(key));
            }
        }
        rows.append(QJsonObject{{QStringLiteral("key"), index.data(ChatRowModel::KeyRole).toString()},
                                {QStringLiteral("display"), index.data(Qt::DisplayRole).toString()},
                                {QStringLiteral("spoken"), index.data(Qt::AccessibleTextRole).toString()},
                                {QStringLiteral("parts"), parts},
                                {QStringLiteral("picture"), picture}});
    }
    return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("rows"), rows}};
}

} // namespace

// The callback is kept and called again for each lookup, so windows opened later are found.
// Whatever it captures must outlive the driver.
WidgetDriver::WidgetDriver(std::function<QList<QWidget *>()> windows) : windows_(std::move(windows)) {}

// Puts each window before its descendants at any depth. find() relies on this order when several
// widgets share a name.
QList<QWidget *> WidgetDriver::all() const
{
    QList<QWidget *> widgets;
    for (QWidget *window : windows_()) {
        if (!window)
            continue;
        widgets.append(window);
        widgets += window->findChildren<QWidget *>();
    }
    return widgets;
}

// Tells the caller whether a name is ambiguous, since find() gives back just one widget. Visible
// here is Qt's sense: the widget and its parents are shown, even if covered or scrolled away.
int WidgetDriver::shownCount(const QString &name) const
{
    int shown = 0;
    for (QWidget *widget : all())
        shown += widget->objectName() == name && widget->isVisible() ? 1 : 0;
    return shown;
}

// A visible widget wins over a hidden one of the same name, wherever they stand in the list. The
// first hidden one is returned only when none is visible, so that "widget" can report it as
// hidden; null means the name does not exist.
QWidget *WidgetDriver::find(const QString &name) const
{
    QWidget *hidden = nullptr;
    for (QWidget *widget : all()) {
        if (widget->objectName() != name)
            continue;
        if (widget->isVisible())
            return widget;
        if (!hidden)
            hidden = widget;
    }
    return hidden;
}

QJsonObject WidgetDriver::run(const QJsonObject &command)
{
    const QString op = command.value(QStringLiteral("op")).toString();
    const QString name = command.value(QStringLiteral("name")).toString();
    // Lists each name once, however many widgets bear it. Without a prefix, every visible widget
    // that has a name is matched.
    if (op == QLatin1String("names")) {
        const QString prefix = command.value(QStringLiteral("prefix")).toString();
        QJsonArray names;
        for (QWidget *widget : all()) {
            if (widget->isVisible() && !widget->objectName().isEmpty() && widget->objectName().startsWith(prefix)
                && !names.contains(widget->objectName()))
                names.append(widget->objectName());
        }
        return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("names"), names}};
    }
    // Unlike "names", this keeps repeated texts. A label set with rich text gives its markup, as
    // QLabel::text() returns it.
    if (op == QLatin1String("texts")) {
        QJsonArray texts;
        for (QWidget *widget : all()) {
            if (auto *label = qobject_cast<QLabel *>(widget); label && label->isVisible() && !label->text().isEmpty())
                texts.append(label->text());
        }
        return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("texts"), texts}};
    }
    if (op == QLatin1String("shot")) {
        const QList<QWidget *> windows = windows_();
        if (windows.isEmpty() || !windows.first())
            return failed(QStringLiteral("no window"));
        // "ok" is the result of saving, so a picture that cannot be written answers false without
        // an "error".
        return QJsonObject{{QStringLiteral("ok"), windows.first()->grab().save(command.value(QStringLiteral("path")).toString())}};
    }
    if (op == QLatin1String("resize")) {
        // The main window at another size (a tall one shows a whole conversation); answers
        // the size it had.
        const QList<QWidget *> windows = windows_();
        if (windows.isEmpty() || !windows.first())
            return failed(QStringLiteral("no window"));
        QWidget *window = windows.first();
        // Read before resizing, so the caller can put the old size back afterwards.
        const QSize before = window->size();
        window->resize(command.value(QStringLiteral("width")).toInt(), command.value(QStringLiteral("height")).toInt());
        return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("width"), before.width()},
                           {QStringLiteral("height"), before.height()}};
    }
    if (op == QLatin1String("action")) {
        // A menu item: the menus' actions are not widgets of their own.
        for (QWidget *widget : all()) {
            for (QAction *action : widget->actions()) {
                // A disabled action is passed over and the search goes on. Visibility is not asked
                // for, so an action in a closed menu can be triggered as well.
                if (action->objectName() == name && action->isEnabled()) {
                    action->trigger();
                    // Triggering an action from code does not close an open menu as a user's click
                    // would, so it is closed here.
                    if (auto *menu = qobject_cast<QMenu *>(widget))
                        menu->close();
                    return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("text"), action->text()}};
                }
            }
        }
        return failed(QStringLiteral("no action named ") + name);
    }
    if (op == QLatin1String("chooseFile")) {
        // The program's own file dialog, a window of its own.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QFileDialog *>(top); dialog && dialog->isVisible()) {
                // As a user types the whole path into the name field (selecting leaves a field
                // that has the focus alone).
                const QString path = command.value(QStringLiteral("path")).toString();
                dialog->selectFile(path);
                // This is the object name Qt gives the name field of its own, non-native dialog.
                if (auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    field->setText(path);
                // Built before accepting, because the dialog closes then and its owner may delete
                // it.
                const QJsonObject answer{{QStringLiteral("ok"), true},
                                         {QStringLiteral("filters"), dialog->nameFilters().join(QLatin1Char(' '))},
                                         {QStringLiteral("selected"), dialog->selectedFiles().join(QLatin1Char('|'))}};
                // accept() is protected in QFileDialog, so it is called by name through the
                // meta-object.
                QMetaObject::invokeMethod(dialog, "accept");
                return answer;
            }
        }
        return failed(QStringLiteral("no file dialog"));
    }
    QWidget *widget = find(name);
    if (op == QLatin1String("widget")) {
        // A missing control is an answer here, not a failure, so a caller can ask whether
        // something exists yet.
        if (!widget)
            return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("found"), false}};
        // With "shown" above 1, the other values describe only the first visible widget of that
        // name. "checked" is false for widgets that have no such property.
        return QJsonObject{{QStringLiteral("ok"), true},
                           {QStringLiteral("found"), true},
                           {QStringLiteral("visible"), widget->isVisible()},
                           {QStringLiteral("enabled"), widget->isEnabled()},
                           {QStringLiteral("class"), QString::fromLatin1(widget->metaObject()->className())},
                           {QStringLiteral("text"), shownText(widget)},
                           {QStringLiteral("accessibleName"), widget->accessibleName()},
                           {QStringLiteral("checked"), widget->property("checked").toBool()},
                           {QStringLiteral("shown"), shownCount(name)}};
    }
    // From here on a command acts on the control, so a hidden one is refused just like a missing
    // one.
    if (!widget || !widget->isVisible())
        return failed(QStringLiteral("no visible control named ") + name);
    if (op == QLatin1String("hasColour")) {
        // Whether the control's pixels hold this colour anywhere (within what a JPEG round trip
        // moves it): a picture painted, not its placeholder.
        const QImage pixels = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor wanted(command.value(QStringLiteral("colour")).toString());
        bool found = false;
        for (int y = 0; y < pixels.height() && !found; ++y) {
            // The conversion to RGB32 above makes each pixel one 32-bit value, which is what
            // allows a line to be read as QRgb.
            const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
            for (int x = 0; x < pixels.width() && !found; ++x) {
                // Each channel may differ by up to 8: for a wanted red of 200, 192 to 208 pass and
                // 209 does not. All three must pass on the same pixel, and the first such pixel
                // ends both loops.
                found = std::abs(qRed(line[x]) - wanted.red()) <= 8 && std::abs(qGreen(line[x]) - wanted.green()) <= 8
                        && std::abs(qBlue(line[x]) - wanted.blue()) <= 8;
            }
        }
        return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("found"), found}};
    }
    if (op == QLatin1String("click")) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        return QJsonObject{{QStringLiteral("ok"), true}};
    }
    if (op == QLatin1String("type")) {
        QWidget *editor = editorOf(widget);
        // With the mouse as the reason, a line edit does not select its content as it does on Tab,
        // so the typed text is added at the cursor instead of replacing what is there.
        editor->setFocus(Qt::MouseFocusReason);
        // Chinese comes from the input method as a committed string, not key by key.
        QInputMethodEvent typed;
        typed.setCommitString(command.value(QStringLiteral("text")).toString());
        // sendEvent delivers before it returns, so the text answered below already holds the
        // typing.
        QCoreApplication::sendEvent(editor, &typed);
        return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("text"), shownText(editor)}};
    }
    if (op == QLatin1String("key")) {
        // "Ctrl+V" and the like: a chord of one key.
        QString named = command.value(QStringLiteral("key")).toString();
        Qt::KeyboardModifiers modifiers;
        // "Ctrl+V" loses its first five characters and becomes "V" with the Control modifier. No
        // other modifier is known: "Shift+A" stays whole and is refused as an unknown key.
        if (named.startsWith(QLatin1String("Ctrl+"))) {
            modifiers = Qt::ControlModifier;
            named = named.mid(5);
        }
        const Qt::Key key = keyNamed(named);
        if (key == Qt::Key_unknown)
            return failed(QStringLiteral("unknown key"));
        QTest::keyClick(editorOf(widget), key, modifiers);
        return QJsonObject{{QStringLiteral("ok"), true}};
    }
    // The two halves of a click are separate commands, so other commands can run while the button
    // is held down. Both use the middle of the control.
    if (op == QLatin1String("press") || op == QLatin1String("release")) {
        if (op == QLatin1String("press"))
            QTest::mousePress(widget, Qt::LeftButton, {}, widget->rect().center());
        else
            QTest::mouseRelease(widget, Qt::LeftButton, {}, widget->rect().center());
        return QJsonObject{{QStringLiteral("ok"), true}};
    }
    auto *view = qobject_cast<QAbstractItemView *>(widget);
    if (op == QLatin1String("parts") || op == QLatin1String("clickPart"))
        return messageParts(view, command);
    // Both presses share the row walk with "rows": they stop at the first row that matches, while
    // "rows" lists them all.
    const bool press = op == QLatin1String("clickRow") || op == QLatin1String("menuRow");
    if (op == QLatin1String("rows") || press) {
        if (!view || !view->model())
            return failed(name + QStringLiteral(" is no item view"));
        const QAbstractItemModel *model = view->model();
        const QString wanted = command.value(QStringLiteral("text")).toString();
        QJsonArray rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const QString display = index.data(Qt::DisplayRole).toString();
            const QString spoken = index.data(Qt::AccessibleTextRole).toString();
            const bool exact = command.value(QStringLiteral("exact")).toBool();
            // An exact match looks at the display text alone; otherwise either text may contain
            // the wanted one. So "Ann" also hits a row showing "Anna", unless "exact" is set.
            const bool hit = exact ? display == wanted : display.contains(wanted) || spoken.contains(wanted);
            if (press && hit) {
                // Must come before visualRect(), whose answer depends on the scroll position. The
                // rectangle is then cut to the viewport, because the middle of a row taller than
                // the viewport could lie out of sight.
                view->scrollTo(index);
                const bool menu = op == QLatin1String("menuRow");
                const std::optional<QPoint> at =
                    pressPointOf(view, view->visualRect(index).intersected(view->viewport()->rect()), menu);
                if (!at)
                    return failed(QStringLiteral("no control on the row with ") + wanted);
                QTest::mouseClick(view->viewport(), menu ? Qt::RightButton : Qt::LeftButton, {}, *at);
                return QJsonObject{{QStringLiteral("ok"), true}};
            }
            rows.append(QJsonObject{{QStringLiteral("display"), display}, {QStringLiteral("spoken"), spoken}});
        }
        // A press that matched has already returned, so arriving here means no row did.
        if (press)
            return failed(QStringLiteral("no row with ") + wanted);
        return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("rows"), rows}};
    }
    // Reached only with a visible control: an unknown "op" whose name finds none is reported as a
    // missing control instead.
    return failed(QStringLiteral("unknown command ") + op);
}

} // namespace orvane::test
