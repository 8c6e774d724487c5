#pragma once

#include "phone/search/search_hidden_state.h"
#include "ui/theme/ovix_theme.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace orvane {

class CoreClient;
class NimReadPort;
struct SessionInfo;

// What the hidden search face is built with.
struct SearchHiddenPageArgs
{
    QString title = QStringLiteral("搜索（含隐藏会话）");
    std::function<void()> onBack;
    std::function<void(MessageSearchHit)> onOpenMessage;
    std::function<void(ContactSearchHit)> onOpenContact;
    std::function<void(GroupSearchHit)> onOpenGroup;
    // The search itself (the local scan, the directories and the cloud).
    HiddenSearchRun run;
    TimerSource *timers = nullptr; // the system's when none
};

// The search over every conversation, hidden ones included, against the product server and
// the IM read port. The client and port must outlive the searches; a plain function starts each.
HiddenSearchRun hiddenSearchRunner(std::shared_ptr<CoreClient> client, std::shared_ptr<NimReadPort> readPort,
                                   QString token, QString accid);

// The hidden search face of the phone home: a search field over messages, friends and teams,
// hidden conversations included, and the results in three sections. It keeps its text and
// results while other faces are in front; only the field and the body hide.
class SearchHiddenPage final : public QWidget
{
    Q_OBJECT
public:
    SearchHiddenPage(SearchHiddenPageArgs args, bool active, OvixTheme theme, QWidget *parent = nullptr);
    ~SearchHiddenPage() override;

    // The face is in front, or is being swiped away.
    void setActive(bool active);
    bool active() const { return active_; }
    SearchHiddenState &state() const { return *state_; }
    QLineEdit *field() const { return field_; }
    // The key of what the body shows: "" (inactive), "searchScopeHint", "loading", "searchEmpty",
    // "results".
    QString bodyKey() const;

private:
    void render();
    void renderResults(const SearchSnapshot &snapshot);
    void focusSoon();

    SearchHiddenPageArgs args_;
    OvixTheme theme_;
    bool active_;
    SearchHiddenState *state_;
    QLineEdit *field_;
    QStackedWidget *body_;
    QWidget *blank_;
    QWidget *hint_;
    QWidget *loading_;
    QScrollArea *results_;
    std::optional<SearchSnapshot> rendered_;
    std::optional<quint64> renderedVersion_;
};

} // namespace orvane
