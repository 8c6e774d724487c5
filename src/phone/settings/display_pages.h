#pragma once

#include "phone/settings/settings_kit.h"
#include "ui/prefs/skin_store.h"

#include <QPointer>
#include <optional>

namespace orvane {

class DialogMotionStore;
class FontWeightController;
class SkinController;

// "跟随系统", "普通模式" (snow or nothing) or "深色模式".
QString skinModeLabel(std::optional<SkinPreference> preference);

// How the appearance page draws one manual row.
struct SkinOptionLook
{
    bool enabled = false;
    bool checked = false;

    bool operator==(const SkinOptionLook &) const = default;
};
// Manual rows take taps only while the skin does not follow the system; the last explicit
// choice carries the check mark then.
SkinOptionLook skinOptionLook(const SkinController &skin, SkinPreference option);

// "界面与显示": the dark-mode entry with its mode label, bold text and the dialog animation.
// The shell owns the settings; the page shows and changes them, and every window takes a
// change at once.
class DisplayPage final : public SettingsPageFrame
{
public:
    // `motion`: the engine's dialog-motion store; the process's when none.
    DisplayPage(QPointer<SkinController> skin, QPointer<FontWeightController> weight, OvixTheme theme,
                DialogMotionStore *motion = nullptr, QWidget *parent = nullptr);

protected:
    void fill(QVBoxLayout *column) override;

private:
    QPointer<SkinController> skin_;
    QPointer<FontWeightController> weight_;
    QPointer<DialogMotionStore> motion_;
};

// "深色模式": follow the system, or a manual light or dark skin.
class AppearancePage final : public SettingsPageFrame
{
public:
    AppearancePage(QPointer<SkinController> skin, OvixTheme theme, QWidget *parent = nullptr);

protected:
    void fill(QVBoxLayout *column) override;

private:
    QPointer<SkinController> skin_;
};

} // namespace orvane
