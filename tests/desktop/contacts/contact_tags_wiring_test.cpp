#include "core/api/io_core_client.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/live/dsk_live_boards.h"
#include "desktop/live/dsk_live_home.h"
#include "desktop/live/dsk_live_people.h"
#include "desktop/live/dsk_live_tags.h"
#include "desktop/panes/cards/dsk_person_card.h"
#include "desktop/panes/contacts/dsk_contact_list.h"
#include "desktop/shell/dsk_framed_page.h"
#include "desktop/shell/dsk_shell_view.h"
#include "fake_server.h"
#include "manual_time.h"
#include "run_task.h"
#include "shot.h"
#include "shot_font.h"
#include "ui/nav/page_stack.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

void tagsWiringPump()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void tagsWiringClick(QWidget *widget)
{
    ASSERT_TRUE(widget);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    tagsWiringPump();
}

// The live home over the loopback server, its boards shown by the desktop shell as the root
// of a window's page stack. The server keeps one friend, 九 (ov9), tagged 同事 (and the
// reserved tag); 家人 is another tag.
class ContactTagsWiringTest : public ::testing::Test
{
protected:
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
        server.on(QStringLiteral("PUT /api/v1/friends/ov9/tags"), [](const RecordedRequest &request) {
            const QHash<int, QString> names = {{1, QStringLiteral("同事")}, {2, QStringLiteral("隐藏会话")},
                                              {3, QStringLiteral("家人")}};
            QJsonArray tags;
            for (const QJsonValue &id : QJsonDocument::fromJson(request.body).object().value("tag_ids").toArray())
                tags.append(QJsonObject{{"id", id.toInt()}, {"name", names.value(id.toInt())}});
            return FakeReply::ok(QJsonDocument(tags).toJson(QJsonDocument::Compact));
        });
        LiveHomeArgs args;
        args.core = core;
        args.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        DskLiveHomeDeps deps;
        deps.timers = &time;
        deps.clock = &time;
        deps.trace = &trace;
        deps.closeChatWindows = []() -> QCoro::Task<void> { co_return; };
        home = std::make_unique<DskLiveHome>(args, deps);
        people = std::make_unique<DskLivePeople>(*home);
        home->start();
        EXPECT_TRUE(spinUntil([this] { return !home->busy() && !home->friends().isEmpty(); }));

        window.resize(1024, 640);
        stack = new PageStack(&window);
        stack->resize(window.size());
        view = new DskDesktopShellView(dskLiveShellInputs({home.get(), people.get()}));
        stack->setRoot(view, {QStringLiteral("home")});
        window.show();
        tagsWiringPump();
    }

    ~ContactTagsWiringTest() override
    {
        server.answerHeld(FakeReply::json(503, "{}"));
        tagsWiringPump();
        delete stack;
        home.reset();
        tagsWiringPump();
    }

    template<typename T = QWidget>
    T *find(const QString &key) const
    {
        return window.findChild<T *>(key);
    }

    QString labelText(const QString &key) const
    {
        const auto *label = find<QLabel>(key);
        return label ? label->text() : QStringLiteral("<none>");
    }

    FakeServer server;
    ManualTime time;
    BootTraceRing trace{[](const QString &) {}, time, time};
    std::shared_ptr<CoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl(), time);
    std::unique_ptr<DskLiveHome> home;
    std::unique_ptr<DskLivePeople> people;
    QWidget window;
    PageStack *stack = nullptr;
    DskDesktopShellView *view = nullptr;
};

TEST_F(ContactTagsWiringTest, TheContactListsTagsRowPushesTheTagsPageAndAMemberOpensOnTheStage)
{
    view->state().list().selectPane(DskPane::contacts);
    tagsWiringPump();
    QWidget *row = find(QStringLiteral("dsk-contact-tags"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isVisible());
    tagsWiringClick(row);
    ASSERT_EQ(stack->depth(), 2);
    auto *host = dynamic_cast<DskFramedPageHost *>(stack->top()->page());
    ASSERT_TRUE(host);
    EXPECT_EQ(host->page()->objectName(), QStringLiteral("contactTagsPage"));
    ASSERT_TRUE(spinUntil([this] { return find(QStringLiteral("contactTag-1")); }));
    EXPECT_FALSE(find(QStringLiteral("contactTag-2")));
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("dsk_contact_tags_page.png")));
    }

    tagsWiringClick(find(QStringLiteral("contactTag-1")));
    ASSERT_TRUE(spinUntil([this] { return find(QStringLiteral("tagMember-ov9")); }));
    EXPECT_EQ(stack->depth(), 3);
    // Esc goes back one page.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : stack->top()->page(), Qt::Key_Escape);
    tagsWiringPump();
    EXPECT_EQ(stack->depth(), 2);
    tagsWiringClick(find(QStringLiteral("contactTag-1")));
    ASSERT_TRUE(spinUntil([this] { return find(QStringLiteral("tagMember-ov9")) && stack->depth() == 3; }));
    tagsWiringClick(find(QStringLiteral("tagMember-ov9")));
    // The pages go, so that the person's card shows on the stage.
    ASSERT_TRUE(spinUntil([this] { return stack->depth() == 1; }));
    ASSERT_TRUE(view->state().cards().stagePerson());
    EXPECT_EQ(view->state().cards().stagePerson()->accid, QStringLiteral("ov9"));
    EXPECT_EQ(view->state().cards().stagePerson()->name, QStringLiteral("九"));
}

