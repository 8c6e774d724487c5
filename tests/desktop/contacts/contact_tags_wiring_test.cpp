/*
 * Runs contact tags end to end: a live shell talks to a fake server while the tests click through
 * the tags page, the person card and the tag choice. The constructor sets up the replies and
 * starts the session, and single tests then replace a reply to fail, hang or differ. Progress is
 * read from the depth of the page stack, from label texts and from the requests the server
 * recorded. Replies arrive asynchronously, so most steps wait with spinUntil before the next
 * click.
 */
#include "desktop/live/dsk_live_tags.h"
#include "desktop/panes/cards/dsk_person_card.h"
#include "desktop/panes/contacts/dsk_contact_list.h"
#include "desktop/shell/dsk_framed_page.h"
#include "live_shell_fixture.h"
#include "people/friend_profile_page.h"
#include "shot.h"
#include "shot_font.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// The live desktop shell whose server keeps one friend, 九 (ov9), tagged 同事 (and the
// reserved tag); 家人 is another tag.
class ContactTagsWiringTest : public LiveShellFixture
{
protected:
    // The replies are registered before start(), so requests made while the shell comes up already
    // find their answers.
    ContactTagsWiringTest()
    {
        server.on(QStringLiteral("GET /api/v1/conversations"), FakeReply::ok(R"({"items":[]})"));
        server.on(QStringLiteral("GET /api/v1/friends"),
                  FakeReply::ok(R"({"items":[{"accid":"ov9","nickname":"九"}],"has_more":false})"));
        server.on(QStringLiteral("GET /api/v1/friends/tags"),
                  FakeReply::ok(R"([{"id":1,"name":"同事","member_count":1},{"id":2,"name":"隐藏会话","member_count":1},)"
                                R"({"id":3,"name":"家人","member_count":0}])"));
        server.on(QStringLiteral("GET /api/v1/friends/tags/1/members"),
                  FakeReply::ok(R"([{"accid":"ov9","nickname":"九"}])"));
        server.on(QStringLiteral("GET /api/v1/friends/ov9/tags"),
                  FakeReply::ok(R"([{"id":1,"name":"同事"},{"id":2,"name":"隐藏会话"}])"));
        // Answers with the names of the ids it was sent but stores nothing. The GET reply for the
        // same path stays as it was until a test replaces it.
        server.on(QStringLiteral("PUT /api/v1/friends/ov9/tags"), [](const RecordedRequest &request) {
            const QHash<int, QString> names = {{1, QStringLiteral("同事")}, {2, QStringLiteral("隐藏会话")},
                                              {3, QStringLiteral("家人")}};
            QJsonArray tags;
            for (const QJsonValue &id : QJsonDocument::fromJson(request.body).object().value("tag_ids").toArray())
                tags.append(QJsonObject{{"id", id.toInt()}, {"name", names.value(id.toInt())}});
            return FakeReply::ok(QJsonDocument(tags).toJson(QJsonDocument::Compact));
        });
        start(SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")});
    }

    static DskPerson nine()
    {
        DskPerson person;
        person.accid = QStringLiteral("ov9");
        person.name = QStringLiteral("九");
        return person;
    }

    // Shows 九's card on the stage.
    void presentNine()
    {
        view->state().cards().presentStagePerson(nine());
        pump();
    }

    // A missing label gives a marker text instead of a null access, so a spinUntil on it keeps
    // waiting and a comparison fails with a readable value.
    QString labelText(const QString &key) const
    {
        const auto *label = find<QLabel>(key);
        return label ? label->text() : QStringLiteral("<none>");
    }

};

TEST_F(ContactTagsWiringTest, TheContactListsTagsRowPushesTheTagsPageAndAMemberOpensOnTheStage)
{
    view->state().list().selectPane(DskPane::contacts);
    pump();
    QWidget *row = find(QStringLiteral("dsk-contact-tags"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isVisible());
    click(row);
    ASSERT_EQ(stack->depth(), 2);
    // The stack holds a host that frames the real page, so the host has to be unwrapped before the
    // page's name can be checked.
    auto *host = dynamic_cast<DskFramedPageHost *>(stack->top()->page());
    ASSERT_TRUE(host);
    EXPECT_EQ(host->page()->objectName(), QStringLiteral("contactTagsPage"));
    ASSERT_TRUE(spinUntil([this] { return find(QStringLiteral("contactTag-1")); }));
    // Tag 2 is the reserved one. Its absence counts only because tag 1 has already arrived from
    // the same reply.
    EXPECT_FALSE(find(QStringLiteral("contactTag-2")));
    {
        // The block ends the life of the ShotFont before the clicks go on.
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("dsk_contact_tags_page.png")));
    }

