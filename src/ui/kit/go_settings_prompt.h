#pragma once

#include "ui/theme/ovix_theme.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

class QWidget;

namespace orvane {

// Opens the system's settings page for one of this program's permissions. Linux desktops have
// no such page per application, so this build has no opener and the prompts only explain; a
// platform that has one hands it to the callers, which then offer "去设置".
using AppSettingsOpener = std::function<QCoro::Task<void>()>;

// The opener of this platform; empty: there is none.
AppSettingsOpener appSettingsOpener();

// One place that explains a refused permission: the sheet's key and text, and the settings
// button's key when the place would send the user to the system settings.
struct GoSettingsPromptUse
{
    bool offersSettings = false;
    QString key;
    QString message;
    QString settingsKey;
    // A line under the message saying what to do about it; none when empty.
    QString detail;
    // The closing button's text when no "去设置" stands beside it; "取消" when empty.
    QString dismissAlone;
    bool operator==(const GoSettingsPromptUse &) const = default;
};

// The microphone refused on the chat page (voice messages).
GoSettingsPromptUse micDeniedPrompt();
// The location refused on the radar page: the location error's text, or a hint when it is blank.
GoSettingsPromptUse radarDeniedPrompt(const QString &locationError);

// A sheet with no title: the message, the close control and "取消"; when `offerSettings` is
// set also "去设置" (under `settingsKey`), which closes the sheet and then runs `openSettings`.
// Completes when the sheet has closed; the settings action runs on by itself after that.
QCoro::Task<void> showGoSettingsPrompt(bool offerSettings, QWidget *context, OvixTheme theme, QString key,
                                       QString message, AppSettingsOpener openSettings, QString settingsKey);

// A use's prompt: "去设置" only when the use offers it and there is an opener to run; the
// use's detail line under its message.
QCoro::Task<void> showGoSettingsPrompt(QWidget *context, OvixTheme theme, GoSettingsPromptUse use,
                                       AppSettingsOpener opener);

} // namespace orvane
