/*
 * Tests one child chat window at a time: its title, transcript, composer, error label, pin and
 * bubbles. Most cases go through ChildWindowTest, whose make() builds a window over a
 * FakeChildLink and runs the controller's start() to its end. A test then types into the input,
 * runs the controller's send() and reads the widgets by object name. The link is shared between
 * the fixture and the controller, so a test can change its answers after the window exists. The
 * unlinked window, the pin and the bubble are built without the fixture.
 */
#include "desktop/child/dsk_child_bubble.h"
#include "desktop/child/dsk_child_controller.h"
#include "desktop/child/dsk_child_link.h"
#include "desktop/child/dsk_child_run.h"
#include "desktop/child/dsk_child_window.h"
#include "desktop/controls/dsk_elided_label.h"
#include "run_task.h"
#include "scoped_env.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// Answers from fields read at the time of the call, so a test sets them before the send they
// should affect.
class FakeChildLink final : public DskChildLink
{
public:
    QList<DskChildLine> lines;
    std::optional<QString> sendFailure;
    std::function<void()> whileSending; // the user at work while the send is out

    QCoro::Task<QList<DskChildLine>> snapshot() override { co_return lines; }
    QCoro::Task<DskChildLine> send(QString text) override
    {
        // Runs ahead of both outcomes, so the input has already changed by the time the controller
        // learns of success or failure.
        if (whileSending)
            whileSending();
        if (sendFailure)
            throw DskChildFailure(*sendFailure);
        // The id is fixed, so a second successful send returns another line named s1.
        co_return DskChildLine{QStringLiteral("s1"), text.trimmed(), true};
    }
};

// A child window over a fake link to the main window.
class ChildWindowTest : public ::testing::Test
{
protected:
    // Can be called again within a test: the new window replaces the old one, while both use the
    // same link object.
    void make(const QString &title, QList<DskChildLine> lines = {})
    {
        link->lines = std::move(lines);
        DskChildController::Deps deps;
        deps.launch.windowId = QStringLiteral("chat:p:bob");
        deps.launch.title = title;
        deps.link = link;
        window = std::make_unique<DskChildWindow>(new DskChildController(std::move(deps)));
        test::runTask(window->controller().start());
    }
    template<typename T = QWidget>
    T *find(const QString &key) const
    {
        return window->findChild<T *>(key);
    }
    QLabel *visibleError() const
    {
        // Judged relative to the window, because most tests never show it: isVisible() would be
        // false for all its labels, while isVisibleTo() tells whether a label would appear once
        // the window does.
        for (QLabel *label : window->findChildren<QLabel *>(QStringLiteral("dsk-child-error"))) {
            if (label->isVisibleTo(window.get()))
                return label;
        }
        return nullptr;
    }
    void type(const QString &text)
    {
        // QLineEdit emits textEdited for the user's edits and not for setText(), so the signal is
        // sent by hand to stand for typing.
        find<QLineEdit>(QStringLiteral("dsk-child-input"))->setText(text);
        Q_EMIT find<QLineEdit>(QStringLiteral("dsk-child-input"))->textEdited(text);
    }

    std::shared_ptr<FakeChildLink> link = std::make_shared<FakeChildLink>();
    std::unique_ptr<DskChildWindow> window;
};

TEST_F(ChildWindowTest, ABlankTitleShowsNewChat)
{
    // A title of spaces counts as blank, and the surrounding spaces of a real one are cut: " Bob "
    // is shown as "Bob".
    for (const QString &title : {QString(), QStringLiteral("   ")}) {
        make(title);
        EXPECT_EQ(find<QLabel>(QStringLiteral("dsk-child-title"))->text(), QStringLiteral("新聊天"));
    }
    make(QStringLiteral(" Bob "));
    EXPECT_EQ(find<QLabel>(QStringLiteral("dsk-child-title"))->text(), QStringLiteral("Bob"));
}

TEST_F(ChildWindowTest, ALongTitleEndsInAnEllipsis)
{
    // Twelve characters repeated ten times give 120, too many for the title's room in the window.
    const QString longTitle = QStringLiteral("一个名字非常非常长的好友").repeated(10);
    make(longTitle);
    window->show();
    auto *title = dynamic_cast<DskElidedLabel *>(find<QLabel>(QStringLiteral("dsk-child-title")));
    ASSERT_NE(title, nullptr);
    // The text can be shortened only against a real width, which the label gets from the layout
    // after show().
    ASSERT_TRUE(test::spinUntil([&] { return title->width() > 0; }));
    // text() keeps the full title; the cut form with the ellipsis is found in shownText() alone.
    EXPECT_EQ(title->text(), longTitle);
    EXPECT_TRUE(title->shownText().endsWith(QChar(0x2026))) << title->shownText().toStdString();
}

