/*
 * Checks the prompt that reports a refused permission and may offer a way to the settings. The
 * first test compares prepared prompt descriptions as plain values. The rest show a prompt over a
 * real window, end it by a button press or by destroying the window, then run the returned task to
 * its end. Showing a prompt gives back just that task, so the fixture finds the sheet by searching
 * the window's children.
 */
#include "ui/kit/go_settings_prompt.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"
#include "run_task.h"
#include "shot.h"
#include "shot_font.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>
#include <memory>

namespace orvane {
namespace {

TEST(GoSettingsPromptUses, MicrophoneOffersSettingsTheRadarOnlyExplains)
{
    const QString hint = QStringLiteral("未获得定位权限，请在浏览器设置中允许定位");
    struct Case
    {
        const char *what;
        GoSettingsPromptUse use;
        GoSettingsPromptUse expected;
    };
    // The radar rows leave out the last two members, which then take their defaults, so the
    // comparison also fails if the radar prompt sets either of them.
    const Case cases[] = {
        {"microphone", micDeniedPrompt(),
         {true, QStringLiteral("micDenied"), QStringLiteral("需要麦克风权限"), QStringLiteral("micDenied-settings"),
          QStringLiteral("系统没有让本程序使用麦克风：请在系统设置中允许，或关闭正在占用麦克风的程序后再试"), QStringLiteral("知道了")}},
        {"radar, with the location error", radarDeniedPrompt(QStringLiteral("定位服务已关闭")),
         {false, QStringLiteral("radarDenied"), QStringLiteral("定位服务已关闭"), QStringLiteral("radarDenied-settings")}},
        {"radar, no error text", radarDeniedPrompt(QString()),
         {false, QStringLiteral("radarDenied"), hint, QStringLiteral("radarDenied-settings")}},
        {"radar, a blank error text", radarDeniedPrompt(QStringLiteral(" \n\t")),
         {false, QStringLiteral("radarDenied"), hint, QStringLiteral("radarDenied-settings")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.use, c.expected) << c.what;
    EXPECT_FALSE(appSettingsOpener()) << "this platform has no per-application permission page";
}

class GoSettingsPromptTest : public ::testing::Test
{
protected:
    GoSettingsPromptTest()
    {
        window.resize(420, 700);
        window.show();
        QCoreApplication::processEvents();
    }

    // The open sheet, its entrance run to the end so its card takes presses.
    TwinShowerRoute *sheet() const
    {
        for (TwinShowerRoute *route : window.findChildren<TwinShowerRoute *>()) {
            if (route->isHidden())
                continue;
            // Null when the entrance is not animated. Jumping to the full duration ends it without
            // waiting, so a lookup also changes the sheet it finds.
            if (QVariantAnimation *enter = route->enterAnimation())
                enter->setCurrentTime(enter->duration());
            return route;
        }
        return nullptr;
    }

    static QStringList actionTexts(const TwinShowerRoute &route)
    {
        QStringList texts;
        // Direct children come in the order they were added, which the tests take as the order of
        // the buttons.
        for (const OvixButton *button :
             route.card()->actionsBar()->findChildren<OvixButton *>(QString(), Qt::FindDirectChildrenOnly))
            texts.append(button->text());
        return texts;
    }

    // An opener that notes whether the sheet was still open when it ran.
    AppSettingsOpener opener()
    {
        // The body never suspends, so it ends within the call. With a co_await added, the lambda
        // object would have to outlive the task, since a coroutine does not copy the lambda's
        // captures.
        return [this]() -> QCoro::Task<void> {
            ++opened;
            sheetOpenWhenRun = sheet() != nullptr;
            co_return;
        };
    }

    QWidget window;
    int opened = 0;
    // Starts as true so that the later check for false fails unless the opener ran and found no
    // open sheet.
    bool sheetOpenWhenRun = true;
};

TEST_F(GoSettingsPromptTest, SettingsOnlyWhenTheUseOffersItAndAnOpenerCan)
{
    struct Case
    {
        const char *what;
        GoSettingsPromptUse use;
        bool withOpener;
        QStringList actions;
    };
    // The settings button needs both a use that offers it and a non-empty opener. The radar
    // therefore keeps its single button even when an opener is passed.
    const Case cases[] = {
        {"microphone with an opener", micDeniedPrompt(), true, {QStringLiteral("取消"), QStringLiteral("去设置")}},
        {"microphone on this platform: nothing to cancel, only to take note", micDeniedPrompt(), false,
         {QStringLiteral("知道了")}},
        {"radar", radarDeniedPrompt(QString()), true, {QStringLiteral("取消")}},
    };
    for (const Case &c : cases) {
        auto shown = showGoSettingsPrompt(&window, ovixSnowTheme(), c.use, c.withOpener ? opener() : AppSettingsOpener());
        TwinShowerRoute *route = sheet();
        ASSERT_NE(route, nullptr) << c.what;
        EXPECT_EQ(route->objectName(), c.use.key) << c.what;
        EXPECT_EQ(actionTexts(*route), c.actions) << c.what;
        EXPECT_NE(route->card()->closeButton(), nullptr) << c.what;
        // Gathers every label in the card, so a title would show up as an extra entry.
        QStringList texts;
        for (const QLabel *label : route->card()->findChildren<QLabel *>())
            texts.append(label->text());
        QStringList expected{c.use.message};
        if (!c.use.detail.isEmpty())
            expected.append(c.use.detail);
        EXPECT_EQ(texts, expected) << c.what << ": the message, its detail line, and no title";
        const bool offered = c.actions.size() == 2;
        EXPECT_EQ(route->findChild<OvixButton *>(c.use.settingsKey) != nullptr, offered) << c.what;

        // The first button is the closing one in each row, so the opener must not run. Finishing
        // the task here leaves no open sheet for the next row to find by mistake.
        QTest::mouseClick(route->card()->actionsBar()->findChildren<OvixButton *>().front(), Qt::LeftButton);
        test::runTask(std::move(shown));
        EXPECT_EQ(sheet(), nullptr) << c.what;
    }
    EXPECT_EQ(opened, 0) << "the closing button only closes";
}

TEST_F(GoSettingsPromptTest, GoSettingsClosesThePromptThenOpensTheSettings)
{
    auto font = std::make_unique<test::ShotFont>();
    auto shown = showGoSettingsPrompt(true, &window, ovixSnowTheme(), QStringLiteral("micDenied"),
                                      QStringLiteral("需要麦克风权限"), opener(), QStringLiteral("micDenied-settings"));
    TwinShowerRoute *route = sheet();
    ASSERT_NE(route, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::shotShowsContent(window, QStringLiteral("go_settings_prompt.png")));
    font.reset();
    auto *settings = route->findChild<OvixButton *>(QStringLiteral("micDenied-settings"));
    ASSERT_NE(settings, nullptr);
    QTest::mouseClick(settings, Qt::LeftButton);
    test::runTask(std::move(shown));
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(sheetOpenWhenRun);
}

TEST_F(GoSettingsPromptTest, AFailingOpenerLeavesThePromptClosed)
{
    // The unreachable co_return makes this lambda a coroutine, so the exception is stored in its
    // task and reaches whoever awaits it instead of leaving the call itself.
    AppSettingsOpener failing = []() -> QCoro::Task<void> {
        throw std::runtime_error("no settings page");
        co_return;
    };
    auto shown = showGoSettingsPrompt(true, &window, ovixSnowTheme(), QStringLiteral("micDenied"),
                                      QStringLiteral("需要麦克风权限"), failing, QStringLiteral("micDenied-settings"));
    ASSERT_NE(sheet(), nullptr);
    QTest::mouseClick(sheet()->findChild<OvixButton *>(QStringLiteral("micDenied-settings")), Qt::LeftButton);
    // The prompt has to absorb the opener's exception and not pass it on through its own task.
    EXPECT_NO_THROW(test::runTask(std::move(shown)));
    EXPECT_EQ(sheet(), nullptr);
}

TEST(GoSettingsPromptLifetime, AWindowClosedUnderThePromptEndsIt)
{
    auto window = std::make_unique<QWidget>();
    window->resize(420, 700);
    window->show();
    auto shown = showGoSettingsPrompt(window.get(), ovixSnowTheme(), micDeniedPrompt(), [] () -> QCoro::Task<void> {
        co_return;
    });
    window.reset();
    // Nothing was pressed, so the loss of the window alone must let the task finish.
    EXPECT_NO_THROW(test::runTask(std::move(shown)));
}

} // namespace
} // namespace orvane
