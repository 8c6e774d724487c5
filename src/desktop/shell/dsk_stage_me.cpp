#include "ui/theme/app_colors.h"
#include "chat/composer/file_dialog_port.h"
#include "desktop/host/desktop_host.h"
#include "desktop/panes/me/dsk_about_pane.h"
#include "desktop/panes/me/dsk_me_home.h"
#include "desktop/panes/me/dsk_me_menu.h"
#include "desktop/panes/moments/dsk_moments_pane.h"
#include "desktop/panes/me/dsk_settings_page.h"
#include "desktop/panes/me/dsk_settings_rail.h"
#include "desktop/shell/dsk_pane.h"
#include "desktop/shell/dsk_shell_state.h"
#include "desktop/shell/dsk_stage_panes.h"
#include "desktop/shell/win_avatar.h"
#include "stickers/my_stickers_page.h"

#include <QPointer>

namespace orvane {
namespace {

DskSettingsBoard dskMeBoard(const DskDesktopShellState &state)
{
    return state.inputs().settings.value_or(DskSettingsBoard{});
}

} // namespace

// Keys follow the page the entry shows: a new entry builds a new page (the me home loads again
// on each visit), a rebuild with the same entry only hands the page its new board.
DskKeptPage dskMeStage(DskDesktopShellState &state)
{
    const std::optional<QString> section = state.list().meSection();
    const QString key = QStringLiteral("me:") + section.value_or(QString());
    if (section == QStringLiteral("favorites")) {
        auto builder = state.inputs().favoritesBuilder;
        return {key,
                [builder]() -> QWidget * {
                    if (builder) {
                        if (QWidget *page = builder()) {
                            page->setObjectName(QStringLiteral("dsk-favorites-page"));
                            return page;
                        }
                    }
                    return new DskMeGap(QStringLiteral("还没有收藏"), QStringLiteral("dsk-favorites-empty"));
                },
                {}};
    }
    if (section == QStringLiteral("phrases")) {
        auto builder = state.inputs().phrasesBuilder;
        return {key,
                [builder]() -> QWidget * {
                    if (QWidget *page = builder ? builder() : nullptr)
                        return page;
                    return new DskMeGap(QStringLiteral("还没有常用话术"), QStringLiteral("dsk-phrases-empty"));
                },
                {}};
    }
    if (section == QStringLiteral("moments")) {
        const DskMomentsBoard board = state.inputs().moments.value_or(DskMomentsBoard{});
        return {key, [board] { return new DskMomentsPane(SkinPalette::dark(), DskMomentsScope::own, board); },
                [board](QWidget *page) {
                    if (auto *pane = dynamic_cast<DskMomentsPane *>(page))
                        pane->setInputs(DskMomentsScope::own, board);
                }};
    }
    if (section == QStringLiteral("emoji")) {
        // The stickers page works with the same signed-in client and IM uploader as the own
        // moments; without a client (no signed-in home) the entry keeps its gap.
        const DskMomentsBoard board = state.inputs().moments.value_or(DskMomentsBoard{});
        return {key,
                [board]() -> QWidget * {
                    if (!board.client)
                        return new DskMeGap(QStringLiteral("桌面暂未开放表情"), QStringLiteral("dsk-emoji-empty"));
                    MyStickersInputs inputs;
                    inputs.client = board.client;
                    inputs.session = board.session;
                    inputs.uploader = board.uploader;
                    inputs.dialogs = std::make_shared<QtFileDialogPort>();
                    MyStickersPageOptions options;
                    options.pictures = board.stickerPictures;
                    return new MyStickersPage(std::move(inputs), ovixDarkTheme(), std::move(options));
                },
                {}};
    }
    if (section == QStringLiteral("feedback"))
        return {
            key,
            [] { return new DskMeGap(QStringLiteral("桌面暂未开放反馈建议"), QStringLiteral("dsk-feedback-empty")); },
            {}};
    if (section == QStringLiteral("about"))
        return {key, [] { return new DskAboutPane; }, {}};
    const DskSettingsBoard board = dskMeBoard(state);
    const auto picker = state.window().ports().filePicker;
    // Every unknown entry shows the same home: one key, so moving between them keeps it.
    return {QStringLiteral("me:home"),
            [board, picker] { return new DskMeHome(board, picker, winPublicPictureLoader()); },
            [board](QWidget *page) {
                if (auto *home = dynamic_cast<DskMeHome *>(page))
                    home->setBoard(board);
            }};
}

// One key for the whole settings pane: the page keeps its state while the group changes (only
// the profile editor closes), and goes when the pane is left.
DskKeptPage dskSettingsStage(DskDesktopShellState &state)
{
    const QString group = state.list().settingsSection();
    const DskSettingsBoard board = dskMeBoard(state);
    const auto picker = state.window().ports().filePicker;
    return {QStringLiteral("settings"),
            [group, board, picker] {
                return new DskSettingsPage(group, board, picker, dskPreferCommandKey(), winPublicPictureLoader());
            },
            [group, board](QWidget *page) {
                if (auto *settings = dynamic_cast<DskSettingsPage *>(page))
                    settings->setInputs(group, board);
            }};
}

DskKeptPage dskMePaneList(DskDesktopShellState &state)
{
    const QString last = state.list().updateHeld() ? QStringLiteral("版本更新") : QStringLiteral("关于");
    QPointer<DskDesktopShellState> guard(&state);
    return {QStringLiteral("me-menu"),
            [last, guard] {
                return new DskMeMenu(last, [guard](const QString &id) {
                    if (!guard)
                        return;
                    if (id == QStringLiteral("settings"))
                        guard->list().openSettings();
                    else
                        guard->list().chooseMeSection(id);
                });
            },
            [last](QWidget *list) {
                if (auto *menu = dynamic_cast<DskMeMenu *>(list))
                    menu->setLastLabel(last);
            }};
}

DskKeptPage dskSettingsPaneList(DskDesktopShellState &state)
{
    const QString current = state.list().settingsSection();
    QPointer<DskDesktopShellState> guard(&state);
    return {QStringLiteral("settings-rail"),
            [current, guard] {
                return new DskSettingsRail(current, [guard](const QString &group) {
                    if (guard)
                        guard->list().chooseSettingsSection(group);
                });
            },
            [current](QWidget *list) {
                if (auto *rail = dynamic_cast<DskSettingsRail *>(list))
                    rail->setCurrent(current);
            }};
}

} // namespace orvane
