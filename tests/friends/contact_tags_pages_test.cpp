/*
 * Exercises the tag list, the tag detail page, the tag choice for one friend and the friend picker
 * over a server that knows three friends and three tags, one of them with a reserved name. A test
 * pushes a page, waits until its state has stopped loading, acts on widgets found by object name,
 * and then checks the screen, the requests sent or the fixture's own tag store. Replies arrive
 * through the event loop, so a check made without such a wait sees the page as it was before the
 * answer. Failure flags and held replies are set before the page or call they are meant for.
 */
#include "friends_fixture.h"

#include "friends/contact_tag_assign_page.h"
#include "friends/contact_tag_detail_page.h"
#include "friends/contact_tag_detail_state.h"
#include "friends/contact_tags_page.h"
#include "friends/contact_tags_state.h"
#include "friends/friend_picker_list.h"
#include "friends/friend_picker_page.h"
#include "shot.h"
#include "ui/kit/ovix_button.h"

#include <QCheckBox>
#include <QListView>
#include <QMenu>

namespace orvane::test {
namespace {

// Gives each test the same friends and tags. The server answers from these lists and a successful
// change alters them, so a test can look here for what really reached the server.
class ContactTagsPagesTest : public FriendsFixture
{
protected:
    ContactTagsPagesTest()
    {
        friends = {{QStringLiteral("ov2"), QStringLiteral("林晓")},
                   {QStringLiteral("ov3"), QStringLiteral("周原")},
                   {QStringLiteral("ov4"), QStringLiteral("Anna")}};
        // Tag 2 carries the reserved name. It is the name that counts and not the id: a later test
        // gets the same name back as tag 12, and that one is kept out as well. Tag 3 has no
        // members, which gives the list an empty tag to show.
        tags = {{1, QStringLiteral("同事"), {QStringLiteral("ov2")}},
                {2, QStringLiteral("隐藏会话"), {QStringLiteral("ov3")}},
                {3, QStringLiteral("家人"), {}}};
    }

    QString labelText(const QString &key) const
    {
        const auto *label = find<QLabel>(key);
        return label ? label->text() : QStringLiteral("<none>");
    }

    // For pages that the code under test opens by itself, to which the test holds no pointer yet.
    bool spinTop(const QString &objectName)
    {
        return spinUntil([&] { return top() && top()->objectName() == objectName; });
    }
};

TEST_F(ContactTagsPagesTest, TheReservedTagShowsOnNoPage)
{
    auto *list = push(new ContactTagsPage(screens()));
    ASSERT_TRUE(spinUntil([&] { return !list->state()->loading(); }));
    EXPECT_TRUE(find(QStringLiteral("contactTag-1")));
    EXPECT_TRUE(find(QStringLiteral("contactTag-3")));
    EXPECT_FALSE(find(QStringLiteral("contactTag-2")));
    EXPECT_EQ(labelText(QStringLiteral("contactTagCount-1")), QStringLiteral("1"));
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("friends_tags_list.png")));
    stack->pop();
    friendsPump();

    // The friend's page opens with a reserved id and one the server no longer lists: neither
    // shows, and saving unchanged still saves, without them.
    QList<QList<qint64>> saved;
    // Each call adds one entry to the outer list, so a second save would show up in the comparison
    // below.
    ContactTagAssignSave save = [&saved](QList<qint64> ids) -> QCoro::Task<void> {
        saved.append(ids);
        co_return;
    };
    auto *assign = push(new ContactTagAssignPage(screens(), {1, 2, 99}, save));
    ASSERT_TRUE(spinUntil([&] { return !assign->state()->loading(); }));
    EXPECT_TRUE(find(QStringLiteral("friendTag-1")));
    EXPECT_TRUE(find(QStringLiteral("friendTag-3")));
    EXPECT_FALSE(find(QStringLiteral("friendTag-2")));
    EXPECT_TRUE(find<QCheckBox>(QStringLiteral("friendTag-1"))->isChecked());
    EXPECT_FALSE(find<QCheckBox>(QStringLiteral("friendTag-3"))->isChecked());
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("friends_tags_assign.png")));
    friendsClick(find(QStringLiteral("friendTags-save")));
    // A successful save closes the page by itself and hands true back to whoever pushed it.
    ASSERT_TRUE(pushed->waitDone());
    EXPECT_EQ(saved, (QList<QList<qint64>>{{1}}));
    EXPECT_EQ(*pushed->value(), QVariant(true));
}

