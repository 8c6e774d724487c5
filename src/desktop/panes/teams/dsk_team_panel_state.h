#pragma once

#include "core/records/speak_span.h"
#include "desktop/shell/dsk_boards_people.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

namespace orvane {

// What the shell wires the team panel to. Asynchronous actions report a failure by failing;
// the panel shows it. An action left empty does nothing.
struct DskTeamPanelActions
{
    std::function<void(bool muted)> onMute;
    std::function<QCoro::Task<void>(int mode)> onChatBannedMode;
    std::function<QCoro::Task<QList<SpeakSpan>>(QList<SpeakSpan> windows)> onSpeakWindows; // the saved ones
    std::function<QCoro::Task<void>(QString text)> onAnnouncement;
    std::function<void()> onOwnerSend;
    std::function<QCoro::Task<void>(QString name)> onRename;
    std::function<QCoro::Task<void>()> onAvatar;
    std::function<QCoro::Task<void>()> onInvite;
    std::function<QCoro::Task<void>(DskPerson person, bool grant)> onManager;
    std::function<QCoro::Task<void>(DskPerson person)> onRemove;
    std::function<QCoro::Task<void>(DskPerson person, bool banned)> onMuteMember;
    std::function<QCoro::Task<void>(DskPerson person)> onTransfer;
    std::function<QCoro::Task<void>()> onLeave;
    std::function<QCoro::Task<void>()> onDismiss;
    std::function<QCoro::Task<void>()> onResign;
    std::function<void()> onClear;
    std::function<void(DskPerson person)> onPerson;
    std::function<void()> onClose;
    // The team's management console over the window of the widget given (staff only).
    std::function<void(QWidget *from)> onConsole;
};

// Everything the shell hands the panel on each build.
struct DskTeamPanelInputs
{
    std::optional<DskTeamSnapshot> team; // none while loading and after a failed load
    bool loading = false;
    std::optional<QString> error;
    bool muted = false;
    DskTeamPanelActions actions;
};

// The questions the panel asks the user; the view opens dialogs, tests answer directly.
struct DskTeamPanelAsk
{
    // True only when the confirm button (labelled `label`, keyed `key`) was used.
    std::function<QCoro::Task<bool>(QString message, QString key, QString label)> confirm;
    std::function<QCoro::Task<std::optional<DskPerson>>(QList<DskPerson> candidates)> pickTransfer;
    std::function<QCoro::Task<std::optional<QString>>(QString current)> editName;
    std::function<QCoro::Task<std::optional<QString>>(QString current)> editAnnouncement;
    std::function<QCoro::Task<std::optional<SpeakSpan>>(SpeakSpan from)> editSpan;
    // The sensitive-word screening of a team name: none lets it pass, else the text to show.
    std::function<std::optional<QString>(const QString &text)> screen;
};

// The choices of a member's menu.
enum class DskTeamMemberChoice { managerOn, managerOff, remove, mute, unmute };

// The entries of the danger zone, in their order.
enum class DskTeamDanger { transfer, dismiss, resign, leave };

// The team panel's controller: who sees what, the confirmations, the busy flags and errors
// of the actions in flight, and the local mute mode and speaking windows that follow new
// snapshots. No widgets; results that arrive after it is gone are dropped.
class DskTeamPanelState final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxSpeakWindows = 8;
    static constexpr SpeakSpan kPresetWindow{540, 1080};

    explicit DskTeamPanelState(DskTeamPanelAsk ask, QObject *parent = nullptr);

    void setInputs(DskTeamPanelInputs inputs);
    const DskTeamPanelInputs &inputs() const { return inputs_; }
    const std::optional<DskTeamSnapshot> &team() const { return inputs_.team; }

    // Who sees what.
    QString ownRole() const; // "owner", "manager" or "member"
    bool staff() const;
    bool mayInvite() const;
    bool showsAnnouncementEdit() const { return team() && team()->viewerIsManager; }
    bool showsMuteAll() const { return team() && team()->viewerIsOwner; }
    bool showsSpeakWindows() const { return team() && staff(); }
    bool showsOwnerSend() const { return team() && team()->viewerIsOwner; }
    bool isViewer(const DskPerson &person) const;
    QList<DskTeamMemberChoice> memberMenu(const DskPerson &member) const;
    QList<DskTeamDanger> dangers() const;

    // The overview's lines.
    QString shownName() const;
    int shownCount() const;
    QString ownerLine() const;
    QString roleLine() const;
    QString muteLine() const;

    // The member filter.
    const QString &filter() const { return filter_; }
    void setFilter(const QString &text);
    QList<DskPerson> shownMembers() const;

    bool actionBusy() const { return actionBusy_; }
    const std::optional<QString> &actionError() const { return actionError_; }
    bool announcementBusy() const { return announcementBusy_; }
    const std::optional<QString> &announcementError() const { return announcementError_; }

    // Mute-all and speaking windows.
    int effectiveMode() const;
    bool muteListOpen() const { return muteListOpen_; }
    bool muteBusy() const { return muteBusy_; }
    const std::optional<QString> &muteError() const { return muteError_; }
    QList<SpeakSpan> effectiveWindows() const;
    bool speakBusy() const { return speakBusy_; }
    const std::optional<QString> &speakError() const { return speakError_; }

    // Input. Every coroutine checks after each wait that the panel is still there.
    void toggleMuteList();
    QCoro::Task<void> chooseMode(int mode);
    QCoro::Task<void> setSpeakSwitch(bool on);
    QCoro::Task<void> addWindow();
    QCoro::Task<void> editWindow(int index);
    QCoro::Task<void> removeWindow(int index);
    QCoro::Task<void> editAnnouncement();
    QCoro::Task<void> rename();
    QCoro::Task<void> changeAvatar();
    QCoro::Task<void> invite();
    QCoro::Task<void> chooseMember(DskPerson member, DskTeamMemberChoice choice);
    QCoro::Task<void> danger(DskTeamDanger which);
    void pickMember(const DskPerson &member);
    void setMuted(bool muted);
    void ownerSend();
    void clearHistory();
    void close();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> runAction(std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> commitWindows(QList<SpeakSpan> windows);
    QCoro::Task<void> transfer();
    QCoro::Task<bool> confirm(QString message, QString key, QString label);

    DskTeamPanelAsk ask_;
    DskTeamPanelInputs inputs_;
    bool shown_ = false; // inputs were set once
    QString filter_;
    bool actionBusy_ = false;
    std::optional<QString> actionError_;
    bool announcementBusy_ = false;
    std::optional<QString> announcementError_;
    std::optional<int> localMode_;
    bool muteListOpen_ = false;
    bool muteBusy_ = false;
    std::optional<QString> muteError_;
    std::optional<QList<SpeakSpan>> localWindows_;
    bool speakBusy_ = false;
    std::optional<QString> speakError_;
};

// The user text of a failure, trimmed, or the fallback when it has none.
QString dskTeamPanelFailure(const std::exception_ptr &failure, const QString &fallback);

// "不禁言", "仅禁言普通成员" or "禁言全体（含群主）"; any other mode reads as 0.
QString dskMuteModeLabel(int mode);
// "22:00–06:00".
QString dskSpeakSpanText(const SpeakSpan &span);

} // namespace orvane
