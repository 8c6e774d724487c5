#pragma once

#include "desktop/shell/dsk_kept_page.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class QVBoxLayout;

namespace orvane {

class DskCaptionBar;
class DskDesktopShellState;
struct DskListEntry;

inline constexpr int kDskTeamPanelWidth = 300;

// The head of the conversation view: the title block and, for a team, the team button.
class DskThreadHead final : public QWidget
{
public:
    DskThreadHead(const DskListEntry &row, DskDesktopShellState *state, QWidget *parent = nullptr);

    static int heightFor(bool team) { return team ? 72 : 56; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The stage: the caption bar, the "新聊天窗" strip while it is open, then what the pane and
// the selection call for. The open conversation's chat page belongs to the live home: the
// stage lends it a place and gives it back before it rebuilds.
class DskStage final : public QWidget
{
public:
    DskStage(DskDesktopShellState *state, const QString &title, QWidget *parent = nullptr);
    ~DskStage() override;

    void refresh();
    DskCaptionBar *caption() const { return caption_; }
    QWidget *body() const { return body_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildBody();
    QWidget *conversationView();
    // The open conversation is kept across refreshes while it stays open: the team panel
    // beside it keeps what is typed into it and the edits in flight.
    DskKeptPage conversationPage();
    void updateConversation(QWidget *page);
    QWidget *emptyStage();
    QWidget *searchStage();
    void releaseChat();

    QPointer<DskDesktopShellState> state_;
    DskCaptionBar *caption_;
    QWidget *layer_;
    QVBoxLayout *column_;
    QWidget *body_ = nullptr;
    QString bodyKey_; // the kept page the body is, if any
    // Outside the widget tree: thrown-away bodies wait here for their deferred deletion, and go
    // with the stage when no event loop runs again.
    std::unique_ptr<QWidget> retired_ = std::make_unique<QWidget>();
    QPointer<QWidget> lentChat_;
};

} // namespace orvane
