#include "desktop/shell/dsk_pane.h"
#include "desktop/shell/dsk_shell_state.h"
#include "desktop/shell/dsk_stage_panes.h"

namespace orvane {

DskKeptPage dskMeStage(DskDesktopShellState &state)
{
    const std::optional<QString> section = state.meSection();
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
                    return dskStageTextPage(QStringLiteral("还没有收藏"), QStringLiteral("dsk-favorites-empty"), true);
                },
                {}};
    }
    QString text = dskPaneLabel(DskPane::me);
    QString pageKey = QStringLiteral("dsk-me-home");
    if (section == QStringLiteral("emoji")) {
        text = QStringLiteral("桌面暂未开放表情");
        pageKey = QStringLiteral("dsk-emoji-empty");
    } else if (section == QStringLiteral("feedback")) {
        text = QStringLiteral("桌面暂未开放反馈建议");
        pageKey = QStringLiteral("dsk-feedback-empty");
    } else if (section == QStringLiteral("about")) {
        text = QStringLiteral("关于");
        pageKey = QStringLiteral("dsk-about-pane");
    }
    return {key, [text, pageKey] { return dskStageTextPage(text, pageKey, true); }, {}};
}

DskKeptPage dskSettingsStage(DskDesktopShellState &state)
{
    return {QStringLiteral("settings:") + state.settingsSection(),
            [] {
                return dskStageTextPage(dskPaneLabel(DskPane::settings), QStringLiteral("dsk-settings-page"), true);
            },
            {}};
}

DskKeptPage dskMePaneList(DskDesktopShellState &)
{
    return {};
}

DskKeptPage dskSettingsPaneList(DskDesktopShellState &)
{
    return {};
}

} // namespace orvane
