/*
 * Renders the me and settings panes to pictures and checks that each picture has content and that
 * the expected texts are visible. A canned settings board supplies the session, profile and
 * actions, so no server is needed. Each test builds a widget from that board, usually waits until
 * the profile has arrived, and hands the widget to one helper that sizes it, shows it, takes the
 * picture and searches its labels and buttons.
 */
#include "desktop/host/dsk_pref_store.h"
#include "desktop/panes/me/dsk_about_pane.h"
#include "desktop/panes/me/dsk_me_home.h"
#include "desktop/panes/me/dsk_me_home_state.h"
#include "desktop/panes/me/dsk_me_menu.h"
#include "desktop/panes/me/dsk_settings_page.h"
#include "desktop/panes/me/dsk_settings_state.h"
#include "desktop/panes/me/dsk_settings_text.h"
#include "desktop/shell/dsk_shell_view.h"
#include "me_pages_fixture.h"
#include "run_task.h"
#include "shot.h"
#include "shot_font.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// The me and settings panes as shown: each picture has its size and content, and the texts
// that name the pane are on screen (kept under ORVANE_SNAPSHOT_DIR for a look by eye).
class MePagesShots : public ::testing::Test {
protected:

    DskSettingsBoard board()
    {
        // The actions capture nothing and answer without suspending, so a coroutine started from a
        // copy of the board depends neither on the fixture nor on the event loop.
        DskSettingsBoard made;
        made.session = mePagesSession(QStringLiteral("lin.xiao@example.test"));
        made.loadProfile = []() -> QCoro::Task<ProfileInfo> {
            ProfileInfo profile = mePagesProfile(QStringLiteral("林晓"));
            profile.signature = QStringLiteral("周末去山里走走");
            co_return profile;
        };
        made.endSession = []() -> QCoro::Task<void> { co_return; };
        made.saveProfile = [](std::optional<QString>, std::optional<QString>) -> QCoro::Task<ProfileInfo> {
            co_return mePagesProfile(QStringLiteral("林晓"));
        };
        made.uploadAvatar = [](QByteArray) -> QCoro::Task<QString> { co_return QStringLiteral("https://x/a.jpg"); };
        made.prefs = std::make_shared<DskMemoryPrefStore>();
        return made;
    }

    // A label or button showing `text` in full, visible inside `widget`.
    static bool showsText(const QWidget &widget, const QString &text)
    {
        // isVisibleTo looks at hidden ancestors only up to `widget`, so text on a hidden page
        // inside it does not count. A longer text that contains the wanted one does.
        for (const QLabel *label : widget.findChildren<QLabel *>())
            if (label->isVisibleTo(&widget) && label->text().contains(text))
                return true;
        for (const QAbstractButton *button : widget.findChildren<QAbstractButton *>())
            if (button->isVisibleTo(&widget) && button->text().contains(text))
                return true;
        return false;
    }

    void save(QWidget &widget, QSize size, const QString &name, const QStringList &texts = {})
    {
        widget.resize(size);
        widget.show();
        // Showing and resizing post layout events that can post further ones, hence a second pass
        // before the picture is taken.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(shotShowsContent(widget, name)) << name.toStdString();
        for (const QString &text : texts)
            EXPECT_TRUE(showsText(widget, text)) << name.toStdString() << ": " << text.toStdString();
    }

    const ShotFont shotFont;
};

TEST_F(MePagesShots, MeHomeMenuAndAbout)
{
    DskMeHome home(board(), nullptr);
    // The nickname comes from the profile, so a picture taken earlier could lack the text checked
    // next.
    ASSERT_TRUE(spinUntil([&] { return home.state().profile().has_value(); }));
    save(home, QSize(700, 520), QStringLiteral("me-home.png"), {QStringLiteral("林晓")});

    QWidget column;
    // The menu is shown here outside the shell's list column, so this column gives it a dark
    // backdrop.
    column.setAutoFillBackground(true);
    QPalette colours = column.palette();
    colours.setColor(QPalette::Window, QColor::fromRgba(0xFF1E1E1E));
    column.setPalette(colours);
    auto *layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DskMeMenu(QStringLiteral("关于"), {}));
    save(column, QSize(280, 400), QStringLiteral("me-menu.png"), {QStringLiteral("关于")});

    DskAboutPane about;
    save(about, QSize(700, 520), QStringLiteral("me-about.png"));
}

TEST_F(MePagesShots, SettingsGroups)
{
    // A text each group's page shows.
    const QMap<QString, QStringList> shown{
        {QStringLiteral("account"), {QStringLiteral("退出登录")}},
        {QStringLiteral("notify"), {QStringLiteral("桌面通知"), QStringLiteral("桌面在线时手机仍接收推送")}},
        {QStringLiteral("general"), {QStringLiteral("关闭主窗")}},
        {QStringLiteral("files"), {QStringLiteral("存储空间")}},
        {QStringLiteral("about"), {QStringLiteral("版本")}}};
    // The loop follows the program's own group list: a group with no entry in `shown` fails the
    // assertion instead of going unchecked. The id also names the picture, so "notify" gives
    // settings-notify.png.
    for (const DskSettingsGroup &group : dskSettingsGroups()) {
        DskSettingsPage page(group.id, board(), nullptr, false);
        ASSERT_TRUE(spinUntil([&] { return page.state().profile().has_value(); }));
        ASSERT_TRUE(shown.contains(group.id)) << group.id.toStdString();
        save(page, QSize(700, 620), QStringLiteral("settings-%1.png").arg(group.id), shown.value(group.id));
    }
    DskSettingsPage page(QStringLiteral("account"), board(), nullptr, false);
    ASSERT_TRUE(spinUntil([&] { return page.state().profile().has_value(); }));
    // The editor is opened through the page's state, without a click, once the profile is there.
    page.state().openEditor();
    save(page, QSize(700, 620), QStringLiteral("settings-profile-editor.png"));
}

TEST_F(MePagesShots, ShellWithMeAndSettingsPanes)
{
    DskDesktopShell inputs;
    inputs.ports = createDskPortsFor();
    inputs.settings = board();
    DskDesktopShellView view(inputs);
    view.state().list().selectPane(DskPane::me);
    // Nothing waits for the profile here. The nickname must arrive within the two event passes of
    // save(), which works because the board's loader answers at once.
    save(view, QSize(1024, 620), QStringLiteral("shell-me.png"), {QStringLiteral("林晓")});
    view.state().list().openSettings();
    view.state().list().chooseSettingsSection(QStringLiteral("general"));
    save(view, QSize(1024, 620), QStringLiteral("shell-settings.png"));
}

} // namespace
} // namespace orvane::test
