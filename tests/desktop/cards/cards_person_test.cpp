/*
 * Exercises the person card in its two places: on the shell's stage and as a dialog over a window.
 * The shell tests fill the boards with callbacks that append to `calls`, present a card, click its
 * buttons and compare the recorded calls and the widgets left on screen. The dialog tests await
 * the card's task to learn that it has closed. Clicks pump the event loop afterwards, because the
 * cards finish part of their work in coroutines and posted events.
 */
#include "contacts/official_cs_identity.h"
#include "card_chat_fixture.h"
#include "chat/chat_clear_store.h"
#include "run_task.h"
#include "desktop/panes/cards/dsk_person_card.h"
#include "desktop/shell/dsk_list_column.h"
#include "desktop/shell/dsk_search_box.h"
#include "desktop/shell/dsk_shell_view.h"
#include "ui/kit/dsk_switch.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// Handling one event can post another, so a single pass may stop halfway. The fixed number of
// passes keeps the wait bounded, but does not promise that the queue is empty.
void cardsPump()
{
    for (int i = 0; i < 8; ++i)
        QCoreApplication::processEvents();
}

// The assertion leaves this helper and not the calling test: with a missing widget the failure is
// recorded, the click is skipped and the test goes on.
void cardsClick(QWidget *widget)
{
    ASSERT_TRUE(widget);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    cardsPump();
}

DskPerson cardsLin()
{
    DskPerson person;
    person.accid = QStringLiteral("lin");
    person.name = QStringLiteral("林晓");
    person.account = QStringLiteral("lin");
    return person;
}

// The shell over one conversation with 林晓, who is also a friend; the boards record what
// they are asked.
class CardsPersonTest : public ::testing::Test
{
protected:
    // Builds a new shell on each call and replaces the one in `view`. Pass the key of a row to
    // start with that conversation open; without one, none is selected. `calls` is not cleared
    // here, so a test that calls this repeatedly does so itself.
    DskDesktopShellView &show(std::optional<QString> selected = std::nullopt)
    {
        DskListEntry row;
        row.key = QStringLiteral("p:lin");
        row.peerId = QStringLiteral("lin");
        row.title = QStringLiteral("林晓");
        DskThreadBoard threads;
        threads.rows = {row};
        threads.selectedKey = selected;
        threads.onOpen = [this](const QString &key) { calls.append(QStringLiteral("open ") + key); };
        threads.cardChat = [this](const QString &key) -> std::optional<DskCardChat> {
            // The shell holds a single conversation, so any other key has no chat settings to
            // offer.
            if (key != QStringLiteral("p:lin"))
                return std::nullopt;
            return test::cardChatOf(key, *alerts);
        };
        DskContactBoard contacts;
        contacts.people = {cardsLin()};
        contacts.onMessage = [this](DskPerson person) -> QCoro::Task<std::optional<QString>> {
            // Records whether the card is still up at the moment of the call, as 0 or 1. `view` is
            // read when the callback runs, by which time it has been set.
            calls.append(QStringLiteral("message, card shown: %1").arg(view->state().cards().stageCardShown()));
            co_return QStringLiteral("p:") + person.accid;
        };
        contacts.saveRemark = [this](DskPerson person, QString remark) -> QCoro::Task<QString> {
            calls.append(QStringLiteral("remark ") + person.accid + QLatin1Char(' ') + remark);
            // Answers with a different name from the one sent, so a test can tell whether the card
            // shows the stored remark or the typed text.
            co_return QStringLiteral("林工");
        };
        DskTeamBoard teams;
        teams.clearHistory = [this] { calls.append(QStringLiteral("clear")); };
        DskDesktopShell inputs;
        inputs.ports = createDskPortsFor();
        inputs.threads = threads;
        inputs.contacts = contacts;
        inputs.teams = teams;
        view = std::make_unique<DskDesktopShellView>(std::move(inputs));
        view->resize(1024, 620);
        view->show();
        cardsPump();
        return *view;
    }

    template<typename T = QWidget>
    T *find(const QString &key) const
    {
        return view->findChild<T *>(key);
    }

    // Declared before `view` so that it is destroyed after it: the card's chat settings hold a
    // plain pointer to this store.
    std::unique_ptr<ChatAlertStore> alerts = test::memoryAlertStore();
    std::unique_ptr<DskDesktopShellView> view;
    QStringList calls;
};

// The order matters: the card is gone by the time the message callback runs (the recorded 0), and
// the key it returns, "p:" plus "lin", is then the one opened.
TEST_F(CardsPersonTest, SendMessageDismissesTheStageCardThenMessages)
{
    show();
    view->state().cards().presentStagePerson(cardsLin());
    cardsPump();
    ASSERT_TRUE(find(QStringLiteral("dsk-person-card")));
    cardsClick(find(QStringLiteral("dsk-card-message")));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("message, card shown: 0"), QStringLiteral("open p:lin")}));
    EXPECT_FALSE(find(QStringLiteral("dsk-person-card")));
}

