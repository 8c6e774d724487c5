#pragma once

#include "desktop/shell/dsk_pane.h"

#include <QListView>
#include <QPointer>
#include <optional>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace orvane {

class DskConversationModel;
class DskDesktopShellState;
class DskRowDelegate;
class DskSearchBox;
struct DskListEntry;

// The conversation rows: a list view over the shell's model and its painting delegate. A
// click runs the shell's row tap (on the avatar or the text), a right click on a live row
// opens the row menu.
class DskRowList final : public QListView
{
public:
    DskRowList(DskDesktopShellState *state, QWidget *parent = nullptr);

    DskConversationModel *rows() const { return model_; }
    DskRowDelegate *rowDelegate() const { return delegate_; }
    // Shows the shell's catalogue with its highlight and mute marks.
    void refresh();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void openRowMenu(const DskListEntry &entry, const QPoint &at);

    QPointer<DskDesktopShellState> state_;
    DskConversationModel *model_;
    DskRowDelegate *delegate_;
    // The row last scrolled into view: a highlight that moves (by the keyboard, a notice, a
    // search) brings its row on screen once, and a refresh that keeps it leaves the scroll alone.
    std::optional<QString> shownHighlight_;
};

// The list column: the title strip, then the rows or the pane's placeholder body.
class DskListColumn final : public QWidget
{
public:
    DskListColumn(DskDesktopShellState *state, QWidget *parent = nullptr);

    void refresh();
    DskRowList *rowList() const { return list_; }
    DskSearchBox *searchBox() const { return search_; }
    bool light() const { return light_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showPaneList(DskPane pane);
    void dropPaneList();

    QPointer<DskDesktopShellState> state_;
    QLabel *title_;
    DskSearchBox *search_;
    QPushButton *cancel_;
    QStackedLayout *body_;
    DskRowList *list_;
    QLabel *placeholder_;
    QLabel *paneBody_;
    QWidget *paneList_ = nullptr; // the pane's own list, kept while its key stays
    QString paneListKey_;
    bool light_ = true;
};

} // namespace orvane
