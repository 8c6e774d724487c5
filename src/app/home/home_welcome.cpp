/*
 * Builds the greeting sheet and shows it through a builder that TwinShower gets along with the
 * theme; the button pops the route handed to that builder, and the caller awaits a task without a
 * result.
 */
#include "app/home/home_welcome.h"

#include "ui/kit/ovix_button.h"
#include "core/base/brand.h"

#include <QLabel>
#include <QPointer>

namespace orvane {

QString registerWelcomeText()
{
    return QStringLiteral("欢迎使用 ") + Brand::current().welcomeName + QStringLiteral("，祝你聊天愉快！");
}

TwinShowerSpec registerWelcomeSpec(const OvixTheme &theme, TwinShowerRoute &route)
{
    TwinShowerSpec spec;
    spec.title = kRegisterWelcomeTitle;
    spec.showClose = true;
    auto *body = new QLabel(registerWelcomeText());
    body->setTextFormat(Qt::PlainText); // the brand's name is configuration, not markup
    body->setWordWrap(true);
    body->setObjectName(QStringLiteral("registerWelcomeText"));
    body->setFont(theme.font(OvixTextRole::bodyMedium));
    spec.content = body;
    auto *start = new OvixButton(theme, kRegisterWelcomeAction, OvixButtonLook{OvixButtonVariant::text});
    start->setKey(QStringLiteral("registerWelcomeStart"));
    // A click after the route is gone does nothing; a captured reference would dangle.
    QPointer<TwinShowerRoute> sheet(&route);
    start->setAction([sheet] {
        if (sheet)
            sheet->pop();
    });
    spec.actions = {start};
    return spec;
}

namespace {
// Taken by value, so the task lives in this coroutine's frame while awaited; its QVariant is
// dropped.
QCoro::Task<void> welcomeClosed(QCoro::Task<QVariant> shown) { co_await std::move(shown); }
} // namespace

QCoro::Task<void> showRegisterWelcome(QWidget *anchor, OvixTheme theme)
{
    // Not a coroutine itself: the builder's closure stays out of any coroutine frame.
    TwinShower::Builder builder = [theme](TwinShowerRoute &route) { return registerWelcomeSpec(theme, route); };
    // The builder already holds its own copy of the theme, so moving the parameter leaves it
    // intact.
    return welcomeClosed(TwinShower::show(anchor, std::move(theme), std::move(builder)));
}

} // namespace orvane