TEST_F(ContactTagsPagesTest, ABlankNameIsRefusedAndATrimmedOneIsSentAndOpened)
{
    auto *list = push(new ContactTagsPage(screens()));
    ASSERT_TRUE(spinUntil([&] { return !list->state()->loading(); }));
    friendsClick(find(QStringLiteral("tags-create")));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("tagName-input")); }));
    // Three blanks leave nothing after trimming. The dialog refuses that by itself, so no POST
    // goes out, and it stays open for the second try below.
    submitName(QStringLiteral("   "));
    EXPECT_EQ(labelText(QStringLiteral("tagName-error")), QStringLiteral("标签名不能为空"));
    EXPECT_EQ(requests(QStringLiteral("POST /api/v1/friends/tags")), 0);
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("friends_tag_name_dialog.png")));

    submitName(QStringLiteral("  球友  "));
    ASSERT_TRUE(spinTop(QStringLiteral("contactTagDetailPage")));
    // Collects every create request instead of looking at the latest one, since the detail page
    // has opened by now and may have sent reads of its own. The list also shows that exactly one
    // name was sent.
    QStringList sent;
    for (const RecordedRequest &request : server.requests())
        if (request.method == "POST" && request.path == QStringLiteral("/api/v1/friends/tags"))
            sent.append(QJsonDocument::fromJson(request.body).object().value("name").toString());
    EXPECT_EQ(sent, QStringList{QStringLiteral("球友")});
    ASSERT_EQ(tags.size(), 4);
    EXPECT_EQ(tags.last().name, QStringLiteral("球友"));
    EXPECT_FALSE(find(QStringLiteral("tagName-input"))) << "the dialog closed";
    EXPECT_EQ(labelText(QStringLiteral("tagDetail-title")), QStringLiteral("球友"));
}

TEST_F(ContactTagsPagesTest, ANewTagsMembersAreAddedThroughThePickerAndTheListShowsTheServersCount)
{
    auto *list = push(new ContactTagsPage(screens()));
    ASSERT_TRUE(spinUntil([&] { return !list->state()->loading(); }));
    friendsClick(find(QStringLiteral("tags-create")));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("tagName-input")); }));
    submitName(QStringLiteral("球友"));
    ASSERT_TRUE(spinTop(QStringLiteral("contactTagDetailPage")));
    // The cast relies on the object name that spinTop has just matched.
    auto *detail = static_cast<ContactTagDetailPage *>(top());
    ASSERT_TRUE(spinUntil([&] { return !detail->state()->loading(); }));
    EXPECT_TRUE(find(QStringLiteral("tagDetail-empty")));

    friendsClick(find(QStringLiteral("tagDetail-add")));
    ASSERT_TRUE(spinTop(QStringLiteral("friendPickerPage")));
    auto *picker = static_cast<FriendPickerPage *>(top());
    ASSERT_TRUE(spinUntil([&] { return !picker->state()->loading(); }));
    EXPECT_EQ(picker->state()->args().title, QStringLiteral("添加成员"));
    // Clicked in the opposite order to the one expected in the request, so the order sent cannot
    // simply be the order of the clicks.
    picker->clickFriend(QStringLiteral("ov3"));
    picker->clickFriend(QStringLiteral("ov2"));
    friendsClick(picker->confirmButton());
    // The count shows that the members arrived, and busy() that the change has ended. Both are
    // needed before the next change is started.
    ASSERT_TRUE(spinUntil([&] { return detail->state()->members().size() == 2 && !detail->state()->busy(); }));
    // As user ids, in the order the picker gives them.
    EXPECT_EQ(QJsonDocument::fromJson(server.last().body).object().value("friend_ids").toVariant().toList(),
              (QVariantList{2, 3}));
    EXPECT_TRUE(find(QStringLiteral("tagMember-ov3")));
    EXPECT_TRUE(find(QStringLiteral("tagMember-remove-ov2")));
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("friends_tag_detail.png")));

    friendsClick(find(QStringLiteral("tagMember-remove-ov3")));
    ASSERT_TRUE(spinUntil([&] { return detail->state()->members().size() == 1 && !detail->state()->busy(); }));
    // Read from the fixture's store, so the removal reached the server and did not only change the
    // screen.
    EXPECT_EQ(tags.last().members, QStringList{QStringLiteral("ov2")});

    // Counted before the pop. The list page has been loaded since the start, so loading() alone
    // could be false before the new read has even begun.
    const int reads = requests(QStringLiteral("GET /api/v1/friends/tags"));
    stack->maybePop();
    ASSERT_TRUE(spinUntil([&] {
        return requests(QStringLiteral("GET /api/v1/friends/tags")) > reads && !list->state()->loading();
    }));
    // The tag created here has id 10. It began empty, then gained two members and lost one, so 1
    // is the server's count after all three steps.
    EXPECT_EQ(labelText(QStringLiteral("contactTagCount-10")), QStringLiteral("1"));
}

