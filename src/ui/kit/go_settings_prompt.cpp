#include "ui/kit/go_settings_prompt.h"

#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"
#include "ui/theme/app_colors.h"
#include "core/base/debug_log.h"

#include <QLabel>
#include <QPointer>
#include <exception>

namespace orvane {
namespace {

// After the sheet has gone; the action is this frame's own copy, so nothing of the sheet is
// needed any more.
QCoro::Task<void> runOpenSettings(AppSettingsOpener openSettings)
{
    try {
        co_await openSettings();
    } catch (const std::exception &failure) {
        DebugLog::instance().write(QStringLiteral("打开系统设置 失败 ") + QString::fromUtf8(failure.what()));
    } catch (...) {
        DebugLog::instance().write(QStringLiteral("打开系统设置 失败"));
    }
}

QCoro::Task<void> goSettingsPromptClosed(QCoro::Task<QVariant> shown)
{
    co_await std::move(shown);
}

QCoro::Task<void> goSettingsPromptNowhere()
{
    co_return;
}

} // namespace

AppSettingsOpener appSettingsOpener()
{
    return {};
}

GoSettingsPromptUse micDeniedPrompt()
{
    return {true, QStringLiteral("micDenied"), QStringLiteral("需要麦克风权限"), QStringLiteral("micDenied-settings")};
}

GoSettingsPromptUse radarDeniedPrompt(const QString &locationError)
{
    const QString message = locationError.trimmed().isEmpty()
                                ? QStringLiteral("未获得定位权限，请在浏览器设置中允许定位")
                                : locationError;
    return {false, QStringLiteral("radarDenied"), message, QStringLiteral("radarDenied-settings")};
}

QCoro::Task<void> showGoSettingsPrompt(bool offerSettings, QWidget *context, OvixTheme theme, QString key,
                                       QString message, AppSettingsOpener openSettings, QString settingsKey)
{
    if (!context)
        return goSettingsPromptNowhere();
    TwinShower::Builder builder = [offerSettings, theme, key, message, openSettings,
                                   settingsKey](TwinShowerRoute &route) {
        route.setObjectName(key);
        TwinShowerSpec spec;
        spec.showClose = true;
        auto *text = new QLabel;
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setText(message);
        text->setFont(theme.font(OvixTextRole::bodyMedium));
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, theme.colours().textPrimary);
        text->setPalette(palette);
        spec.content = text;
        QPointer<TwinShowerRoute> sheet(&route);
        auto *cancel = new OvixButton(theme, QStringLiteral("取消"), OvixButtonLook{OvixButtonVariant::text});
        cancel->setAction([sheet] {
            if (sheet)
                sheet->pop();
        });
        spec.actions = {cancel};
        if (offerSettings) {
            auto *settings = new OvixButton(theme, QStringLiteral("去设置"), OvixButtonLook{OvixButtonVariant::text});
            settings->setKey(settingsKey);
            settings->setAction([sheet, openSettings] {
                if (!sheet)
                    return;
                sheet->pop();
                if (openSettings)
                    runOpenSettings(openSettings);
            });
            spec.actions.append(settings);
        }
        return spec;
    };
    return goSettingsPromptClosed(TwinShower::show(context, std::move(theme), std::move(builder)));
}

QCoro::Task<void> showGoSettingsPrompt(QWidget *context, OvixTheme theme, GoSettingsPromptUse use, AppSettingsOpener opener)
{
    const bool offer = use.offersSettings && bool(opener);
    return showGoSettingsPrompt(offer, context, std::move(theme), std::move(use.key), std::move(use.message),
                                std::move(opener), std::move(use.settingsKey));
}

} // namespace orvane
