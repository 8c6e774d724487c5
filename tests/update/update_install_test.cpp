// Updates installed from inside the client: the package downloads and is verified here, and
// only a yes to the question hands it to the system's installer.
#include "ui/nav/page_stack.h"
#include "update/download/update_downloader.h"
#include "update/hosts/about_page.h"
#include "update/hosts/about_page_model.h"
#include "update/hosts/update_scope.h"
#include "update/install/update_install_confirm.h"
#include "update/update_install_exception.h"
#include "update_host_fixture.h"
#include "shot.h"
#include "ui/kit/ovix_button.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>

namespace orvane {
namespace {

using test::UpdateHostTest;

TEST_F(UpdateHostTest, TheLockButtonDownloadsVerifiesAndOnlyAYesReachesTheInstaller)
{
    findPackage("1.1.0");
    ASSERT_TRUE(controller->mustLock());
    answer = false;
    test::runTask(controller->installRequired());
    EXPECT_EQ(asked, QStringList{QStringLiteral("1.1.0 orvane_1.1.0_all.deb")});
    EXPECT_TRUE(installer->installed.isEmpty()) << "a no hands nothing over";
    EXPECT_TRUE(opener->opened.isEmpty()) << "the browser is not the way any more";
    EXPECT_FALSE(controller->lockInstallNote().has_value()) << "a finished download needs no note";

    answer = true;
    test::runTask(controller->installRequired());
    ASSERT_EQ(installer->installed.size(), 1);
    EXPECT_TRUE(installer->installed.first().endsWith(QStringLiteral("/orvane_update/orvane_1.1.0_all.deb")));
    EXPECT_EQ(server.count(QStringLiteral("GET /pkg/orvane_1.1.0_all.deb")), 1) << "the verified file is kept";
}

TEST_F(UpdateHostTest, TheLockNoteTellsOfAFailedDownloadAndOfAHostThatMayNotInstall)
{
    findPackage("1.1.0");
    server.on(QStringLiteral("GET /pkg/orvane_1.1.0_all.deb"), test::FakeReply::json(404, "{}"));
    EXPECT_THROW(test::runTask(controller->installRequired()), UpdateInstallException);
    ASSERT_TRUE(controller->lockInstallNote().has_value());
    EXPECT_TRUE(controller->lockInstallNote()->startsWith(QStringLiteral("下载失败")));
    EXPECT_TRUE(asked.isEmpty());

    findPackage("1.1.0");
    installer->allowed = false;
    UpdateDownloadSlot::instance().clear();
    test::runTask(controller->installRequired());
    EXPECT_EQ(installer->permissionAsked, 1);
    EXPECT_EQ(controller->lockInstallNote(),
              QStringLiteral("请在系统设置中允许本应用「安装未知应用」，返回后再点「立即更新」。"));
    EXPECT_TRUE(installer->installed.isEmpty());
}

// A newer version published at the same address as a verified one is a package of its own:
// the yes to it hands over its bytes, never those verified before.
TEST_F(UpdateHostTest, AVersionAtTheAddressOfAVerifiedOneIsDownloadedForItself)
{
    const QString path = QStringLiteral("/pkg/orvane.deb");
    const QByteArray older(4096, '4');
    const QByteArray newer(5000, '5');
    findPackage("1.2.4", older, path);
    ASSERT_TRUE(controller->mustLock());
    answer = false;
    test::runTask(controller->installRequired());
    EXPECT_EQ(asked, QStringList{QStringLiteral("1.2.4 orvane.deb")});

    findPackage("1.2.5", newer, path);
    answer = true;
    test::runTask(controller->installRequired());
    EXPECT_EQ(asked.last(), QStringLiteral("1.2.5 orvane.deb"));
    ASSERT_EQ(installer->installed.size(), 1);
    QFile handed(installer->installed.first());
    ASSERT_TRUE(handed.open(QIODevice::ReadOnly));
    EXPECT_EQ(handed.readAll(), newer);
    EXPECT_EQ(server.count(QStringLiteral("GET /pkg/orvane.deb")), 2);

    // Republished under the same version with other bytes: a new digest, a new download.
    const QByteArray republished(5000, 'r');
    findPackage("1.2.5", republished, path);
    test::runTask(controller->installRequired());
    ASSERT_EQ(installer->installed.size(), 2);
    QFile again(installer->installed.last());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), republished);
}

// Only a downloader that expects the manifest's package is handed over for it.
TEST_F(UpdateHostTest, TheInstallRefusesADownloaderOfAnotherPackage)
{
    findPackage("1.2.4", QByteArray(4096, '4'), QStringLiteral("/pkg/orvane.deb"));
    test::runTask(controller->installRequired());
    ASSERT_EQ(installer->installed.size(), 1);
    QPointer<UpdateDownloader> verified = UpdateDownloadSlot::instance().current();
    ASSERT_TRUE(verified);
    UpdateManifest other = *controller->manifest();
    other.version = QStringLiteral("1.2.5");
    other.sha256 = QString(64, QLatin1Char('0'));
    EXPECT_THROW(test::runTask(installUpdatePackage(verified, installer, other, [](QString, QString) -> QCoro::Task<bool> {
                     co_return true;
                 })),
                 UpdateInstallException);
    EXPECT_EQ(installer->installed.size(), 1);
}