TEST_F(ContactTagsPagesTest, AFriendWithoutAnInternalIdStopsTheChangeBeforeAnythingIsSent)
{
    // The page is handed the id, the name and a member count, as the list knows them; the members
    // themselves it has to read.
    auto *detail = push(new ContactTagDetailPage(screens(), ContactTag{1, QStringLiteral("同事"), 1}));
    ASSERT_TRUE(spinUntil([&] { return !detail->state()->loading(); }));
    // No user id can be had from this account, unlike ov2 or ov3. The whole change stops with a
    // toast, and the members on screen stay as they were.
    FriendInfo stranger;
    stranger.accid = QStringLiteral("wx_7");
    runTask(detail->state()->addMembers({stranger}));
    friendsPump();
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("无法识别好友账号")});
    EXPECT_EQ(requests(QStringLiteral("PUT /api/v1/friends/tags/1/members")), 0);
    ASSERT_EQ(detail->state()->members().size(), 1);
    EXPECT_EQ(detail->state()->members().first().accid, QStringLiteral("ov2"));
}

TEST_F(ContactTagsPagesTest, AFailedMemberLoadOffersNeitherAddingNorRemoving)
{
    membersFail = true;
    auto *detail = push(new ContactTagDetailPage(screens(), ContactTag{1, QStringLiteral("同事"), 1}));
    ASSERT_TRUE(spinUntil([&] { return !detail->state()->loading(); }));
    EXPECT_EQ(labelText(QStringLiteral("tagDetail-error")), QStringLiteral("服务器开小差了"));
    EXPECT_FALSE(find(QStringLiteral("tagDetail-add")));
    // The remove buttons end in the member's account id, so they are searched by prefix to catch
    // one for any member.
    EXPECT_TRUE(window.findChildren<QWidget *>(QRegularExpression(QStringLiteral("^tagMember-remove-"))).isEmpty());
    // Not even a change asked for directly: it would replace the tag's real members with none.
    FriendInfo friendly;
    // ov3 is an ordinary friend with a usable id, so the refusal can come only from the failed
    // load.
    friendly.accid = QStringLiteral("ov3");
    runTask(detail->state()->addMembers({friendly}));
    EXPECT_EQ(requests(QStringLiteral("PUT /api/v1/friends/tags/1/members")), 0);
}

TEST_F(ContactTagsPagesTest, AFailedTagLoadKeepsSaveDisabled)
{
    tagsFail = true;
    int saves = 0;
    ContactTagAssignSave save = [&saves](QList<qint64>) -> QCoro::Task<void> {
        ++saves;
        co_return;
    };
    auto *assign = push(new ContactTagAssignPage(screens(), {1}, save));
    // Checked before any wait, while the tags are still being read. Saving at this point could
    // only send an incomplete set.
    EXPECT_FALSE(assign->saveButton()->hasAction()) << "disabled while loading";
    ASSERT_TRUE(spinUntil([&] { return !assign->state()->loading(); }));
    EXPECT_EQ(labelText(QStringLiteral("friendTags-error")), QStringLiteral("服务器开小差了"));
    EXPECT_TRUE(find(QStringLiteral("friendTags-empty")));
    EXPECT_FALSE(assign->saveButton()->hasAction());
    EXPECT_FALSE(assign->saveButton()->isEnabled());
    // Tries both the button and the state behind it. The state answers false and the callback is
    // not reached, so a caller that bypasses the button is refused too.
    friendsClick(assign->saveButton());
    EXPECT_FALSE(runTask(assign->state()->save()));
    EXPECT_EQ(saves, 0);
}

