#pragma once

#include "core/async/one_shot.h"
#include "platform/memory_secure_storage.h"
#include "platform/notify_permission.h"
#include "run_task.h"
#include "shot.h"
#include "shot_font.h"
#include "ui/kit/twin_shower.h"
#include "ui/nav/page_stack.h"
#include "ui/prefs/skin_controller.h"
#include "ui/theme/ovix_theme.h"
#include "ui/window/window_theme.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace orvane::test {

// The notification state as the test sets it; a check may be held until the test lets it go.
class ScriptedNotifyPermission final : public NotifyPermissionPort
{
public:
    QCoro::Task<NotifyPermission> check() override
    {
        ++checks;
        const NotifyPermission now = answer;
        if (hold) {
            OneShot gate = release;
            co_await gate;
        }
        co_return now;
    }
    QCoro::Task<bool> autoAsked() override { co_return true; }
    QCoro::Task<void> openSettings() override
    {
        ++opened;
        co_return;
    }

    NotifyPermission answer = NotifyPermission::granted;
    bool hold = false;
    OneShot release;
    int checks = 0;
    int opened = 0;
};

// A phone-sized window with its theme and page stack, the settings pages pushed on it.
class SettingsWindowTest : public ::testing::Test
{
protected:
    SettingsWindowTest()
    {
        window.resize(420, 860);
        themeBinding = new WindowTheme(theme, &window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new PageStack(&window);
        layout->addWidget(stack);
        home = new QLabel(QStringLiteral("home"));
        stack->setRoot(home, {QStringLiteral("home")});
        window.show();
    }

    // The pages close, and the pushes that wait for them end, while the event loop still turns.
    void TearDown() override
    {
        while (stack->depth() > 1)
            stack->pop();
        settle();
    }

    // Pushes the page over the home and lets it show.
    template<typename Page>
    Page *open(Page *page, const QString &name = QStringLiteral("page"))
    {
        stack->push(page, {name});
        settle();
        return page;
    }

    static void settle(int turns = 5)
    {
        for (int i = 0; i < turns; ++i)
            QTest::qWait(1);
    }

    template<typename W = QWidget>
    W *find(const QString &key) const
    {
        return window.findChild<W *>(key);
    }

    // The visible widget keyed so on the window, or null.
    QWidget *shown(const QString &key) const
    {
        for (QWidget *widget : window.findChildren<QWidget *>(key))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }

    void tap(const QString &key)
    {
        QWidget *target = shown(key);
        ASSERT_NE(target, nullptr) << qPrintable(key);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        settle();
    }

    // The texts of the visible labels under `root`.
    static QStringList texts(const QWidget *root)
    {
        QStringList found;
        for (const QLabel *label : root->findChildren<QLabel *>())
            if (label->isVisible())
                found.append(label->text());
        return found;
    }

    QStringList toasts() const;
    void clearToasts();
    TwinShowerRoute *sheet() const;

    ShotFont font;
    OvixTheme theme = ovixThemeFor(SkinThemeMode::light, false, false);
    QWidget window;
    WindowTheme *themeBinding = nullptr;
    PageStack *stack = nullptr;
    QLabel *home = nullptr;
};

} // namespace orvane::test
