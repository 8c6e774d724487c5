#pragma once

#include "legacy/win_live_slots.h"
#include "legacy/win_shell_state.h"
#include "ui/theme/ovix_theme.h"

#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace orvane {

class WinFace;
class WinRail;
class WinThreadDelegate;
class WinThreadModel;

// The earlier main-window screen of the desktop client: a rail with three panes (conversations,
// contacts, me), a list column with a search box, and a stage with a chat header. In live mode it
// renders the slots of the signed-in home; in review mode it shows fixed design-review samples
// marked "UI_MOCK" whose composer only appends to the shown sample thread (nothing is sent,
// stored or fetched). It sets up no window, tray, shortcut or child-window services.
class WindowsDesktopShell final : public QWidget
{
    Q_OBJECT

public:
    WindowsDesktopShell(bool review, std::optional<WinLiveSlots> slots, std::optional<QString> initialPane,
                        OvixTheme theme = ovixSnowTheme(), QWidget *parent = nullptr);
    ~WindowsDesktopShell() override;

    bool review() const { return review_; }
    const WinShellState &state() const { return state_; }
    // A new slots record replaces the old one; the list signals only what changed.
    void setSlots(WinLiveSlots slots);
    void choosePane(WinNav pane);
    void setSearch(const QString &text);
    // Shows the chats pane with the keyboard in its search box.
    void focusSearch();
    // Review mode.
    void selectSample(const QString &id);
    void sendSample();

    const WinThreadModel &listModel() const { return *model_; }
    // The list column's text when it shows no rows; empty when rows show.
    QString listNote() const;
    int listColumnWidth() const;

Q_SIGNALS:
    // The current pane changed (reported to the update scope as a page change too).
    void paneChanged(WinNav pane);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildChats();
    QWidget *buildListColumn();
    QWidget *buildStage();
    QWidget *buildComposer();
    QWidget *buildSampleContacts();
    QWidget *buildMeForm(bool reviewForm);
    QWidget *phaseNote(const QString &title, const QString &text);
    void refresh();
    void refreshList();
    void refreshStage();
    void refreshPanes();
    void refreshMessages();
    void placePane(QWidget *host, QWidget *pane, QWidget *fallback);
    void scrollChatToEnd();

    bool review_;
    OvixTheme theme_;
    std::optional<WinLiveSlots> slots_;
    WinShellState state_;

    WinRail *rail_ = nullptr;
    QStackedWidget *panes_ = nullptr;
    QWidget *listColumn_ = nullptr;
    QLineEdit *search_ = nullptr;
    QStackedWidget *listStack_ = nullptr;
    QListView *list_ = nullptr;
    QLabel *listNote_ = nullptr;
    WinThreadModel *model_ = nullptr;
    WinThreadDelegate *delegate_ = nullptr;
    WinFace *headerFace_ = nullptr;
    QLabel *headerTitle_ = nullptr;
    QLabel *headerSubtitle_ = nullptr;
    QStackedWidget *stageBody_ = nullptr;
    QWidget *liveStageHost_ = nullptr;
    QLabel *stageNote_ = nullptr;
    QScrollArea *messages_ = nullptr;
    QWidget *composer_ = nullptr;
    QLineEdit *composerField_ = nullptr;
    QWidget *contactsHost_ = nullptr;
    QWidget *meHost_ = nullptr;
    QWidget *ownContacts_ = nullptr;
    QWidget *ownMe_ = nullptr;
    QWidget *noSlotsChats_ = nullptr;
};

} // namespace orvane
