#include "chat/widgets/chat_action_menu.h"

#include "app/kit/ovix_button.h"
#include "app/kit/twin_shower.h"
#include "app/theme/app_colors.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {
namespace {

constexpr int kActionRowWidth = 260;
constexpr int kActionRowHeight = 44;

OvixButton *chatActionRow(const OvixTheme &theme, const ChatMenuRow &row, TwinShowerRoute &route)
{
    OvixButtonLook look{OvixButtonVariant::text};
    const bool cancel = row.result == QLatin1String("cancel");
    look.foreground = cancel ? theme.colours().textSecondary : theme.colours().textPrimary;
    auto *button = new OvixButton(theme, row.label, look);
    button->setKey(row.key);
    button->setAccessibleName(row.label);
    button->setFixedSize(kActionRowWidth, kActionRowHeight);
    QPointer<TwinShowerRoute> sheet(&route);
    const QString result = row.result;
    button->setAction([sheet, result] {
        if (sheet)
            sheet->pop(QVariant(result));
    });
    return button;
}

TwinShowerSpec chatActionMenuSpec(const OvixTheme &theme, TwinShowerRoute &route, const QList<ChatMenuRow> &rows)
{
    TwinShowerSpec spec;
    spec.contentPadding = QMargins();
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("chatActionMenu"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    for (const ChatMenuRow &row : rows) {
        if (row.result == QLatin1String("cancel")) {
            auto *rule = new QFrame(list);
            rule->setFrameShape(QFrame::HLine);
            rule->setFixedHeight(1);
            QPalette palette = rule->palette();
            palette.setColor(QPalette::WindowText, theme.colours().divider);
            rule->setPalette(palette);
            column->addWidget(rule);
        }
        column->addWidget(chatActionRow(theme, row, route), 0, Qt::AlignHCenter);
    }
    spec.content = list;
    return spec;
}

TwinShowerSpec chatRecallConfirmSpec(const OvixTheme &theme, TwinShowerRoute &route, const QString &text)
{
    TwinShowerSpec spec;
    spec.title = QStringLiteral("撤回消息");
    auto *body = new QLabel(text);
    body->setObjectName(QStringLiteral("chatRecallConfirmText"));
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    spec.content = body;
    QPointer<TwinShowerRoute> sheet(&route);
    auto *cancel = new OvixButton(theme, QStringLiteral("取消"), OvixButtonLook{OvixButtonVariant::text});
    cancel->setKey(QStringLiteral("chatAction-recall-others-cancel"));
    cancel->setAction([sheet] {
        if (sheet)
            sheet->pop(QVariant(false));
    });
    OvixButtonLook danger{OvixButtonVariant::text};
    danger.foreground = OvixColors::danger();
    auto *confirm = new OvixButton(theme, QStringLiteral("撤回"), danger);
    confirm->setKey(QStringLiteral("chatAction-recall-others-confirm"));
    confirm->setAction([sheet] {
        if (sheet)
            sheet->pop(QVariant(true));
    });
    spec.actions = {cancel, confirm};
    return spec;
}

} // namespace

QCoro::Task<std::optional<QString>> showChatActionMenu(QWidget *anchor, OvixTheme theme, QList<ChatMenuRow> rows)
{
    if (!anchor || rows.isEmpty())
        co_return std::nullopt;
    TwinShower::Builder builder = [theme, rows](TwinShowerRoute &route) {
        return chatActionMenuSpec(theme, route, rows);
    };
    auto showing = TwinShower::show(anchor, theme, std::move(builder));
    const QVariant answer = co_await showing;
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toString();
}

QCoro::Task<bool> confirmChatRecall(QWidget *anchor, OvixTheme theme, QString text)
{
    if (!anchor)
        co_return false;
    TwinShower::Builder builder = [theme, text](TwinShowerRoute &route) {
        return chatRecallConfirmSpec(theme, route, text);
    };
    auto showing = TwinShower::show(anchor, theme, std::move(builder));
    const QVariant answer = co_await showing;
    co_return answer.isValid() && answer.toBool();
}

} // namespace orvane
