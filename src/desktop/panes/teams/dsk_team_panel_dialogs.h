#pragma once

#include "core/records/speak_span.h"
#include "desktop/shell/dsk_boards_people.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class QWidget;

namespace orvane {

class SensitiveRuntime;

// The sensitive-word screening of the team texts: none lets the text pass (also while no
// lexicon is loaded), else the notice to show. Notes the outcome on the runtime.
std::optional<QString> dskSensitiveBlock(const QString &text, SensitiveRuntime &runtime);
std::optional<QString> dskSensitiveBlock(const QString &text);

// The dialogs of the team panel, dark, over the anchor's window. Each answers nothing when it
// is left without its confirm button.

// The question before a team action: "取消" and the confirm button in the danger colour.
QCoro::Task<bool> showDskTeamConfirm(QWidget *anchor, QString message, QString key, QString label);
// "转让此群": one row per candidate; a tap chooses.
QCoro::Task<std::optional<DskPerson>> showDskTransferPick(QWidget *anchor, QList<DskPerson> candidates);
// "修改群名": the trimmed new name, never empty and never blocked.
QCoro::Task<std::optional<QString>> showDskTeamNameDialog(QWidget *anchor, QString current);
// "群公告": the trimmed announcement, which may be empty.
QCoro::Task<std::optional<QString>> showDskAnnouncementEdit(QWidget *anchor, QString current);
// "添加时段": a daily window whose ends differ.
QCoro::Task<std::optional<SpeakSpan>> showDskSpeakSpanDialog(QWidget *anchor, SpeakSpan from);

} // namespace orvane