    click(find(QStringLiteral("contactTag-1")));
    ASSERT_TRUE(spinUntil([this] { return find(QStringLiteral("tagMember-ov9")); }));
    // The depth counts the shell's base page, so the tags page is 2, the tag's members 3 and the
    // profile 4.
    EXPECT_EQ(stack->depth(), 3);
    // Esc goes back one page.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : stack->top()->page(), Qt::Key_Escape);
    pump();
    EXPECT_EQ(stack->depth(), 2);
    click(find(QStringLiteral("contactTag-1")));
    // Waits for the member and the depth together, so the click below is made with the members
    // page on top.
    ASSERT_TRUE(spinUntil([this] { return find(QStringLiteral("tagMember-ov9")) && stack->depth() == 3; }));
    click(find(QStringLiteral("tagMember-ov9")));
    // A member is a friend: the profile opens over the tag's page with the relation at once.
    ASSERT_TRUE(spinUntil([this] { return stack->depth() == 4; }));
    auto *profileHost = dynamic_cast<DskFramedPageHost *>(stack->top()->page());
    ASSERT_TRUE(profileHost);
    ASSERT_TRUE(dynamic_cast<FriendProfilePage *>(profileHost->page()));
    EXPECT_EQ(find<QLabel>(QStringLiteral("friendProfile-title"))->text().toStdString(), "朋友信息");
    EXPECT_TRUE(find(QStringLiteral("friendProfile-block-relation"))->isVisible());
    EXPECT_EQ(find<QLabel>(QStringLiteral("friendProfile-name"))->text().toStdString(), "九");
}

TEST_F(ContactTagsWiringTest, ThePersonCardsTagsRowSavesThroughTheServerAndShowsTheNames)
{
    // Follows one change from the card to the server and back: wait for the current tags, open the
    // choice, tick 家人, save, and read both the request and the card's label.
    presentNine();
    // The card shows the friend's tags on the server from the start.
    ASSERT_TRUE(spinUntil([this] { return labelText(QStringLiteral("dsk-person-tags-value")) == QStringLiteral("同事"); }));
    click(find(QStringLiteral("dsk-card-tags")));
    ASSERT_TRUE(spinUntil([this] { return find(QStringLiteral("friendTag-3")); }));
    EXPECT_EQ(stack->depth(), 2);
    // The choice opens with the friend's present tag ticked, so clicking 家人 adds to it. The
    // reserved tag is not offered.
    EXPECT_TRUE(find<QCheckBox>(QStringLiteral("friendTag-1"))->isChecked());
    EXPECT_FALSE(find(QStringLiteral("friendTag-2")));
    click(find(QStringLiteral("friendTag-3")));
    click(find(QStringLiteral("friendTags-save")));
    ASSERT_TRUE(spinUntil([this] { return stack->depth() == 1; }));
    // This looks at the latest request, so it holds only while nothing is requested after the
    // save. The JSON numbers become variants that compare by value with the integers 1 and 3.
    EXPECT_EQ(QJsonDocument::fromJson(server.last().body).object().value("tag_ids").toVariant().toList(),
              (QVariantList{1, 3}));
    // The GET reply still names only 同事 and the reserved tag, so this text cannot come from
    // reading the tags again.
    ASSERT_TRUE(spinUntil([this] { return labelText(QStringLiteral("dsk-person-tags-value")) == QStringLiteral("同事、家人"); }));

    // Going back without saving still shows what the server holds.
    server.on(QStringLiteral("GET /api/v1/friends/ov9/tags"), FakeReply::ok(R"([{"id":3,"name":"家人"}])"));
    click(find(QStringLiteral("dsk-card-tags")));
    ASSERT_TRUE(spinUntil([this] { return stack->depth() == 2; }));
    // Leaves the page without a save. 家人 alone was never chosen here, so the label can only have
    // it from the replaced reply.
    stack->maybePop();
    ASSERT_TRUE(spinUntil([this] { return labelText(QStringLiteral("dsk-person-tags-value")) == QStringLiteral("家人"); }));
}

