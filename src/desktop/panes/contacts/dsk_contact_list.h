#pragma once

#include "desktop/panes/contacts/dsk_contact_list_model.h"

#include <QListView>
#include <QPointer>
#include <QWidget>

class QLabel;
class QMenu;
class QStackedLayout;

namespace orvane {

class DskContactIndexBar;
class DskContactShortcut;
class DskNewFriendsEntry;
struct SkinPalette;

// The list of people under the sections: a click opens the person, a right click offers the
// person's menu.
class DskContactListView final : public QListView
{
public:
    DskContactListView(const SkinPalette &palette, QWidget *parent = nullptr);

    DskContactListModel *lines() const { return model_; }
    void setInputs(const DskContactListInputs *inputs) { inputs_ = inputs; }
    // The menu open now, if any.
    QMenu *menu() const;
    void openMenu(const DskPerson &person, const QPoint &globalAt);
    // Scrolls to a pixel offset, capped at the end.
    void scrollToOffset(int offset);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    std::optional<DskPerson> personAt(const QPoint &at) const;

    DskContactListModel *model_;
    const DskContactListInputs *inputs_ = nullptr;
    QPointer<QMenu> menu_;
};

// The list column of the contacts pane: the "新的朋友" entry with the pending count, the
// "添加朋友" and "分组标签" entries, then the friends in letter sections with an index bar on the
// right. The shell hands it fresh inputs on every rebuild; it keeps only its scroll position.
class DskContactList final : public QWidget
{
    Q_OBJECT
public:
    DskContactList(const SkinPalette &palette, DskContactListInputs inputs, QWidget *parent = nullptr);

    void setInputs(DskContactListInputs inputs);
    const DskContactListInputs &inputs() const { return inputs_; }
    const QList<DskContactSection> &sections() const { return sections_; }

    DskNewFriendsEntry *newFriends() const { return entry_; }
    DskContactShortcut *addFriend() const { return addEntry_; }
    DskContactShortcut *contactTags() const { return tagsEntry_; }
    DskContactListView *list() const { return list_; }
    DskContactIndexBar *indexBar() const { return index_; }
    // Scrolls to the header of the letter's section, capped at the end; nothing before the list
    // is laid out.
    void jumpTo(const QString &letter);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void placeIndex();

    DskContactListInputs inputs_;
    QList<DskContactSection> sections_;
    DskNewFriendsEntry *entry_;
    DskContactShortcut *addEntry_;
    DskContactShortcut *tagsEntry_;
    QStackedLayout *body_;
    QLabel *loading_;
    QLabel *empty_;
    QWidget *listHost_;
    DskContactListView *list_;
    DskContactIndexBar *index_;
    bool setAside_ = false; // hidden by the column for another pane
};

} // namespace orvane