// The about page: "下载" fetches and verifies the package, the question comes once it is done,
// and the installer gets it only after a yes.
class AboutDownloadTest : public UpdateHostTest
{
protected:
    void place()
    {
        window = std::make_unique<QWidget>();
        stack = new PageStack(window.get());
        UpdateScope::attach(window.get(), controller.get());
        stack->setRoot(new QWidget);
        page = new AboutPage;
        stack->open(page, {QStringLiteral("about")});
        window->resize(480, 800);
        stack->resize(480, 800);
        window->show();
    }
    QWidget *shown(const char *key) const
    {
        for (QWidget *widget : page->findChildren<QWidget *>(QString::fromLatin1(key))) {
            if (widget->isVisibleTo(page))
                return widget;
        }
        return nullptr;
    }
    QString textOf(const char *key) const
    {
        auto *label = qobject_cast<QLabel *>(shown(key));
        return label ? label->text() : QString();
    }
    void press(const char *key)
    {
        auto *button = qobject_cast<QAbstractButton *>(shown(key));
        ASSERT_TRUE(button) << key;
        button->click();
    }

    std::unique_ptr<QWidget> window;
    PageStack *stack = nullptr;
    AboutPage *page = nullptr;
};

TEST_F(AboutDownloadTest, DownloadThenTheQuestionThenTheInstaller)
{
    findPackage("1.0.10", QByteArray(200'000, 'q'));
    answer = false;
    place();
    ASSERT_TRUE(shown("updateDownloadArea"));
    EXPECT_FALSE(shown("updateProgress"));
    press("updateDownload");
    ASSERT_TRUE(test::spinUntil([&] { return !asked.isEmpty(); })) << "a finished download asks at once";
    EXPECT_EQ(textOf("updatePhase"), QStringLiteral("可以安装"));
    EXPECT_TRUE(shown("updateInstall"));
    EXPECT_TRUE(installer->installed.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(test::shotShowsContent(*window, QStringLiteral("about-download-done.png")));

    answer = true;
    press("updateInstall");
    ASSERT_TRUE(test::spinUntil([&] { return installer->installed.size() == 1; }));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_FALSE(shown("updateInstallHint"));
}

TEST_F(AboutDownloadTest, AFailedDownloadOffersRetryAndAHostThatMayNotInstallSaysSo)
{
    findPackage("1.0.10");
    server.on(QStringLiteral("GET /pkg/orvane_1.0.10_all.deb"), test::FakeReply::json(500, "{}"));
    place();
    press("updateDownload");
    ASSERT_TRUE(test::spinUntil([&] { return shown("updateRetry") != nullptr; }));
    EXPECT_TRUE(textOf("updateError").startsWith(QStringLiteral("下载失败")));
    EXPECT_EQ(static_cast<QAbstractButton *>(shown("updateRetry"))->text(), QStringLiteral("重试"));

    findPackage("1.0.10");
    installer->allowed = false;
    press("updateRetry");
    ASSERT_TRUE(test::spinUntil([&] { return shown("updateInstallHint") != nullptr; }));
    EXPECT_EQ(textOf("updateInstallHint"), QStringLiteral("请在系统设置中允许本应用「安装未知应用」，返回后点「安装」"));
    EXPECT_EQ(installer->permissionAsked, 1);
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(AboutDownloadTest, APageClosedMidDownloadLeavesTheDownloadRunningForTheNextOne)
{
    test::FakeReply held;
    findPackage("1.0.10", QByteArray(100'000, 'r'));
    held.body = package;
    held.holdBodyAfter = 1000;
    server.on(QStringLiteral("GET /pkg/orvane_1.0.10_all.deb"), held);
    place();
    press("updateDownload");
    ASSERT_TRUE(test::spinUntil([&] { return shown("updatePause") != nullptr; }));
    EXPECT_TRUE(test::shotShowsContent(*window, QStringLiteral("about-download-running.png")));
    stack->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    UpdateDownloader *running = UpdateDownloadSlot::instance().current();
    ASSERT_NE(running, nullptr);
    ASSERT_TRUE(test::spinUntil([&] {
        server.releaseBodies();
        return running->value().state == UpdateDownloadState::Done;
    }));
    EXPECT_TRUE(asked.isEmpty()) << "with no page, nobody is asked";

    place();
    EXPECT_EQ(textOf("updatePhase"), QStringLiteral("可以安装")) << "a later page shows the finished download";
}

TEST(UpdateInstallConfirm, TheQuestionNamesVersionAndFileAndOnlyYesSaysYes)
{
    QWidget window;
    window.resize(640, 480);
    window.show();
    const UpdateInstallConfirm ask = updateInstallConfirmOver([&window] { return &window; });
    for (const auto &[key, expected] : {std::pair{"updateConfirmYes", true}, std::pair{"updateConfirmNo", false}}) {
        test::Started<bool> answer(ask(QStringLiteral("1.2.0"), QStringLiteral("orvane_1.2.0_all.deb")));
        auto *dialog = window.findChild<UpdateInstallConfirmDialog *>();
        ASSERT_NE(dialog, nullptr);
        QStringList texts;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("版本 1.2.0")));
        EXPECT_TRUE(texts.contains(QStringLiteral("安装包 orvane_1.2.0_all.deb")));
        dialog->findChild<QAbstractButton *>(QString::fromLatin1(key))->click();
        ASSERT_TRUE(answer.waitDone());
        EXPECT_EQ(*answer.value(), expected) << key;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A window that goes while asking is a no.
    auto *gone = new QWidget;
    gone->show();
    const UpdateInstallConfirm askGone = updateInstallConfirmOver([gone] { return gone; });
    test::Started<bool> answer(askGone(QStringLiteral("1.2.0"), QStringLiteral("x.deb")));
    delete gone;
    ASSERT_TRUE(answer.waitDone());
    EXPECT_FALSE(*answer.value());
}

} // namespace
} // namespace orvane
