#include "ui/kit/ovix_button.h"
#include "ui/nav/page_stack.h"
#include "core/base/brand.h"
#include "lumet/lumet_update_badge.h"
#include "update/hosts/about_marks.h"
#include "update/hosts/about_page.h"
#include "update/hosts/about_page_model.h"
#include "update/hosts/ovix_lumet_style.h"
#include "update/hosts/update_scope.h"
#include "update/update_links.h"
#include "update_host_fixture.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::UpdateHostTest;

// The page on a window's stack, inside the update scope (or outside any).
class AboutPageTest : public UpdateHostTest
{
protected:
    // A test scripts the server and any known update around this call. With scoped false no
    // controller is attached, and the page has nothing to check with.
    void place(bool scoped = true)
    {
        window = std::make_unique<QWidget>();
        stack = new PageStack(window.get());
        if (scoped)
            UpdateScope::attach(window.get(), controller.get());
        // A plain page underneath gives the about page something to go back to; the tests for the
        // back button and maybePop() depend on it.
        stack->setRoot(new QWidget);
        page = new AboutPage;
        page->setUrlOpener(opener);
        stack->open(page, {QStringLiteral("about")});
        // No layout joins the two, so the stack is given the window's size by hand.
        window->resize(480, 800);
        stack->resize(480, 800);
        window->show();
    }
    QString title() const
    {
        // The top bar's title is read from its accessible name. The bar must exist, since the
        // result of the search isn't checked.
        const QString name = page->findChild<QWidget *>(QStringLiteral("page-top-bar"))->accessibleName();
        return name;
    }
    bool hasBack() const
    {
        auto *back = page->findChild<QWidget *>(QStringLiteral("aboutBack"));
        // isVisibleTo(page) asks whether the control would show if the page does, so the answer
        // doesn't depend on the window being on screen.
        return back && back->isVisibleTo(page);
    }
    // The control with the key that is on screen (a key may name a hidden twin elsewhere).
    QWidget *shown(const char *key) const
    {
        for (QWidget *widget : page->findChildren<QWidget *>(QString::fromLatin1(key))) {
            if (widget->isVisibleTo(page))
                return widget;
        }
        return nullptr;
    }
    bool showsText(const QString &text) const
    {
        // Compares the whole text of a label, so a sentence split over two labels is not found.
        for (QLabel *label : page->findChildren<QLabel *>()) {
            if (label->text() == text && label->isVisibleTo(page))
                return true;
        }
        return false;
    }
    void press(const char *key)
    {
        auto *button = qobject_cast<QAbstractButton *>(shown(key));
        // Also fails when the control is hidden, as shown() then gives null. An ASSERT in a helper
        // leaves only the helper, so the test itself runs on.
        ASSERT_TRUE(button) << key;
        button->click();
    }
    void settle()
    {
        // Waits for the model first, then gives one more turn of events so that the widgets catch
        // up with it.
        test::spinUntil([&] { return page->model().manualStatus() != ManualUpdateStatus::Checking; });
        QCoreApplication::processEvents();
    }

    // Owns the stack and, through it, the page. Members of this class are destroyed before those
    // inherited from the fixture.
    std::unique_ptr<QWidget> window;
    PageStack *stack = nullptr;
    // Not an owner: once the stack has popped the page and deferred deletes have run, this points
    // at nothing.
    AboutPage *page = nullptr;
};

TEST_F(AboutPageTest, WithoutUpdateInformationItIsTheAboutPage)
{
    place(false);
    EXPECT_EQ(title(), QStringLiteral("关于"));
    EXPECT_TRUE(hasBack());
    EXPECT_TRUE(showsText(QStringLiteral("版本 1.0.9+94")));
    EXPECT_TRUE(shown("aboutCheckUpdate"));
    EXPECT_FALSE(shown("aboutUpdateSection"));
    EXPECT_FALSE(shown("aboutUpdateBadge"));
    EXPECT_FALSE(shown("updateMarket"));
    // No controller: a check can only fail.
    press("aboutCheckUpdate");
    settle();
    EXPECT_TRUE(showsText(QStringLiteral("检查失败，请重试")));
    EXPECT_TRUE(shown("aboutCheckUpdateRetry"));
    // The failure came from the missing controller, not from a failed request.
    EXPECT_EQ(server.requests().size(), 0);
}

