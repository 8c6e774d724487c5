/*
 * Builds the texts and colours that the update banner and the update lock pass to their lumet
 * widgets. The texts depend on the host platform, with an install note the caller may replace, and
 * the colours are mapped from a skin. Nothing is kept between calls, so the callers build a new
 * copy or theme whenever their controller or window theme changes.
 */
#include "update/hosts/ovix_lumet_style.h"

#include "ui/kit/twin_shower_geometry.h"
#include "ui/window/window_theme.h"
#include "ui/theme/ovix_theme.h"
#include "core/base/brand.h"

namespace orvane {

QString ovixInstallNoteFor(UpdateHostPlatform platform)
{
    switch (platform) {
    case UpdateHostPlatform::Ios:
        return QStringLiteral("请到应用商店或官网获取新版本。");
    case UpdateHostPlatform::Android:
        return QStringLiteral("应用内下载，安装时需允许「安装未知应用」。");
    case UpdateHostPlatform::Windows:
        return QStringLiteral("将打开下载页。本应用暂无代码签名：首次运行会出现 SmartScreen 提示，请点「更多信息 → "
                              "仍要运行」。更新后换上的新 exe 同样会再次提示。");
    case UpdateHostPlatform::Web:
        return QStringLiteral("Web 端资源已版本化，刷新页面即可更新到最新。");
    case UpdateHostPlatform::Other:
        // Other, like a value outside the enum, leaves the switch and gets the empty note.
        break;
    }
    return {};
}

LumetCopy ovixLumetCopy(UpdateHostPlatform platform, std::optional<QString> installNote)
{
    LumetCopy copy;
    copy.titleTemplate = QStringLiteral("发现新版本 {v}");
    // The brand name is joined in here, while {v} and {size} stay in the templates as
    // placeholders.
    copy.requiredBody = QStringLiteral("这是必要更新，更新后才能继续使用 ") + BrandCopy::welcomeName() + QStringLiteral("。");
    copy.optionalBody = QStringLiteral("这是非必要更新，可以稍后再装。");
    copy.sizeTemplate = QStringLiteral("安装包大小 {size}");
    copy.notesHeading = QStringLiteral("更新说明");
    // An install note holding an empty string still replaces the platform's; only nullopt falls
    // back to it.
    copy.installNote = installNote ? *installNote : ovixInstallNoteFor(platform);
    copy.primaryLabel = QStringLiteral("立即更新");
    copy.fetchingLabel = QStringLiteral("正在获取更新信息…");
    copy.retryLabel = QStringLiteral("重试");
    copy.skipLabel = QStringLiteral("跳过此版本");
    copy.refreshLabel = QStringLiteral("刷新页面");
    copy.failureLine = QStringLiteral("更新没有成功，请重试。");
    copy.badgeOptionalTemplate = QStringLiteral("有新版本 {v}");
    copy.badgeRequired = QStringLiteral("必要更新");
    return copy;
}

LumetTheme ovixLumetTheme(const OvixTheme &theme)
{
    const SkinPalette &palette = theme.colours();
    LumetTheme lumet;
    lumet.text = palette.textPrimary;
    lumet.muted = palette.textSecondary;
    lumet.accent = OvixColors::accent();
    lumet.onAccent = OvixColors::onAccent();
    lumet.danger = OvixColors::danger();
    lumet.surface = palette.surface;
    lumet.scrim = twinShowerBarrierColor(theme.brightness());
    lumet.fontFamilies = theme.fontFamilies;
    return lumet;
}

// A snapshot of the window's theme at the call: following later changes is left to
// UpdateThemeBinding.
LumetTheme ovixLumetTheme(const QWidget *context)
{
    if (const WindowTheme *window = WindowTheme::of(context))
        return ovixLumetTheme(window->theme());
    return ovixLumetTheme(ovixSnowTheme());
}

} // namespace orvane
