#include "widget_driver.h"

#include "chat/rows/chat_row_delegate.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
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

namespace orvane::test {

namespace {

QJsonObject failed(const QString &why)
{
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), why}};
}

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
    const QVariant text = widget->property("text");
    return text.canConvert<QString>() ? text.toString() : QString();
}

// The point of a row that a user presses: for a message's menu, a spot of its bubble, else of
// another of its controls (its picture, the avatar); elsewhere the middle of the row's text,
// away from an avatar that opens a card.
std::optional<QPoint> pressPointOf(QAbstractItemView *view, const QRect &rect, bool onControl)
{
    auto *messages = qobject_cast<ChatRowDelegate *>(view->itemDelegate());
    if (!onControl || !messages)
        return QPoint(rect.center().x() + rect.width() / 6, rect.center().y());
    std::optional<QPoint> first;
    for (int y = rect.top() + 4; y < rect.bottom(); y += 6) {
        for (int x = rect.left() + 4; x < rect.right(); x += 6) {
            const QString key = messages->controlKeyAt(*view, QPoint(x, y));
            if (key.startsWith(QLatin1String("chatBubble-")))
                return QPoint(x, y);
            if (!key.isEmpty() && !first)
                first = QPoint(x, y);
        }
    }
    return first;
}

// The field that takes the typing: the control itself or the first editor inside it.
QWidget *editorOf(QWidget *widget)
{
    if (qobject_cast<QLineEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget) || qobject_cast<QTextEdit *>(widget))
        return widget;
    if (auto *line = widget->findChild<QLineEdit *>())
        return line;
    if (auto *plain = widget->findChild<QPlainTextEdit *>())
        return plain;
    if (auto *rich = widget->findChild<QTextEdit *>())
        return rich;
    return widget;
}

Qt::Key keyNamed(const QString &name)
{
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
    return Qt::Key_unknown;
}

} // namespace

WidgetDriver::WidgetDriver(std::function<QList<QWidget *>()> windows) : windows_(std::move(windows)) {}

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
        return QJsonObject{{QStringLiteral("ok"), windows.first()->grab().save(command.value(QStringLiteral("path")).toString())}};
    }
    if (op == QLatin1String("action")) {
        // A menu item: the menus' actions are not widgets of their own.
        for (QWidget *widget : all()) {
            for (QAction *action : widget->actions()) {
                if (action->objectName() == name && action->isEnabled()) {
                    action->trigger();
                    if (auto *menu = qobject_cast<QMenu *>(widget))
                        menu->close();
                    return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("text"), action->text()}};
                }
            }
        }
        return failed(QStringLiteral("no action named ") + name);
    }
    QWidget *widget = find(name);
    if (op == QLatin1String("widget")) {
        if (!widget)
            return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("found"), false}};
        return QJsonObject{{QStringLiteral("ok"), true},
                           {QStringLiteral("found"), true},
                           {QStringLiteral("visible"), widget->isVisible()},
                           {QStringLiteral("enabled"), widget->isEnabled()},
                           {QStringLiteral("class"), QString::fromLatin1(widget->metaObject()->className())},
                           {QStringLiteral("text"), shownText(widget)},
                           {QStringLiteral("accessibleName"), widget->accessibleName()},
                           {QStringLiteral("checked"), widget->property("checked").toBool()}};
    }
    if (!widget || !widget->isVisible())
        return failed(QStringLiteral("no visible control named ") + name);
    if (op == QLatin1String("click")) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        return QJsonObject{{QStringLiteral("ok"), true}};
    }
    if (op == QLatin1String("type")) {
        QWidget *editor = editorOf(widget);
        editor->setFocus(Qt::MouseFocusReason);
        // Chinese comes from the input method as a committed string, not key by key.
        QInputMethodEvent typed;
        typed.setCommitString(command.value(QStringLiteral("text")).toString());
        QCoreApplication::sendEvent(editor, &typed);
        return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("text"), shownText(editor)}};
    }
    if (op == QLatin1String("key")) {
        // "Ctrl+V" and the like: a chord of one key.
        QString named = command.value(QStringLiteral("key")).toString();
        Qt::KeyboardModifiers modifiers;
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
    auto *view = qobject_cast<QAbstractItemView *>(widget);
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
            const bool hit = exact ? display == wanted : display.contains(wanted) || spoken.contains(wanted);
            if (press && hit) {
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
        if (press)
            return failed(QStringLiteral("no row with ") + wanted);
        return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("rows"), rows}};
    }
    return failed(QStringLiteral("unknown command ") + op);
}

} // namespace orvane::test
