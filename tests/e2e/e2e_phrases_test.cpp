// A common phrase chosen in the desktop composer reaches the peer: Alice keeps a text phrase,
// picks it from her composer's "常用话术" tool, and Bob's open chat shows it.
#include "app/root/ovix_app.h"
#include "e2e_two_users_fixture.h"

#include "chat/screens/chat_page.h"
#include "phrases/common_phrase_book.h"
#include "phrases/common_phrase_picker.h"
#include "phrases/common_phrase_store.h"
#include "run_task.h"
#include "ui/kit/twin_shower.h"

#include <QListView>
#include <QTest>

namespace orvane::test {
namespace {

using TwoUsersPhrases = TwoUsersEndToEndTest;

TEST_F(TwoUsersPhrases, ATextPhraseChosenInTheComposerReachesThePeer)
{
    const QString greeting = QStringLiteral("有常用话术吗");
    const Pair pair = registerAliceAndBob(greeting);
    // The time in milliseconds sets this run's phrase apart, so a match in a chat can't come from
    // an earlier message.
    const QString phrase = QStringLiteral("您好，这是一条常用话术 ") + QString::number(QDateTime::currentMSecsSinceEpoch());
    CommonPhraseBook book(defaultCommonPhraseStore(), pair.alice.accid);
    // Saved under Alice's accid before her window starts, so the picker has it to list.
    runTask(book.addText(phrase));

    ASSERT_NO_FATAL_FAILURE(startAliceAndBob());
    ASSERT_NO_FATAL_FAILURE(openEachOther(greeting));

    ChatPage *alicesChat = openChat(*alice);
    auto *tool = alicesChat->findChild<QWidget *>(QStringLiteral("dskComposerPhrases"));
    ASSERT_TRUE(tool && tool->isVisible()) << "the composer offers common phrases";
    QTest::mouseClick(tool, Qt::LeftButton);
    QListView *list = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (auto *found : alice->root->findChildren<QListView *>(QStringLiteral("commonPhrasePickerList"))) {
            // Hidden lists of the same name are passed over; list stays null, and the wait goes
            // on, until one is visible.
            if (found->isVisible())
                list = found;
        }
        return list != nullptr;
    })) << "the picker opens over Alice's window";
    shoot(*alice, QStringLiteral("31-alice-phrase-picker"));
    // A single row means that index (0, 0) below is the phrase saved above.
    ASSERT_EQ(list->model()->rowCount(), 1);
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());

    // No send button is pressed: choosing the row is enough to send the phrase.
    EXPECT_TRUE(waitFor([&] { return chatBodies(*bob).contains(phrase); })) << "Bob's chat shows the phrase";
    EXPECT_TRUE(waitFor([&] { return chatBodies(*alice).contains(phrase); })) << "Alice's chat shows it sent";
    shoot(*bob, QStringLiteral("32-bob-sees-phrase"));
}

} // namespace
} // namespace orvane::test
