/*
 * Shows a sheet with a message, a dismiss button and, where offered, a button that opens the
 * settings. Both showGoSettingsPrompt overloads end in showGoSettingsSheet, which gives TwinShower
 * a builder for the content and buttons and returns a task that finishes when the shown sheet's
 * task does. The settings button closes the sheet and then starts the opener as a task of its own,
 * which the prompt's task does not wait for. The micDenied and radarDenied functions only supply
 * texts and keys.
 */
#include "ui/kit/go_settings_prompt.h"

#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"
#include "ui/theme/app_colors.h"
#include "core/base/debug_log.h"

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QVBoxLayout>
#include <exception>

namespace orvane {
namespace {

// After the sheet has gone; the action is this frame's own copy, so nothing of the sheet is
// needed any more.
QCoro::Task<void> runOpenSettings(AppSettingsOpener openSettings)
{
    // The button's action drops this task, so no caller would see an exception; it is logged here
    // instead.
    try {
        co_await openSettings();
    } catch (const std::exception &failure) {
        DebugLog::instance().write(QStringLiteral("打开系统设置 失败 ") + QString::fromUtf8(failure.what()));
    } catch (...) {
        DebugLog::instance().write(QStringLiteral("打开系统设置 失败"));
    }
}

// Drops the sheet's result, so callers get a plain void task. The inner task is taken by value and
// lives in this coroutine's frame while it is awaited.
QCoro::Task<void> goSettingsPromptClosed(QCoro::Task<QVariant> shown)
{
    co_await std::move(shown);
}

// An already finished task for a call without a context, so the caller can await it like any
// other.
QCoro::Task<void> goSettingsPromptNowhere()
{
    co_return;
}

QLabel *goSettingsPromptLabel(const OvixTheme &theme, const QString &text, OvixTextRole role, const QColor &colour)
{
    auto *label = new QLabel;
    // Plain text shows a message as it is written, even if it contains characters that look like
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    label->setFont(theme.font(role));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// The message alone, or the message over its detail line.
QWidget *goSettingsPromptContent(const OvixTheme &theme, const QString &message, const QString &detail)
{
    QLabel *text = goSettingsPromptLabel(theme, message, OvixTextRole::bodyMedium, theme.colours().textPrimary);
    if (detail.isEmpty())
        return text;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Over a detail line the message gets a medium weight, so it reads as the heading of the two.
    QFont strong = text->font();
    strong.setWeight(QFont::Medium);
    text->setFont(strong);
    column->addWidget(text);
    column->addWidget(goSettingsPromptLabel(theme, detail, OvixTextRole::bodySmall, theme.colours().textSecondary));
    return content;
}

QCoro::Task<void> showGoSettingsSheet(bool offerSettings, QWidget *context, OvixTheme theme, QString key,
                                      QString message, QString detail, QString dismissAlone,
                                      AppSettingsOpener openSettings, QString settingsKey)
{
    if (!context)
        return goSettingsPromptNowhere();
    // The caller's own dismiss text counts only when no settings button is offered. The micDenied
    // prompt thus shows "知道了" without an opener and "取消" with one.
    const QString dismiss =
        offerSettings || dismissAlone.isEmpty() ? QStringLiteral("取消") : std::move(dismissAlone);
    // Everything is captured by value, so the builder does not depend on this function's
    // parameters still being there when it runs.
    TwinShower::Builder builder = [offerSettings, theme, key, message, detail, dismiss, openSettings,
                                   settingsKey](TwinShowerRoute &route) {
        route.setObjectName(key);
        TwinShowerSpec spec;
        spec.showClose = true;
        spec.content = goSettingsPromptContent(theme, message, detail);
        // The button actions hold the sheet weakly: once it is destroyed, a late press neither
        // pops it nor opens the settings.
        QPointer<TwinShowerRoute> sheet(&route);
        auto *cancel = new OvixButton(theme, dismiss, OvixButtonLook{OvixButtonVariant::text});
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
    // The theme can be moved here because the builder already holds its own copy.
    return goSettingsPromptClosed(TwinShower::show(context, std::move(theme), std::move(builder)));
}

} // namespace

// The empty opener makes the overload that takes a GoSettingsPromptUse leave out the settings
// button.
AppSettingsOpener appSettingsOpener()
{
    return {};
}

GoSettingsPromptUse micDeniedPrompt()
{
    return {true, QStringLiteral("micDenied"), QStringLiteral("需要麦克风权限"), QStringLiteral("micDenied-settings"),
            QStringLiteral("系统没有让本程序使用麦克风：请在系统设置中允许，或关闭正在占用麦克风的程序后再试"), QStringLiteral("知道了")};
}

GoSettingsPromptUse radarDeniedPrompt(const QString &locationError)
{
    // An error of nothing but spaces counts as missing and gives the standard message; any other
    // is shown untrimmed.
    const QString message = locationError.trimmed().isEmpty()
                                ? QStringLiteral("未获得定位权限，请在浏览器设置中允许定位")
                                : locationError;
    return {false, QStringLiteral("radarDenied"), message, QStringLiteral("radarDenied-settings")};
}

QCoro::Task<void> showGoSettingsPrompt(bool offerSettings, QWidget *context, OvixTheme theme, QString key,
                                       QString message, AppSettingsOpener openSettings, QString settingsKey)
{
    return showGoSettingsSheet(offerSettings, context, std::move(theme), std::move(key), std::move(message),
                               QString(), QString(), std::move(openSettings), std::move(settingsKey));
}

QCoro::Task<void> showGoSettingsPrompt(QWidget *context, OvixTheme theme, GoSettingsPromptUse use, AppSettingsOpener opener)
{
    // Both are needed: a prompt that allows the button still goes without it when there is no
    // opener to run.
    const bool offer = use.offersSettings && bool(opener);
    return showGoSettingsSheet(offer, context, std::move(theme), std::move(use.key), std::move(use.message),
                               std::move(use.detail), std::move(use.dismissAlone), std::move(opener),
                               std::move(use.settingsKey));
}

} // namespace orvane
