#pragma once

#include "friends/friend_screens.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace orvane {

class SensitiveRuntime;

// Which team text an editor saves, and how it is labelled and keyed.
struct TeamTextField
{
    QString title;
    QString hint;
    QString saveKey;
    QString inputKey;
    bool introduction = false;
};
// "群公告" ("teamAnnouncementSave", "teamAnnouncementInput") or, in introduction mode,
// "介绍" ("teamIntroSave", "teamIntroInput").
TeamTextField teamTextField(bool introduction);

// What the announcement or introduction editor is opened with.
struct TeamTextEditInputs
{
    FriendScreens screens; // client, session, theme
    QString teamId;
    QString text; // the text the editor starts with
    bool introduction = false;
    // The lexicon that checks the text; none: the process's.
    SensitiveRuntime *sensitive = nullptr;
};

// Saves one text of a team, trimmed: it passes the sensitive-word check first (without a
// lexicon it passes), then goes to the product server alone under its key; an empty text
// clears the field. One save at a time; results that arrive after it is gone are dropped.
class TeamTextEditState final : public QObject
{
    Q_OBJECT
public:
    explicit TeamTextEditState(TeamTextEditInputs inputs, QObject *parent = nullptr);

    const TeamTextEditInputs &inputs() const { return inputs_; }
    const TeamTextField &field() const { return field_; }
    bool saving() const { return saving_; }

    QCoro::Task<void> save(QString typed);

Q_SIGNALS:
    void changed();
    // A refusal or a failure, for a toast; the editor keeps the text.
    void toast(const QString &text);
    // The server took the text (trimmed).
    void saved(const QString &text);

private:
    TeamTextEditInputs inputs_;
    TeamTextField field_;
    bool saving_ = false;
};

} // namespace orvane