TEST_F(AboutPageTest, ManualCheckStatuses)
{
    place();
    // One row per kind of answer. No release (404) and the running version 1.0.9 both read as up
    // to date. A server error and JSON that isn't an object both read as a failure that can be
    // retried.
    struct Case
    {
        test::FakeReply reply;
        const char *status;
        bool retry;
    };
    const Case cases[] = {
        {test::FakeReply::json(404, "{}"), "已是最新版本", false},
        {test::FakeReply::json(200, R"({"version":"1.0.9","url":"/p"})"), "已是最新版本", false},
        {test::FakeReply::json(500, "{}"), "检查失败，请重试", true},
        {test::FakeReply::json(200, "[]"), "检查失败，请重试", true},
    };
    for (const Case &c : cases) {
        server.on(test::kWindowsLatest, c.reply);
        // After a failure the control on screen has another name, so the fourth row has to press
        // the retry button left by the third.
        press(page->model().manualStatus() == ManualUpdateStatus::Failed ? "aboutCheckUpdateRetry" : "aboutCheckUpdate");
        // Read straight after the click with no event turn between, so the status must change
        // within the click itself.
        EXPECT_TRUE(showsText(QStringLiteral("正在检查…")));
        // Looked up directly and not through shown(), so it is found whether hidden or not.
        // Without an action, a second click can't start a second check.
        EXPECT_FALSE(page->findChild<OvixButton *>(QStringLiteral("aboutCheckUpdate"))->hasAction());
        settle();
        EXPECT_TRUE(showsText(QString::fromUtf8(c.status))) << c.status;
        EXPECT_EQ(bool(shown("aboutCheckUpdateRetry")), c.retry) << c.status;
    }
    // One request per row: no click was lost and none was doubled.
    EXPECT_EQ(server.count(test::kWindowsLatest), 4);
    EXPECT_EQ(title(), QStringLiteral("关于"));
}

TEST_F(AboutPageTest, ACheckThatFindsAnOptionalVersionTurnsItIntoTheUpdatePage)
{
    place();
    // 1.0.10 is newer than 1.0.9 only when the parts are compared as numbers; as text it would
    // sort before it. The size of 1536 bytes appears below as 1.5 KB, that is 1536 / 1024.
    server.on(test::kWindowsLatest,
              test::FakeReply::json(200, R"({"version":"1.0.10","url":"/pkg/orvane.exe","size":1536,"notes":"修复若干问题"})"));
    press("aboutCheckUpdate");
    settle();
    EXPECT_EQ(title(), QStringLiteral("版本更新"));
    // The cast gives null both for a hidden badge and for a widget of another type, so one
    // assertion covers the two.
    auto *badge = dynamic_cast<LumetUpdateBadge *>(shown("aboutUpdateBadge"));
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->text(), QStringLiteral("有新版本 1.0.10"));
    ASSERT_TRUE(shown("aboutUpdateSection"));
    EXPECT_TRUE(showsText(QStringLiteral("发现新版本 1.0.10（1.5 KB）")));
    EXPECT_TRUE(showsText(QStringLiteral("修复若干问题")));
    // The package comes inside the client: the browser's note does not apply.
    EXPECT_FALSE(showsText(ovixInstallNoteFor(UpdateHostPlatform::Windows)));
    EXPECT_TRUE(shown("updateDownloadArea"));
    EXPECT_TRUE(shown("updateDownload"));
    EXPECT_FALSE(shown("aboutCheckUpdate"));
    ASSERT_TRUE(shown("updateMarket"));
    EXPECT_EQ(shown("updateMarket")->toolTip(), QStringLiteral("Google Play"));
    // The controller took the version too: the banner state follows.
    EXPECT_EQ(controller->viewState().version, QStringLiteral("1.0.10"));

    press("updateMarket");
    // The opener is reached after the click returns, so the test spins until the link is recorded.
    ASSERT_TRUE(test::spinUntil([&] { return opener->opened.size() == 1; }));
    EXPECT_EQ(opener->opened[0], QUrl(updateStoreTapUrl()));
    // An optional version leaves the way back open; compare the refusal for a required one in the
    // next test.
    EXPECT_EQ(stack->maybePop(), PageStack::BackResult::Popped);
}