TEST_F(ChildWindowTest, AFailedSendKeepsTheInputAndTheLines)
{
    make(QStringLiteral("Bob"), {{QStringLiteral("c1"), QStringLiteral("hi"), false}});
    link->sendFailure = QStringLiteral("主窗里没有这个会话");
    type(QStringLiteral("hello"));
    ASSERT_TRUE(find(QStringLiteral("dsk-child-send"))->isEnabled());
    test::runTask(window->controller().send());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("dsk-child-input"))->text(), QStringLiteral("hello"));
    ASSERT_NE(visibleError(), nullptr);
    EXPECT_EQ(visibleError()->text(), QStringLiteral("主窗里没有这个会话"));
    EXPECT_NE(find(QStringLiteral("dsk-child-line-c1")), nullptr);

    // The retry types nothing: it sends the "hello" that the failed attempt left in the input.
    // Success then clears both the input and the error, and adds the sent line as the user's own.
    link->sendFailure.reset();
    test::runTask(window->controller().send());
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("dsk-child-input"))->text().isEmpty());
    EXPECT_EQ(visibleError(), nullptr);
    auto *sent = find<DskChildBubble>(QStringLiteral("dsk-child-line-s1"));
    ASSERT_NE(sent, nullptr);
    EXPECT_TRUE(sent->mine());
}

TEST_F(ChildWindowTest, TextTypedWhileASendRunsStays)
{
    make(QStringLiteral("Bob"));
    type(QStringLiteral("hello"));
    // "hello" goes out and the input grows to "hello again" meanwhile. Success removes just the
    // sent part from the front, which leaves " again" with its leading space.
    link->whileSending = [this] { type(QStringLiteral("hello again")); };
    test::runTask(window->controller().send());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("dsk-child-input"))->text(), QStringLiteral(" again"));
    ASSERT_NE(find(QStringLiteral("dsk-child-line-s1")), nullptr);

    // An input rewritten meanwhile is not the sent text with more after it: it stays whole.
    link->whileSending = [this] { type(QStringLiteral("other")); };
    // This send takes the " again" left over from the first one. "other" does not begin with that
    // text, so nothing may be cut from it.
    test::runTask(window->controller().send());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("dsk-child-input"))->text(), QStringLiteral("other"));
}

TEST_F(ChildWindowTest, TranscriptStates)
{
    make(QStringLiteral("Bob"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("dsk-child-empty"))->text(), QStringLiteral("这个会话还没有消息"));
    EXPECT_FALSE(find(QStringLiteral("dsk-child-send"))->isEnabled()); // nothing typed
}

TEST(ChildWindowUnlinked, SaysSoAndDisablesTheComposer)
{
    test::ScopedEnv desktopHost{"ORVANE_TEST_HARNESS", std::nullopt};
    DskChildLaunch launch;
    launch.windowId = QStringLiteral("chat:p:bob");
    // A null channel gives a window with no way to reach the main one. QPointer does not own the
    // window, hence the delete at the end of the test.
    QPointer<QWidget> window = runDskChildWindow(launch, nullptr);
    ASSERT_FALSE(window.isNull());
    QStringList errors;
    for (QLabel *label : window->findChildren<QLabel *>(QStringLiteral("dsk-child-error"))) {
        if (label->isVisibleTo(window))
            errors.append(label->text());
    }
    EXPECT_EQ(errors, QStringList{QStringLiteral("这一窗联系不上主窗")});
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("dsk-child-gap"))->text(),
              QStringLiteral("消息仍在主窗。这一窗不连接云信，避免再登录一次。"));
    auto *input = window->findChild<QLineEdit *>(QStringLiteral("dsk-child-input"));
    // A disabled line edit still accepts setText(). Text is put in and reported so that the
    // disabled send button cannot be explained by an empty input.
    input->setText(QStringLiteral("hello"));
    Q_EMIT input->textEdited(input->text());
    EXPECT_FALSE(input->isEnabled());
    EXPECT_FALSE(window->findChild<QWidget *>(QStringLiteral("dsk-child-send"))->isEnabled());
    delete window.data();
}

TEST(ChildWindowPin, FlipsBackOnlyWhenStayingOnTopFailed)
{
    // The action returns whether the platform applied the change. From unpinned, a toggle ends
    // pinned when it returns true and falls back to unpinned when it returns false.
    for (const bool applies : {true, false}) {
        DskChildController::Deps deps;
        deps.actions.stayOnTop = [applies](bool) { return applies; };
        DskChildController controller(std::move(deps));
        controller.togglePin();
        EXPECT_EQ(controller.state().pinned, applies);
    }
}

TEST(ChildBubble, ABareBubbleHasNoPadding)
{
    // The fourth argument makes the bubble bare; the second bubble leaves it at its default and
    // gets the padding.
    DskChildBubble bare(new QLabel(QStringLiteral("x")), false, 480, true);
    DskChildBubble dressed(new QLabel(QStringLiteral("x")), true, 480);
    EXPECT_EQ(bare.layout()->contentsMargins(), QMargins());
    EXPECT_EQ(dressed.layout()->contentsMargins(), DskChildBubble::kPadding);
    EXPECT_NE(dressed.background(), bare.background());
}

} // namespace
} // namespace orvane