TEST_F(ContactTagsWiringTest, ThePersonCardsTagsRowSavesThroughTheServerAndShowsTheNames)
{
    DskPerson nine;
    nine.accid = QStringLiteral("ov9");
    nine.name = QStringLiteral("九");
    view->state().cards().presentStagePerson(nine);
    tagsWiringPump();
    EXPECT_EQ(labelText(QStringLiteral("dsk-person-tags-value")), QStringLiteral("未设置"));
    tagsWiringClick(find(QStringLiteral("dsk-card-tags")));
    ASSERT_TRUE(spinUntil([this] { return find(QStringLiteral("friendTag-3")); }));
    EXPECT_EQ(stack->depth(), 2);
    EXPECT_TRUE(find<QCheckBox>(QStringLiteral("friendTag-1"))->isChecked());
    EXPECT_FALSE(find(QStringLiteral("friendTag-2")));
    tagsWiringClick(find(QStringLiteral("friendTag-3")));
    tagsWiringClick(find(QStringLiteral("friendTags-save")));
    ASSERT_TRUE(spinUntil([this] { return stack->depth() == 1; }));
    EXPECT_EQ(QJsonDocument::fromJson(server.last().body).object().value("tag_ids").toVariant().toList(),
              (QVariantList{1, 3}));
    ASSERT_TRUE(spinUntil([this] { return labelText(QStringLiteral("dsk-person-tags-value")) != QStringLiteral("未设置"); }));
    EXPECT_EQ(labelText(QStringLiteral("dsk-person-tags-value")), QStringLiteral("同事、家人"));

    // Going back without saving still shows what the server holds.
    server.on(QStringLiteral("GET /api/v1/friends/ov9/tags"), FakeReply::ok(R"([{"id":3,"name":"家人"}])"));
    tagsWiringClick(find(QStringLiteral("dsk-card-tags")));
    ASSERT_TRUE(spinUntil([this] { return stack->depth() == 2; }));
    stack->maybePop();
    ASSERT_TRUE(spinUntil([this] { return labelText(QStringLiteral("dsk-person-tags-value")) == QStringLiteral("家人"); }));
}

TEST_F(ContactTagsWiringTest, AFailedReadOfThePersonsTagsOpensNothingAndSaysSo)
{
    server.on(QStringLiteral("GET /api/v1/friends/ov9/tags"), FakeReply::json(500, R"({"code":500,"msg":"服务器开小差了"})"));
    DskPerson nine;
    nine.accid = QStringLiteral("ov9");
    nine.name = QStringLiteral("九");
    view->state().cards().presentStagePerson(nine);
    tagsWiringPump();
    tagsWiringClick(find(QStringLiteral("dsk-card-tags")));
    ASSERT_TRUE(spinUntil([this] { return server.count(QStringLiteral("GET /api/v1/friends/ov9/tags")) == 1; }));
    tagsWiringPump();
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_EQ(labelText(QStringLiteral("dsk-person-tags-value")), QStringLiteral("未设置"));
}

// A card dialog lies over the window beside the page stack: the tag choice opens above it.
TEST_F(ContactTagsWiringTest, TheTagChoiceOfACardDialogOpensAboveTheDialog)
{
    DskPerson nine;
    nine.accid = QStringLiteral("ov9");
    nine.name = QStringLiteral("九");
    DskPersonCardActions actions;
    actions.editTags = [core = core](QWidget *from, DskPerson person) {
        return dskEditPersonTags(from, core, SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")},
                                 std::move(person));
    };
    Started<void> dialog(showDskPersonCard(view, nine, actions));
    tagsWiringPump();
    QWidget *veil = find(QStringLiteral("dsk-person-card-veil"));
    ASSERT_TRUE(veil);
    tagsWiringClick(find(QStringLiteral("dsk-card-tags")));
    ASSERT_TRUE(spinUntil([this] { return find(QStringLiteral("friendTag-3")); }));
    auto *host = dynamic_cast<DskFramedPageHost *>(stack->top()->page());
    ASSERT_TRUE(host);
    const QObjectList order = window.children();
    EXPECT_GT(order.indexOf(host), order.indexOf(veil)) << "the page lies above the dialog";
    tagsWiringClick(find(QStringLiteral("friendTags-save")));
    ASSERT_TRUE(spinUntil([this] { return stack->depth() == 1; }));
    ASSERT_TRUE(spinUntil([this] { return labelText(QStringLiteral("dsk-person-tags-value")) == QStringLiteral("同事"); }));
    tagsWiringClick(find(QStringLiteral("dsk-card-back")));
    EXPECT_TRUE(dialog.waitDone());
}

// The tag pages and the tag choice gone while the server has not answered.
TEST_F(ContactTagsWiringTest, ATagChoiceWhoseCardGoesWhileTheReadRunsOpensNothing)
{
    server.on(QStringLiteral("GET /api/v1/friends/ov9/tags"), FakeReply::never());
    DskPerson nine;
    nine.accid = QStringLiteral("ov9");
    nine.name = QStringLiteral("九");
    view->state().cards().presentStagePerson(nine);
    tagsWiringPump();
    tagsWiringClick(find(QStringLiteral("dsk-card-tags")));
    ASSERT_TRUE(spinUntil([this] { return server.count(QStringLiteral("GET /api/v1/friends/ov9/tags")) == 1; }));
    view->state().cards().clearStageCard();
    tagsWiringPump();
    server.answerHeld(FakeReply::ok(R"([{"id":1,"name":"同事"}])"));
    tagsWiringPump();
    EXPECT_EQ(stack->depth(), 1);
}

} // namespace
} // namespace orvane::test