TEST_F(AboutPageTest, ARequiredUpdateTakesTheWayBack)
{
    // The version is found before the page exists, so the page must read the controller's present
    // state when it opens and not wait for a change.
    find("1.1.0");
    place();
    EXPECT_EQ(title(), QStringLiteral("版本更新"));
    EXPECT_FALSE(hasBack());
    EXPECT_EQ(dynamic_cast<LumetUpdateBadge *>(shown("aboutUpdateBadge"))->text(), QStringLiteral("必要更新"));
    // Hiding the button isn't enough, since the stack can be asked to go back by other means. The
    // page has to refuse that as well.
    EXPECT_EQ(stack->maybePop(), PageStack::BackResult::Refused);
}

TEST_F(AboutPageTest, ALinkTheSystemCannotOpenSaysWhereToGo)
{
    place();
    opener->fail = true;
    auto *copyright = page->findChild<QLabel *>(QStringLiteral("aboutCopyright"));
    ASSERT_TRUE(copyright);
    // The signal is emitted directly in place of a click on the text. The href is only "#": the
    // page itself decides which address to open.
    Q_EMIT copyright->linkActivated(QStringLiteral("#"));
    ASSERT_TRUE(test::spinUntil([&] { return page->model().openError().has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(showsText(QStringLiteral("无法打开链接，请在浏览器访问 ") + BrandCopy::website()));
    opener->fail = false;
    Q_EMIT copyright->linkActivated(QStringLiteral("#"));
    ASSERT_TRUE(test::spinUntil([&] { return !opener->opened.isEmpty(); }));
    EXPECT_EQ(opener->opened.last(), QUrl(officialDownloadUrl()));
    // A link that opens clears the earlier error, so the old message doesn't stay on the page.
    EXPECT_FALSE(page->model().openError());
}

TEST_F(AboutPageTest, ACheckThatEndsAfterThePageIsGoneIsDropped)
{
    place();
    // A reply that never comes keeps the check in flight while the page is taken away.
    server.on(test::kWindowsLatest, test::FakeReply::never());
    press("aboutCheckUpdate");
    ASSERT_TRUE(test::spinUntil([&] { return server.count(test::kWindowsLatest) == 1; }));
    stack->pop();
    // processEvents() alone may leave deferred deletes waiting, so they are sent by hand and the
    // page is really gone before time moves on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Moves the clock nine seconds in three steps, with a turn of events after each, so that
    // whatever a timer sets off can run before the next step.
    for (int turn = 0; turn < 3; ++turn) {
        time.advance(std::chrono::seconds(3));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(controller->failures(), 0); // a manual check never counts
}

TEST(AboutCopyright, TheLinkPartOnlyWhenTheLineHoldsIt)
{
    // The line is cut into before, link and after, with the spaces kept in the outer parts, so
    // joining the three gives the line back.
    EXPECT_EQ(aboutCopyrightParts(QStringLiteral("© 2026 orvane.example 版权所有"), QStringLiteral("orvane.example")),
              (AboutCopyrightParts{QStringLiteral("© 2026 "), QStringLiteral("orvane.example"), QStringLiteral(" 版权所有")}));
    // Without a match there are no parts at all, and the caller can tell that there is nothing to
    // link.
    EXPECT_FALSE(aboutCopyrightParts(QStringLiteral("© 2026 Orvane"), QStringLiteral("orvane.example")));
    EXPECT_FALSE(aboutCopyrightParts(QStringLiteral("© 2026 Orvane"), QString()));
}

TEST_F(UpdateHostTest, AboutModelOnOtherHosts)
{
    AboutPageModel model;
    controller = make(UpdateHostPlatform::Ios);
    model.setController(controller.get());
    // On iOS the market link stands beside the version and the page offers no check of its own.
    // The web host offers no check either.
    EXPECT_TRUE(model.offersMarketBesideVersion());
    EXPECT_FALSE(model.offersCheck());
    EXPECT_EQ(model.marketTooltip(), QStringLiteral("应用商店 / 官网"));
    controller = make(UpdateHostPlatform::Web);
    model.setController(controller.get());
    EXPECT_FALSE(model.offersCheck());
    EXPECT_FALSE(model.availableManifest());
}

} // namespace
} // namespace orvane