TEST_F(ContactTagsPagesTest, ACreateReplyWithoutARealTagStaysInTheDialogAndOpensNothing)
{
    // Each case gets a fresh list page and dialog; only the server's answer to the create request
    // differs.
    struct Case
    {
        const char *reply;
        FakeReply answer;
    };
    const QList<Case> cases = {
        {"no object", FakeReply::ok("null")},
        {"tag 0", FakeReply::ok(R"({"id":0,"name":"球友","member_count":0})")},
        {"a failure", failure()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        createReply = c.answer;
        auto *list = push(new ContactTagsPage(screens()));
        ASSERT_TRUE(spinUntil([&] { return !list->state()->loading(); }));
        friendsClick(find(QStringLiteral("tags-create")));
        ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("tagName-input")); }));
        submitName(QStringLiteral("球友"));
        ASSERT_TRUE(spinUntil([&] { return !labelText(QStringLiteral("tagName-error")).isEmpty(); }));
        EXPECT_NE(labelText(QStringLiteral("tagName-error")), QStringLiteral("<none>"));
        EXPECT_TRUE(find<QLineEdit>(QStringLiteral("tagName-input"))->isEnabled()) << "no longer busy";
        EXPECT_FALSE(find(QStringLiteral("contactTagDetailPage"))) << "no page opened";
        EXPECT_FALSE(find(QStringLiteral("contactTag-0")));
        // The dialog is still open after a failure, so it is closed before the page beneath it
        // goes. Otherwise the next round could find the old input field.
        TwinShower::popNearest(find(QStringLiteral("tagName-input")), {});
        stack->pop();
        friendsPump();
    }
    // The reserved name comes back: the dialog closes and nothing is added or opened.
    createReply = FakeReply::ok(R"({"id":12,"name":"隐藏会话","member_count":0})");
    auto *list = push(new ContactTagsPage(screens()));
    ASSERT_TRUE(spinUntil([&] { return !list->state()->loading(); }));
    friendsClick(find(QStringLiteral("tags-create")));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("tagName-input")); }));
    submitName(QStringLiteral("隐藏会话"));
    // Here the dialog has to go, the opposite of the cases above: id 12 is a real tag, so there is
    // no error to show, and only its name keeps it off the list.
    ASSERT_TRUE(spinUntil([&] { return !find(QStringLiteral("tagName-input")); }));
    EXPECT_EQ(top(), list) << "no page opened";
    EXPECT_FALSE(find(QStringLiteral("contactTag-12")));
}

TEST_F(ContactTagsPagesTest, RenamingKeepsTheMembersAndDeletingReturnsToAListWithoutTheTag)
{
    auto *list = push(new ContactTagsPage(screens()));
    ASSERT_TRUE(spinUntil([&] { return !list->state()->loading(); }));
    // Enters through the list's row, so the list stays beneath the detail page and can be checked
    // after the delete.
    friendsClick(find(QStringLiteral("contactTag-1")));
    ASSERT_TRUE(spinTop(QStringLiteral("contactTagDetailPage")));
    auto *detail = static_cast<ContactTagDetailPage *>(top());
    ASSERT_TRUE(spinUntil([&] { return !detail->state()->loading(); }));

    friendsClick(find(QStringLiteral("tagDetail-menu")));
    ASSERT_TRUE(detail->menu());
    // Triggers the action directly, which runs its handler without having to hit an entry of the
    // popup with the mouse.
    detail->menu()->findChild<QAction *>(QStringLiteral("tagDetail-rename"))->trigger();
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("tagName-input")); }));
    // The rename dialog opens with the current name filled in, while the create dialog is filled
    // by the test.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("tagName-input"))->text(), QStringLiteral("同事"));
    submitName(QStringLiteral("老同事"));
    ASSERT_TRUE(spinUntil([&] { return labelText(QStringLiteral("tagDetail-title")) == QStringLiteral("老同事"); }));
    EXPECT_TRUE(find(QStringLiteral("tagMember-ov2")));

    friendsClick(find(QStringLiteral("tagDetail-menu")));
    detail->menu()->findChild<QAction *>(QStringLiteral("tagDetail-delete"))->trigger();
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("tagDetail-delete-confirm")); }));
    const int reads = requests(QStringLiteral("GET /api/v1/friends/tags"));
    friendsClick(find(QStringLiteral("tagDetail-delete-confirm")));
    // All three conditions are needed. The list read at the start still holds the deleted tag, and
    // without the request count it could end the wait too early.
    ASSERT_TRUE(spinUntil([&] {
        return top() == list && requests(QStringLiteral("GET /api/v1/friends/tags")) > reads && !list->state()->loading();
    }));
    EXPECT_FALSE(find(QStringLiteral("contactTag-1")));
    EXPECT_TRUE(find(QStringLiteral("contactTag-3")));
}

