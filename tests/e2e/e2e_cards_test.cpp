// A card's chat settings as a user changes them in the running program, on the development
// server, and what is left of them after the program starts again.
#include "e2e_two_users_fixture.h"

#include "app/root/ovix_app.h"
#include "desktop/live/dsk_conversation_model.h"
#include "desktop/live/dsk_live_home_page.h"
#include "desktop/panes/cards/dsk_person_card_state.h"
#include "desktop/shell/dsk_shell_view.h"
#include "ui/kit/dsk_switch.h"

#include <QListView>
#include <QTest>

namespace orvane::test {
namespace {

using CardsEndToEnd = TwoUsersEndToEndTest;

// Whether the list shows the row of this title pinned.
bool rowPinned(const TwoUsersEngine &engine, const QString &title)
{
    auto *view = engine.root->findChild<QListView *>(QStringLiteral("dsk-rows"));
    if (!view)
        return false;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const QModelIndex index = view->model()->index(row, 0);
        if (index.data(DskConversationModel::TitleRole).toString() == title)
            return index.data(DskConversationModel::PinnedRole).toBool();
    }
    return false;
}

TEST_F(CardsEndToEnd, APinMadeOnAPersonCardHoldsAfterTheProgramStartsAgain)
{
    const Pair pair = registerAliceAndBob(QStringLiteral("在吗"));
    alice = startMainWindow(QStringLiteral("alice"));
    ASSERT_NO_FATAL_FAILURE(
        signInThroughWindow(*alice, QStringLiteral("alice@example.test"), QStringLiteral("Passw0rd!")));
    ASSERT_TRUE(waitFor([&] { return listRowOf(*alice, bobName) >= 0; }));
    EXPECT_FALSE(rowPinned(*alice, bobName));

    // Bob's card on the stage, as the contact list opens it.
    const auto openCard = [&] {
        // The page has no meta-object of its own: found by its key and its type.
        DskDesktopShellView *shell = nullptr;
        for (QWidget *widget : alice->root->findChildren<QWidget *>(QStringLiteral("dsk-live-home")))
            if (auto *page = dynamic_cast<DskLiveHomePage *>(widget); page && page->isVisible())
                shell = &page->shell();
        ASSERT_TRUE(shell);
        DskPerson bob;
        bob.accid = pair.bob.accid;
        bob.name = bobName;
        shell->state().cards().presentStagePerson(bob);
        ASSERT_TRUE(waitFor([&] {
            const auto card = shell->state().cards().stagePersonCard();
            return card.state && card.state->chat().shown() && card.state->chat().settings()->loaded() &&
                   alice->root->findChild<DskSwitch *>(QStringLiteral("dsk-card-pin"));
        }));
    };
    ASSERT_NO_FATAL_FAILURE(openCard());
    auto *pin = alice->root->findChild<DskSwitch *>(QStringLiteral("dsk-card-pin"));
    EXPECT_FALSE(pin->value());
    QTest::mouseClick(pin, Qt::LeftButton, {}, pin->rect().center());
    ASSERT_TRUE(waitFor([&] { return rowPinned(*alice, bobName); }));
    shoot(*alice, QStringLiteral("10-card-pinned"));

    // Quit and start again on the same computer: the saved session comes back with the pin.
    std::shared_ptr<MemorySecureStorage> storage = quitMainWindow(std::move(alice));
    alice = startMainWindow(QStringLiteral("alice"), storage);
    ASSERT_TRUE(waitFor([&] { return listRowOf(*alice, bobName) >= 0; })) << "the saved session is restored";
    EXPECT_TRUE(waitFor([&] { return rowPinned(*alice, bobName); }));
    ASSERT_NO_FATAL_FAILURE(openCard());
    EXPECT_TRUE(alice->root->findChild<DskSwitch *>(QStringLiteral("dsk-card-pin"))->value());
    shoot(*alice, QStringLiteral("11-card-after-restart"));
}

} // namespace
} // namespace orvane::test
