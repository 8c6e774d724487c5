#pragma once

#include "desktop/live/dsk_list_entry.h"
#include "desktop/shell/dsk_boards.h"

#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QStackedLayout;

namespace orvane {

class DskConversationModel;
struct SkinPalette;

inline constexpr int kDskSocialTeamHeight = 58;

// Paints a team line: the team's composite face at 40, then its title.
class DskSocialTeamDelegate final : public QStyledItemDelegate
{
public:
    explicit DskSocialTeamDelegate(const SkinPalette &palette, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const SkinPalette *palette_;
};

// The user's team conversations under a search field. The search text lives as long as the
// list: fresh rows from the shell keep it and are filtered by it. With the team entries, a
// header offers "发起群聊" and "全部群聊", a team number in the search offers its lookup, and a
// pasted team join link opens that team's lookup.
class DskSocialTeams final : public QWidget
{
    Q_OBJECT
public:
    DskSocialTeams(const SkinPalette &palette, QList<DskListEntry> rows, std::function<void(const QString &key)> onOpen,
                   std::optional<DskTeamEntries> entries = std::nullopt, QWidget *parent = nullptr);

    void setRows(QList<DskListEntry> rows);
    void setOnOpen(std::function<void(const QString &key)> onOpen) { onOpen_ = std::move(onOpen); }
    QLineEdit *search() const { return search_; }
    QListView *list() const { return list_; }
    DskConversationModel *shown() const { return model_; }
    QLabel *emptyLabel() const { return empty_; }
    QWidget *lookupLine() const { return lookup_; }

private:
    void render();
    void followSearch(const QString &text);

    QList<DskListEntry> rows_;
    std::function<void(const QString &)> onOpen_;
    QLineEdit *search_;
    QStackedLayout *body_;
    QListView *list_;
    DskConversationModel *model_;
    QLabel *empty_;
    std::optional<DskTeamEntries> entries_;
    QWidget *lookup_ = nullptr;
    QLabel *lookupTitle_ = nullptr;
    QString linkedTeam_; // the join link's team last opened, so that a later keystroke does not reopen it
};

} // namespace orvane