TEST_F(ContactTagsWiringTest, AFailedReadOfThePersonsTagsOpensNothingAndSaysSo)
{
    server.on(QStringLiteral("GET /api/v1/friends/ov9/tags"), FakeReply::json(500, R"({"code":500,"msg":"服务器开小差了"})"));
    presentNine();
    // Waits for the card's own read first, so that the second request can be put down to the
    // click.
    ASSERT_TRUE(spinUntil([this] { return server.count(QStringLiteral("GET /api/v1/friends/ov9/tags")) == 1; }));
    click(find(QStringLiteral("dsk-card-tags")));
    ASSERT_TRUE(spinUntil([this] { return server.count(QStringLiteral("GET /api/v1/friends/ov9/tags")) == 2; }));
    // The count shows only that the request arrived. The pump lets the failed reply be handled
    // before the depth is checked.
    pump();
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_EQ(labelText(QStringLiteral("dsk-person-tags-value")), QStringLiteral("未设置"));
}

// A card dialog lies over the window beside the page stack: the tag choice opens above it.
TEST_F(ContactTagsWiringTest, TheTagChoiceOfACardDialogOpensAboveTheDialog)
{
    // Shows the card as a dialog outside the stage, so the tag action has to be supplied by hand.
    DskPersonCardActions actions;
    // Copies the fixture's core into the closure, so the action does not reach back through the
    // fixture.
    actions.editTags = [core = core](QWidget *from, DskPerson person) {
        return dskEditPersonTags(from, core, SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")},
                                 std::move(person));
    };
    // Keeps the running dialog task, so the test can go on clicking and check at the end that it
    // finished.
    Started<void> dialog(showDskPersonCard(view, nine(), actions));
    pump();
    QWidget *veil = find(QStringLiteral("dsk-person-card-veil"));
    ASSERT_TRUE(veil);
    click(find(QStringLiteral("dsk-card-tags")));
    ASSERT_TRUE(spinUntil([this] { return find(QStringLiteral("friendTag-3")); }));
    auto *host = dynamic_cast<DskFramedPageHost *>(stack->top()->page());
    ASSERT_TRUE(host);
    // Qt stacks sibling widgets in the order of their parent's child list, later ones on top, so a
    // higher index means lying above.
    const QObjectList order = window.children();
    EXPECT_GT(order.indexOf(host), order.indexOf(veil)) << "the page lies above the dialog";
    // Saves without changing a tick, which pops the page and leaves 同事 on the card.
    click(find(QStringLiteral("friendTags-save")));
    ASSERT_TRUE(spinUntil([this] { return stack->depth() == 1; }));
    ASSERT_TRUE(spinUntil([this] { return labelText(QStringLiteral("dsk-person-tags-value")) == QStringLiteral("同事"); }));
    click(find(QStringLiteral("dsk-card-back")));
    // The back button has to end the dialog's task as well as its display.
    EXPECT_TRUE(dialog.waitDone());
}

// The tag pages and the tag choice gone while the server has not answered.
TEST_F(ContactTagsWiringTest, ATagChoiceWhoseCardGoesWhileTheReadRunsOpensNothing)
{
    // The server holds these requests open until answerHeld, which lets the card disappear in
    // between.
    server.on(QStringLiteral("GET /api/v1/friends/ov9/tags"), FakeReply::never());
    presentNine();
    click(find(QStringLiteral("dsk-card-tags")));
    // The card's own read at the start and the choice's read both wait.
    ASSERT_TRUE(spinUntil([this] { return server.count(QStringLiteral("GET /api/v1/friends/ov9/tags")) == 2; }));
    // Removes the card while both reads wait. The replies that follow then have no card to return
    // to, and the depth must stay at 1.
    view->state().cards().clearStageCard();
    pump();
    server.answerHeld(FakeReply::ok(R"([{"id":1,"name":"同事"}])"));
    pump();
    EXPECT_EQ(stack->depth(), 1);
}

} // namespace
} // namespace orvane::test