// With no conversation selected the card puts up its own question and the board is not called.
// With lin's conversation open, the request goes to the board's clearHistory and the card asks
// nothing.
TEST_F(CardsPersonTest, ClearHistoryActsOnlyForTheOpenConversation)
{
    struct Case
    {
        std::optional<QString> selected;
        QStringList calls;
        bool asks; // the card's own confirmation instead
    };
    const QList<Case> cases = {
        {std::nullopt, {}, true},
        {QStringLiteral("p:lin"), {QStringLiteral("clear")}, false},
    };
    for (const Case &c : cases) {
        calls.clear();
        show(c.selected);
        view->state().cards().presentStagePerson(cardsLin());
        cardsPump();
        cardsClick(find(QStringLiteral("dsk-card-clear")));
        EXPECT_EQ(calls, c.calls) << c.selected.value_or(QStringLiteral("none")).toStdString();
        EXPECT_EQ(find(QStringLiteral("dsk-card-clear-ask")) != nullptr, c.asks);
        // Drops this shell before the next one is built. Plain reassignment would create the new
        // shell first, and two would exist for a moment.
        view.reset();
    }
}

// The typed text has two blanks on each side, and the callback gets it without them. The label
// then takes the callback's answer, 林工, and not the text that was typed.
TEST_F(CardsPersonTest, SavingARemarkSendsItTrimmedAndShowsTheStoredOne)
{
    show();
    view->state().cards().presentStagePerson(cardsLin());
    cardsPump();
    EXPECT_EQ(find<QLabel>(QStringLiteral("dsk-person-remark-value"))->text(), QStringLiteral("未设置"));
    cardsClick(find(QStringLiteral("dsk-card-remark")));
    auto *line = find<QLineEdit>(QStringLiteral("dsk-card-line"));
    ASSERT_TRUE(line);
    line->setText(QStringLiteral("  小林  "));
    cardsClick(find(QStringLiteral("dsk-card-line-ok")));
    EXPECT_EQ(calls, QStringList{QStringLiteral("remark lin 小林")});
    EXPECT_EQ(find<QLabel>(QStringLiteral("dsk-person-remark-value"))->text(), QStringLiteral("林工"));
}

// Both the search and the card could react to Esc. One key press may close just the card: the
// search stays on, with its text and its list of hits.
TEST_F(CardsPersonTest, EscOnAStageCardClosesItAndKeepsTheSearch)
{
    show();
    view->activateWindow();
    // A widget reports focus just while its window is active, so the hasFocus() check further down
    // needs this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->state().search().onFocus(true);
    view->listColumn()->searchBox()->field()->setText(QStringLiteral("林"));
    view->state().cards().presentStagePerson(cardsLin());
    cardsPump();
    QWidget *card = find(QStringLiteral("dsk-person-card"));
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->hasFocus());
    QTest::keyClick(card, Qt::Key_Escape);
    cardsPump();
    EXPECT_FALSE(view->state().cards().stageCardShown());
    EXPECT_TRUE(view->state().search().searching());
    EXPECT_EQ(view->state().search().query(), QStringLiteral("林"));
    EXPECT_TRUE(find(QStringLiteral("dsk-search-list")));
}

// The card is new, and its switches show what was stored for the conversation.
TEST_F(CardsPersonTest, ACardClosedOverTheSearchOpensAfreshAndTakesTheFocusAgain)
{
    // The search is set up first, so that closing the card falls back to the list of hits and the
    // second card has to take the focus from there.
    show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->state().search().onFocus(true);
    view->listColumn()->searchBox()->field()->setText(QStringLiteral("林"));
    view->state().cards().presentStagePerson(cardsLin());
    cardsPump();
    auto *sound = find<DskSwitch>(QStringLiteral("dsk-card-sound"));
    ASSERT_TRUE(sound);
    EXPECT_TRUE(sound->value());
    cardsClick(sound);
    // The switch is looked up again instead of reusing the pointer, so the check reads whatever
    // the card shows after the click.
    EXPECT_FALSE(find<DskSwitch>(QStringLiteral("dsk-card-sound"))->value());
    QTest::keyClick(find(QStringLiteral("dsk-person-card")), Qt::Key_Escape);
    cardsPump();
    ASSERT_TRUE(find(QStringLiteral("dsk-search-list"))); // the stage shows the hits, not the card

    // Presents the same person a second time. The sound switch starts out on, so finding it off on
    // this card means that the change was stored and read back.
    view->state().cards().presentStagePerson(cardsLin());
    cardsPump();
    QWidget *card = find(QStringLiteral("dsk-person-card"));
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->hasFocus());
    EXPECT_FALSE(find<DskSwitch>(QStringLiteral("dsk-card-sound"))->value());
    // The store the message alerts read says so too.
    ConversationSummary lin;
    // Setting the peer's id is enough to form the key. It must match the conversation that
    // cardChatOf() describes, and "ov1" must match the account in its session, or the load would
    // look at another entry.
    lin.peer.accid = QStringLiteral("lin");
    EXPECT_FALSE(test::runTask(alerts->load(QStringLiteral("ov1"), chatClearKeyOf(lin))).sound);
}

