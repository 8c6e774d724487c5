/*
 * Builds the display settings page and the appearance page that opens from it. Both draw their
 * rows from what the controllers and stores hold and write a change straight to them; the changed
 * signals lead back to refresh(), so neither page keeps a copy of the settings. The controllers
 * are held through QPointer and may be absent, in which case defaults are shown. The handlers test
 * their pointers again when they run, since a page or store may be gone by then.
 */
#include "phone/settings/display_pages.h"

#include "friends/friend_page_kit.h"
#include "ui/kit/dsk_switch.h"
#include "ui/prefs/dialog_motion_store.h"
#include "ui/prefs/font_weight_store.h"
#include "ui/prefs/skin_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

QString skinModeLabel(std::optional<SkinPreference> preference)
{
    switch (preference.value_or(SkinPreference::snow)) {
    case SkinPreference::system: return QStringLiteral("跟随系统");
    case SkinPreference::snow: return QStringLiteral("普通模式");
    case SkinPreference::dark: return QStringLiteral("深色模式");
    }
    return {};
}

SkinOptionLook skinOptionLook(const SkinController &skin, SkinPreference option)
{
    // Both flags stay false here, so the row of the last explicit choice loses its check mark as
    // well as its taps.
    if (skin.followSystem())
        return {};
    return {true, skin.lastExplicit() == option};
}

DisplayPage::DisplayPage(QPointer<SkinController> skin, QPointer<FontWeightController> weight, OvixTheme theme,
                         DialogMotionStore *motion, QWidget *parent)
    : SettingsPageFrame(std::move(theme), QStringLiteral("界面与显示"), parent), skin_(std::move(skin)),
      weight_(std::move(weight)), motion_(motion ? motion : &DialogMotionStore::instance())
{
    setObjectName(QStringLiteral("display-page"));
    // Either controller may be missing, and connecting to a null sender would only give a warning.
    // The motion store needs no such test, as the initialiser has already put the process's store
    // in place of null.
    if (skin_)
        connect(skin_, &SkinController::changed, this, &DisplayPage::refresh);
    if (weight_)
        connect(weight_, &FontWeightController::changed, this, &DisplayPage::refresh);
    connect(motion_, &DialogMotionStore::changed, this, &DisplayPage::refresh);
    // The page is first drawn with the values at hand. The load comes last, after the signal is
    // connected, so that a change it reports reaches refresh().
    refresh();
    motion_->load();
}

void DisplayPage::fill(QVBoxLayout *column)
{
    const OvixTheme &look = theme();
    QPointer<DisplayPage> self(this);
    column->addWidget(settingsRow(look, {.key = QStringLiteral("displayMode"),
                                         .title = QStringLiteral("深色模式"),
                                         .trailing = skinModeLabel(skin_ ? skin_->preference() : std::nullopt),
                                         .trailingKey = QStringLiteral("displayModeValue"),
                                         .action = [self] {
                                             // The controller and the theme are read from the page
                                             // at the tap, not captured when the row was built, so
                                             // the new page opens with what this page holds by
                                             // then.
                                             if (self)
                                                 pushSettingsPage(self, new AppearancePage(self->skin_, self->theme()),
                                                                  QStringLiteral("settingsAppearance"));
                                         }}));
    column->addWidget(settingsDivider(look, 16));
    QPointer<FontWeightController> weight = weight_;
    // The controller is tested twice for two different moments. The test here decides how the row
    // is built: without a controller it gets an empty handler. The one inside the handler covers a
    // controller deleted after the row was drawn.
    DskSwitch *bold = settingsSwitch(look, column, QStringLiteral("displayFontBold"), QStringLiteral("字体加粗"),
                                     std::nullopt, weight ? weight->bold() : true,
                                     weight ? std::function<void(bool)>([weight](bool on) {
                                         if (weight)
                                             weight->setBold(on);
                                     })
                                            : std::function<void(bool)>());
    // Without a weight controller the text stays bold: shown on and fixed.
    bold->setEnabled(bool(weight));
    QPointer<DialogMotionStore> motion = motion_;
    // Without a store the switch shows on, and its handler then does nothing. The handler holds
    // the store's pointer and not the page, so it doesn't depend on the page's lifetime.
    settingsSwitch(look, column, QStringLiteral("displayDialogMotion"), QStringLiteral("弹窗动画"),
                   QStringLiteral("打开时淡入上浮"), !motion || motion->enabled(), [motion](bool on) {
                       if (motion)
                           motion->setEnabled(on);
                   });
    column->addWidget(settingsGap(16));
}

AppearancePage::AppearancePage(QPointer<SkinController> skin, OvixTheme theme, QWidget *parent)
    : SettingsPageFrame(std::move(theme), QStringLiteral("深色模式"), parent), skin_(std::move(skin))
{
    setObjectName(QStringLiteral("appearance-page"));
    if (skin_)
        connect(skin_, &SkinController::changed, this, &AppearancePage::refresh);
    refresh();
}

void AppearancePage::fill(QVBoxLayout *column)
{
    const OvixTheme &look = theme();
    QPointer<SkinController> skin = skin_;
    // Without a controller this is false, yet the manual rows below stay disabled too, because
    // they then get a default SkinOptionLook.
    const bool follow = skin && skin->followSystem();
    // The whole row is the switch: a tap anywhere flips it.
    DskSwitch *toggle = settingsSwitch(look, column, QStringLiteral("skinFollowSystemSwitch"), QStringLiteral("跟随系统"),
                                       QStringLiteral("开启后，将跟随系统打开或关闭深色模式"), follow, [skin](bool on) {
                                           if (skin)
                                               skin->setFollowSystem(on);
                                       });
    // This relies on settingsSwitch() having placed the switch directly inside its row. If another
    // widget came between them, that widget would get the name instead, and a switch without a
    // parent would crash here.
    toggle->parentWidget()->setObjectName(QStringLiteral("skinFollowSystemRow"));
    toggle->setEnabled(bool(skin));
    column->addWidget(settingsSectionHeader(look, QStringLiteral("手动选择")));
    const std::pair<SkinPreference, QString> options[] = {{SkinPreference::snow, QStringLiteral("普通模式")},
                                                          {SkinPreference::dark, QStringLiteral("深色模式")}};
    bool first = true;
    for (const auto &entry : options) {
        const SkinPreference option = entry.first;
        const QString &title = entry.second;
        // The divider goes ahead of each row but the first, so two options give one divider and
        // none trails after the last row.
        if (!first)
            column->addWidget(settingsDivider(look, 16));
        first = false;
        const SkinOptionLook state = skin ? skinOptionLook(*skin, option) : SkinOptionLook{};
        SettingsRowSpec spec{.key = QStringLiteral("skinOption-") + skinPreferenceName(option),
                             .title = title,
                             .chevron = false,
                             .titleColour = state.enabled ? look.colours().textPrimary : look.colours().textHint};
        // A disabled row gets no action at all, besides being disabled below. The handler captures
        // the option by value, since the loop's variables are gone when the tap comes.
        if (state.enabled)
            spec.action = [skin, option] {
                if (skin)
                    skin->select(option);
            };
        FriendTapRow *row = settingsRow(look, spec);
        row->setEnabled(state.enabled);
        // The mark is added only to the checked row, so a new choice moves it by way of refresh(),
        // which draws the rows again.
        if (state.checked)
            row->line()->addWidget(settingsCheck(look, 22, QStringLiteral("skinOption-check")));
        column->addWidget(row);
    }
    column->addWidget(settingsGap(16));
}

} // namespace orvane
