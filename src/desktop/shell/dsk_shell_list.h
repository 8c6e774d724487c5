#pragma once

#include "core/base/time_source.h"
#include "desktop/shell/dsk_pane.h"
#include "desktop/shell/dsk_shell_context.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <optional>

namespace orvane {

class DskShellCards;
class DskShellSearch;
class DskShellTeamPanel;

// The rail and the list column's state: which pane and section, which row is highlighted
// (the thread board's selection, or the preview's own), the rows' taps and menu, the list
// width, and the face the rail shows. Moving to another pane or conversation leaves the
// search, takes the card off the stage and closes the team panel.
class DskShellList final : public QObject
{
    Q_OBJECT
public:
    static constexpr double kInitialListWidth = 280;
    static constexpr Instant kDoubleTapMicros = 500'000;
    static inline const QString kDefaultNavName = QStringLiteral("欧");

    DskShellList(DskShellContext &context, DskShellSearch &search, DskShellCards &cards, DskShellTeamPanel &teamPanel);

    // After new inputs: another ask to see the friend requests shows the new-friends pane.
    void followFriendRequests();

    // Derived on every build.
    std::optional<QString> highlightId() const;
    QList<DskListEntry> catalog() const;
    std::optional<DskListEntry> selected() const;
    // A row is live on the messages pane with a thread board: the board owns its selection.
    bool liveRows() const { return pane_ == DskPane::messages && inputs().threads.has_value(); }
    bool rowMuted(const DskListEntry &entry) const;

    DskPane pane() const { return pane_; }
    const std::optional<QString> &localSelection() const { return localSelection_; }
    const std::optional<QString> &meSection() const { return meSection_; }
    const std::optional<QString> &socialSection() const { return socialSection_; }
    const QString &settingsSection() const { return settingsSection_; }
    bool showNewFriends() const { return showNewFriends_; }
    bool updateHeld() const { return context_.updateHeld(); }

    // The list column's width inside a content width (1024 for one not finite).
    double listWidthIn(double maxWidth) const;
    double wantedListWidth() const { return listWidth_; }
    QSizeF lastSize() const { return lastSize_; }
    void noteLayoutSize(QSizeF size);
    void dragSplitter(double dx, double maxWidth);

    const QString &navName() const { return navName_; }
    const std::optional<QString> &navAvatarUrl() const { return navAvatarUrl_; }
    bool navFaceRequested() const { return navFaceRequested_; }
    void seedNavFace(const std::optional<ProfileInfo> &profile);
    // Asks the settings board for the profile the rail shows.
    QCoro::Task<void> loadNavFace();

    // Pane changes.
    void selectPane(DskPane pane);
    void openSettings();
    void openVersion();
    void openThread(const QString &key);
    // Opens the conversation of a "p2p:" or "team:" key, hidden or not in the list, like a
    // row's click does.
    void openConversation(const QString &conversationKey, const QString &title);
    void chooseMeSection(const std::optional<QString> &section);
    void chooseSocialSection(const std::optional<QString> &section);
    void chooseSettingsSection(const QString &section);

    // Rows.
    void tapRow(const DskListEntry &entry, bool avatar = false);
    void popOut(const DskListEntry &entry);
    bool rowMenuAvailable() const;
    void chooseRowMenu(const DskListEntry &entry, DskThreadMenu choice);
    // Moves the selection by delta rows: a live row opens at once.
    void moveSelection(int delta, bool wrap);
    // Closes the open conversation, or drops the preview's selection.
    void closeSelection();
    // Mutes or unmutes the selected row.
    void toggleMute();

Q_SIGNALS:
    void changed();

private:
    const DskDesktopShell &inputs() const { return context_.inputs(); }
    // Leaves the search, the stage card and the team panel for the messages pane.
    void enterMessages();

    DskShellContext &context_;
    DskShellSearch &search_;
    DskShellCards &cards_;
    DskShellTeamPanel &teamPanel_;
    DskPane pane_ = DskPane::messages;
    std::optional<QString> localSelection_;
    double listWidth_ = kInitialListWidth;
    QSizeF lastSize_{1024, 620};
    QSet<QString> localMuted_;
    QString navName_ = kDefaultNavName;
    std::optional<QString> navAvatarUrl_;
    bool navFaceRequested_ = false;
    std::optional<QString> meSection_;
    std::optional<QString> socialSection_;
    QString settingsSection_ = QStringLiteral("account");
    std::optional<Instant> lastTapAt_;
    QString lastTapKey_;
    int friendRequestOpensSeen_ = 0;
    bool showNewFriends_ = false;
};

} // namespace orvane