// Needs a selected conversation, since the click goes to the head of its thread. This card counts
// as cardOpen(), a state separate from the stageCardShown() of a card on the stage.
TEST_F(CardsPersonTest, TheThreadHeadOpensThePeersCardOverTheWindow)
{
    show(QStringLiteral("p:lin"));
    cardsClick(find(QStringLiteral("dsk-stage-peer")));
    auto *name = find<QLabel>(QStringLiteral("dsk-person-name"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), QStringLiteral("林晓"));
    EXPECT_TRUE(view->state().cards().cardOpen());
    cardsClick(find(QStringLiteral("dsk-card-back")));
    EXPECT_FALSE(view->state().cards().cardOpen());
}

// Holds the dialog's task in its own frame until the dialog closes, then sets the flag. The
// callers drop the returned task; a QCoro coroutine runs on without it. `closed` has to stay alive
// until then, so both tests close the dialog before they end.
QCoro::Task<void> cardsAwaitDialog(QCoro::Task<void> shown, bool *closed)
{
    co_await std::move(shown);
    *closed = true;
}

// A name of blanks counts as no name, so the account id u42 takes its place. The actions are
// empty, which leaves the message button visible but disabled.
TEST(CardsPersonDialog, ChatSenderWithABlankNameShowsTheAccountAndCannotMessage)
{
    QWidget window;
    window.resize(900, 620);
    window.show();
    bool closed = false;
    cardsAwaitDialog(showDskPersonCard(&window, dskChatSenderPerson(QStringLiteral("u42"), QStringLiteral("  "), {}),
                                       DskPersonCardActions{}),
                     &closed);
    cardsPump();
    auto *name = window.findChild<QLabel *>(QStringLiteral("dsk-person-name"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), QStringLiteral("u42"));
    EXPECT_FALSE(window.findChild<QWidget *>(QStringLiteral("dsk-card-message"))->isEnabled());
    // A click on the card's text is the card's; only the veil around it closes the dialog.
    cardsClick(name);
    EXPECT_FALSE(closed);
    cardsClick(window.findChild<QWidget *>(QStringLiteral("dsk-card-back")));
    EXPECT_TRUE(closed);
    // processEvents() called outside a running event loop leaves deferred deletions waiting. They
    // are sent by hand here, or the closed card would still be found.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window.findChild<QWidget *>(QStringLiteral("dsk-person-card")));
}

// The sender becomes known while the card is already open, so the card has to follow the change:
// the personal name gives way to the service's, and the sender's own picture is dropped.
TEST(CardsPersonDialog, AnOfficialSenderShowsAsTheServiceOnceKnown)
{
    OfficialCsIdentity &identity = OfficialCsIdentity::instance();
    // The identity is shared by the whole process. It is emptied here and again near the end, so
    // senders remembered by one test do not reach another.
    identity.replaceSenders({});
    QWidget window;
    window.resize(900, 620);
    window.show();
    bool closed = false;
    cardsAwaitDialog(showDskPersonCard(&window,
                                       dskChatSenderPerson(QStringLiteral("cs9"), QStringLiteral("客服小王"),
                                                           QStringLiteral("https://cdn.example/cs9.png")),
                                       DskPersonCardActions{}),
                     &closed);
    cardsPump();
    // The name and face are looked up at each use, not kept as pointers, so the checks still hold
    // if the card replaces those widgets when the identity changes.
    const auto name = [&window] { return window.findChild<QLabel *>(QStringLiteral("dsk-person-name"))->text(); };
    const auto face = [&window] {
        return dynamic_cast<DskCardFace *>(window.findChild<QWidget *>(QStringLiteral("dsk-person-card-avatar")));
    };
    EXPECT_EQ(name(), QStringLiteral("客服小王"));
    ASSERT_TRUE(face());
    EXPECT_TRUE(face()->pictureUrl().has_value());

    // Remembered as "CS9" while the card was opened for "cs9": the match must ignore case.
    identity.rememberSender(QStringLiteral("CS9"));
    cardsPump();
    EXPECT_EQ(name(), QStringLiteral("官方客服"));
    ASSERT_TRUE(face());
    EXPECT_FALSE(face()->pictureUrl().has_value());
    identity.replaceSenders({});
    cardsClick(window.findChild<QWidget *>(QStringLiteral("dsk-card-back")));
    EXPECT_TRUE(closed);
}

} // namespace
} // namespace orvane
