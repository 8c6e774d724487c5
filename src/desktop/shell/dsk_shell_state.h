#pragma once

#include "core/base/time_source.h"
#include "desktop/shell/dsk_pane.h"
#include "desktop/shell/dsk_shell_cards.h"
#include "desktop/shell/dsk_shell_context.h"
#include "desktop/shell/dsk_shell_search.h"
#include "desktop/shell/dsk_shell_window.h"
#include "desktop/shell/dsk_shell_team_panel.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

// The view state of the signed-in desktop shell: which pane, which row is highlighted, the
// list width, the cards and the team panel. It owns no conversation data; every data change
// goes through a board action and comes back as new inputs (setInputs). Results that arrive
// after stop() or after the object is gone change nothing.
class DskDesktopShellState final : public QObject
{
    Q_OBJECT
public:
    static constexpr double kInitialListWidth = 280;
    static constexpr Instant kDoubleTapMicros = 500'000;
    static inline const QString kDefaultNavName = QStringLiteral("欧");

    explicit DskDesktopShellState(DskDesktopShell inputs, DskShellDeps deps = {}, QObject *parent = nullptr);
    ~DskDesktopShellState() override;

    // A rebuild by the live home: new boards, then the friend-request and team-panel rules.
    void setInputs(DskDesktopShell inputs);
    const DskDesktopShell &inputs() const { return context_.inputs(); }
    // The port bundle, fixed at first use.
    const DskPorts &ports() { return context_.ports(); }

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
    QCoro::Task<void> loadNavFace();

    // Pane changes.
    void selectPane(DskPane pane);
    void openSettings();
    void openVersion();
    void openThread(const QString &key);
    void chooseMeSection(const std::optional<QString> &section);
    void chooseSocialSection(const std::optional<QString> &section);
    void chooseSettingsSection(const QString &section);

    // Rows.
    void tapRow(const DskListEntry &entry, bool avatar = false);
    void popOut(const DskListEntry &entry);
    bool rowMenuAvailable() const;
    void chooseRowMenu(const DskListEntry &entry, DskThreadMenu choice);

    // The search box and its hits.
    DskShellSearch &search() { return search_; }

    // Moves the selection by delta rows: a live row opens at once.
    void moveSelection(int delta, bool wrap);
    // Closes the open conversation, or drops the preview's selection.
    void closeSelection();
    // Mutes or unmutes the selected row.
    void toggleMute();

    // The team panel of the opened team conversation.
    DskShellTeamPanel &teamPanel() { return teamPanel_; }

    // The cards on the stage and in dialogs.
    DskShellCards &cards() { return cards_; }

    // The main window and the shell's keys.
    DskShellWindow &window() { return window_; }

Q_SIGNALS:
    // Something shown changed; the view rebuilds.
    void changed();

private:
    void followFriendRequests();

    DskShellContext context_;
    DskShellTeamPanel teamPanel_;
    DskShellSearch search_;
    DskShellCards cards_;
    DskShellWindow window_;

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
