#pragma once

#include "phrases/common_phrase.h"
#include "ui/theme/ovix_scaffold.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QListView;
class QStackedLayout;

namespace orvane {

class Clock;
class CommonPhraseListModel;
class CommonPhraseRowDelegate;
class CommonPhraseStore;
class CommonPhraseThumbs;
class CommonPhrasesState;
class FileDialogPort;
class OvixButton;

// What the page uses from its host; none takes the program's own.
struct CommonPhrasesPageSeams
{
    std::shared_ptr<CommonPhraseStore> store;
    const Clock *clock = nullptr;
    // The picture dialog; none: the program's file dialog.
    std::shared_ptr<FileDialogPort> dialogs;
    // Pushes a page over `from` and gives what it closed with; none: the window's page stack.
    std::function<QCoro::Task<QVariant>(QWidget *from, QWidget *page, QString name)> pushPage;
};

// "常用话术": the user's phrases of one account, added, edited and deleted one change at a time.
class CommonPhrasesPage final : public OvixScaffold
{
public:
    explicit CommonPhrasesPage(QString accountId, CommonPhrasesPageSeams seams = {},
                               OvixTheme theme = ovixSnowTheme(), QWidget *parent = nullptr);
    ~CommonPhrasesPage() override;

    CommonPhrasesState *state() const { return state_; }
    QListView *list() const { return list_; }
    OvixButton *addButton() const { return add_; }
    CommonPhraseThumbs *thumbs() const { return thumbs_; }
    // The rectangle of the phrase's row in the list's viewport; empty when it is not listed.
    QRect rowRect(const QString &id) const;
    QRect deleteRect(const QString &id) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void rowClicked(const QPoint &at);
    static QCoro::Task<std::optional<CommonPhraseKind>> chooseKind(QPointer<CommonPhrasesPage> self);
    static QCoro::Task<std::optional<QString>> openTextPage(QPointer<CommonPhrasesPage> self,
                                                            std::optional<QString> initial);
    void snack(const QString &text);

    OvixTheme theme_;
    CommonPhrasesPageSeams seams_;
    CommonPhrasesState *state_;
    CommonPhraseThumbs *thumbs_;
    CommonPhraseListModel *model_;
    CommonPhraseRowDelegate *delegate_;
    QStackedLayout *stack_;
    QWidget *loading_;
    QLabel *error_;
    QLabel *empty_;
    QListView *list_;
    OvixButton *add_;
};

} // namespace orvane