TEST_F(ContactTagsPagesTest, TheNameStopsAt24Characters)
{
    auto *list = push(new ContactTagsPage(screens()));
    ASSERT_TRUE(spinUntil([&] { return !list->state()->loading(); }));
    friendsClick(find(QStringLiteral("tags-create")));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("tagName-input")); }));
    auto *field = find<QLineEdit>(QStringLiteral("tagName-input"));
    // Characters outside the basic plane count once each.
    friendsType(field, QString(20, QLatin1Char('a')) + QStringLiteral("😀😀😀😀😀😀"));
    friendsPump();
    // 26 characters are typed and the last two refused, leaving 20 letters and 4 emoji. toUcs4
    // counts code points; size() would give 20 + 4 × 2 = 28, since each of these emoji takes two
    // UTF-16 units.
    EXPECT_EQ(field->text().toUcs4().size(), 24);
    EXPECT_EQ(labelText(QStringLiteral("tagName-counter")), QStringLiteral("24/24"));
    TwinShower::popNearest(field, {});
}

// Every page that loads or saves, gone while the server has not answered: the late answer
// touches nothing.
TEST_F(ContactTagsPagesTest, APageGoneWhileItsCallRunsDropsTheAnswer)
{
    // With all three routes held, each page below is popped before its data can arrive.
    server.on(QStringLiteral("GET /api/v1/friends/tags"), FakeReply::never());
    server.on(QStringLiteral("GET /api/v1/friends/tags/1/members"), FakeReply::never());
    server.on(QStringLiteral("GET /api/v1/friends"), FakeReply::never());
    push(new ContactTagsPage(screens()));
    stack->pop();
    push(new ContactTagDetailPage(screens(), ContactTag{1, QStringLiteral("同事"), 1}));
    stack->pop();
    FriendPickerArgs args;
    args.client = client;
    args.title = QStringLiteral("添加成员");
    push(new FriendPickerPage(args));
    stack->pop();
    friendsPump();
    // The picker is the last page pushed. Answering before its request has arrived would leave
    // that request waiting instead of giving it a late answer.
    EXPECT_TRUE(spinUntil([&] { return requests(QStringLiteral("GET /api/v1/friends")) == 1; }));
    server.answerHeld(FakeReply::ok("[]"));
    friendsPump();

    // A save whose page goes first.
    server.on(QStringLiteral("GET /api/v1/friends/tags"), FakeReply::ok(tagsJson()));
    server.on(QStringLiteral("PUT /api/v1/friends/ov2/tags"), FakeReply::never());
    // The lambda keeps its own reference to the client. It makes a real request, so that the save
    // can be caught between sending and answer.
    std::shared_ptr<CoreClient> core = client;
    ContactTagAssignSave save = [core](QList<qint64> ids) -> QCoro::Task<void> {
        co_await core->friendReplaceContactTags(QStringLiteral("ov2"), QStringLiteral("tok"), ids);
    };
    auto *assign = push(new ContactTagAssignPage(screens(), {1}, save));
    ASSERT_TRUE(spinUntil([&] { return !assign->state()->loading(); }));
    friendsClick(assign->saveButton());
    // The request must be out before the pop, so that the page goes in the middle of its save.
    ASSERT_TRUE(spinUntil([&] { return requests(QStringLiteral("PUT /api/v1/friends/ov2/tags")) == 1; }));
    stack->pop();
    friendsPump();
    server.answerHeld(FakeReply::ok("[]"));
    friendsPump();
    // A save that succeeds closes its page. This page has gone already, so the late success must
    // not pop the one that is left.
    EXPECT_EQ(stack->depth(), 1);
}

} // namespace
} // namespace orvane::test
