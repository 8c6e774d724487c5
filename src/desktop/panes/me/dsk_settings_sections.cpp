/*
 * Builds the widget trees for the account, notify, general, files and about groups, along with the
 * hidden-storage and logout dialogs. Sections read the state while they are built and do not
 * update a row later, because the page builds the section anew when the state changes. Taps go
 * back to the state through callbacks, and coroutines are started with dskSettingsDetach(). Since
 * a rebuild can delete a section while a dialog or operation is pending, callbacks hold QPointers
 * to the state and the anchor widget instead of plain pointers.
 */
#include "desktop/panes/me/dsk_settings_sections.h"

#include "ui/kit/avatar.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_toast.h"
#include "ui/kit/twin_shower.h"
#include "ui/theme/app_colors.h"
#include "core/base/brand.h"
#include "ui/kit/dsk_switch.h"
#include "desktop/panes/me/dsk_settings_kit.h"
#include "desktop/panes/me/dsk_settings_state.h"
#include "desktop/panes/me/dsk_settings_text.h"
#include "notices/push_desktop_mutex_switch.h"
#include "update/version_policy.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {
namespace {

// Hands back two things: the section as the result and its layout through the reference, for the
// caller to fill. The section has no parent until the page's layout adopts it.
QWidget *dskSectionColumn(QVBoxLayout *&column)
{
    auto *section = new QWidget;
    column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    return section;
}

QCoro::Task<void> dskChangePush(QPointer<PushDesktopMutexSwitch> push, bool on)
{
    // Where the change went matters to nobody here: the switch shows the outcome.
    if (push)
        co_await push->change(on);
}

// Not offered without a session. The switch shows the value one side took; a tap only asks.
QWidget *dskPushDesktopMutexRow(PushDesktopMutexSwitch &push, const SkinPalette &palette)
{
    if (!push.visible())
        return nullptr;
    auto *row = new DskSwitch(PushDesktopMutexSwitch::kTitle, palette);
    row->setObjectName(PushDesktopMutexSwitch::kKey);
    row->setAccessibleName(PushDesktopMutexSwitch::kTitle);
    row->setValue(push.value());
    // The push object arrives by reference from the state, so the callback keeps a guarded pointer
    // that turns null when the object goes.
    row->setOnChange([guard = QPointer<PushDesktopMutexSwitch>(&push)](bool on) {
        if (guard)
            dskSettingsDetach(dskChangePush(guard, on));
    });
    return row;
}

QLabel *dskSectionNote(const QString &text, const QString &key = QString())
{
    QLabel *note = dskSettingsLabel(text, key, 12, dskSettingsPalette().textHint);
    note->setWordWrap(true);
    return note;
}

// Turns the dialog's result into yes or no. Only a valid value that converts to true is a yes; an
// invalid one, such as dskLogoutGone() gives, is a no.
QCoro::Task<bool> dskLogoutAnswer(QCoro::Task<QVariant> shown)
{
    const QVariant answer = co_await std::move(shown);
    co_return answer.isValid() && answer.toBool();
}

// The answer when the page went before the question could be asked.
QCoro::Task<QVariant> dskLogoutGone()
{
    co_return QVariant();
}

// The storage mode picked in the chooser, none when it was closed.
QCoro::Task<std::optional<HiddenStorageMode>> dskPickHiddenStorage(QPointer<QWidget> anchor)
{
    if (!anchor)
        co_return std::nullopt;
    const OvixTheme theme = ovixDarkTheme();
    // Fills the dialog's route when the dialog is shown. The rows outlive this call, so their taps
    // hold copies of the sheet pointer and the mode, while the add helper is used only inside it
    // and may capture by reference.
    TwinShower::Builder builder = [theme](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        route.setObjectName(QStringLiteral("dsk-hidden-storage-dialog"));
        auto *rows = new QWidget;
        auto *column = new QVBoxLayout(rows);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        QPointer<TwinShowerRoute> sheet(&route);
        const auto add = [&](const QString &label, const QString &key, HiddenStorageMode mode) {
            column->addWidget(new DskSettingsAction(label, key, false, [sheet, mode] {
                if (sheet)
                    sheet->pop(QVariant(int(mode)));
            }));
        };
        add(DskSettingsPageState::kHiddenDevice, QStringLiteral("hiddenStorage-device"), HiddenStorageMode::device);
        add(DskSettingsPageState::kHiddenCloud, QStringLiteral("hiddenStorage-cloud"), HiddenStorageMode::cloud);
        spec.content = rows;
        spec.shape = TwinShowerRadii{8, 8, 8, 8};
        return spec;
    };
    const QVariant answer = co_await TwinShower::show(anchor.data(), theme, std::move(builder));
    // Without a valid answer no mode is passed on, and the caller leaves the setting alone.
    if (!answer.isValid())
        co_return std::nullopt;
    // Only cloud's number gives cloud; any other valid answer is read as device.
    co_return answer.toInt() == int(HiddenStorageMode::cloud) ? HiddenStorageMode::cloud : HiddenStorageMode::device;
}

// Runs the whole change: ask, set, and report a refusal. The state and the anchor are guarded
// separately because either may go during the two waits.
QCoro::Task<void> dskChooseHiddenStorage(QPointer<DskSettingsPageState> state, QPointer<QWidget> anchor)
{
    const std::optional<HiddenStorageMode> mode = co_await dskPickHiddenStorage(anchor);
    if (!mode || !state)
        co_return;
    const bool changed = co_await state->setHiddenStorage(*mode);
    // The toast needs a widget to appear on, so a failure that comes after the section was deleted
    // is not shown.
    if (!changed && anchor) {
        if (const QPointer<OvixToast> toast =
                showOvixToast(anchor.data(), DskSettingsPageState::kHiddenNotChanged, ovixSnowTheme()))
            toast->holdFor(DskSettingsPageState::kHiddenNotChangedShown);
    }
}

} // namespace

// An ordinary function, not a coroutine: it sets up the dialog and returns the wrapped task
// without waiting. The builder holds its own copy of the theme, so it does not depend on this
// call's locals.
QCoro::Task<bool> dskConfirmLogout(QWidget *anchor)
{
    // The anchor may have been deleted between the tap and the question. The answer is then no,
    // given through the same kind of task as a real one.
    if (!anchor)
        return dskLogoutAnswer(dskLogoutGone());
    const OvixTheme theme = ovixDarkTheme();
    TwinShower::Builder builder = [theme](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        spec.title = QStringLiteral("退出登录");
        route.setObjectName(QStringLiteral("dsk-logout-dialog"));
        QLabel *text = dskSettingsLabel(QStringLiteral("退出后需重新登录才能使用。"), QString(), 14,
                                        theme.colours().textSecondary);
        text->setWordWrap(true);
        spec.content = text;
        // The buttons keep a guarded pointer, so a tap after the route is gone does nothing.
        QPointer<TwinShowerRoute> sheet(&route);
        auto *cancel = new OvixButton(theme, QStringLiteral("取消"), OvixButtonLook{OvixButtonVariant::text});
        cancel->setAction([sheet] {
            if (sheet)
                sheet->pop(QVariant(false));
        });
        OvixButtonLook danger{OvixButtonVariant::text};
        danger.foreground = theme.colours().danger;
        auto *confirm = new OvixButton(theme, QStringLiteral("退出登录"), danger);
        confirm->setKey(QStringLiteral("dsk-logout-confirm"));
        confirm->setAction([sheet] {
            if (sheet)
                sheet->pop(QVariant(true));
        });
        spec.actions = {cancel, confirm};
        spec.shape = TwinShowerRadii{8, 8, 8, 8};
        return spec;
    };
    return dskLogoutAnswer(TwinShower::show(anchor, theme, std::move(builder)));
}

// Shows who is signed in, then the profile, blocklist and sign-out rows. Profile and blocklist
// stay in place with an empty action when they are not available, while sign-out is left out
// altogether.
QWidget *dskSettingsAccountSection(DskSettingsPageState &state, const WinPictureLoader &loader)
{
    const SkinPalette &palette = dskSettingsPalette();
    QVBoxLayout *column = nullptr;
    QWidget *section = dskSectionColumn(column);
    QPointer<DskSettingsPageState> guard(&state);

    auto *card = new DskSettingsCard;
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    const QString name = state.nameLine();
    // Without a loaded profile there is no address, and the avatar is built from the name line's
    // glyph alone.
    const std::optional<QString> url = state.profile() ? state.profile()->avatarUrl : std::nullopt;
    row->addWidget(dskOwnAvatar(48, dskOwnAvatarGlyph(name), url, loader), 0, Qt::AlignVCenter);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(4);
    // Equal stretches above and below keep the text centred beside the 48 pixel avatar, with or
    // without the account line.
    lines->addStretch(1);
    lines->addWidget(new DskSettingsElided(name, QStringLiteral("dsk-settings-name"), 16, palette.textPrimary, true));
    if (const std::optional<QString> account = state.accountLine())
        lines->addWidget(dskSettingsLabel(*account, QStringLiteral("dsk-settings-id"), 12, palette.textSecondary));
    lines->addStretch(1);
    row->addLayout(lines, 1);
    card->column()->addLayout(row);
    column->addWidget(card);

    std::function<void()> openProfile;
    if (state.hasSession())
        openProfile = [guard] {
            if (guard)
                guard->openEditor();
        };
    column->addWidget(
        new DskSettingsAction(QStringLiteral("个人资料"), QStringLiteral("dsk-settings-profile"), false, openProfile));
    std::function<void()> openBlocklist;
    if (state.blocklistOffered()) {
        // The anchor is the section itself, which the next rebuild replaces; the guarded pointer
        // turns null once it is deleted.
        QPointer<QWidget> anchor(section);
        openBlocklist = [guard, anchor] {
            if (guard && anchor)
                guard->openBlocklist(anchor);
        };
    }
    column->addWidget(
        new DskSettingsAction(QStringLiteral("黑名单"), QStringLiteral("dsk-settings-blocklist"), false, openBlocklist));
    if (state.signOutOffered()) {
        QPointer<QWidget> anchor(section);
        column->addWidget(new DskSettingsAction(
            QStringLiteral("退出登录"), QStringLiteral("dsk-settings-logout"), true, [guard, anchor] {
                // Tested at the tap, not at build time, so a second tap while an operation runs
                // starts nothing.
                if (!guard || guard->working())
                    return;
                // The question is passed as a callable, so signOut() decides when to ask. The
                // anchor is looked up at that moment, and dskConfirmLogout() handles a null one.
                dskSettingsDetach(guard->signOut([anchor] { return dskConfirmLogout(anchor.data()); }));
            }));
    }
    return section;
}

// Puts the sound, banner and push switches on one card. The sound and banner switches start from
// the value the state holds now and pass a flip to its setter without waiting for the result.
QWidget *dskSettingsNotifySection(DskSettingsPageState &state)
{
    const SkinPalette &palette = dskSettingsPalette();
    QVBoxLayout *column = nullptr;
    QWidget *section = dskSectionColumn(column);
    QPointer<DskSettingsPageState> guard(&state);
    auto *card = new DskSettingsCard;
    auto *sound = new DskSwitch(QStringLiteral("消息提示音"), palette);
    sound->setObjectName(QStringLiteral("dsk-settings-sound"));
    sound->setValue(state.ring());
    sound->setOnChange([guard](bool on) {
        if (guard)
            dskSettingsDetach(guard->setRing(on));
    });
    card->column()->addWidget(sound);
    // The note appears only while no ring storage is connected, and tells the user that the switch
    // then counts on this machine alone.
    if (!state.ringConnected())
        card->column()->addWidget(dskSectionNote(QStringLiteral("还没接到通知响铃的存储，这个开关只留在本机。"),
                                                 QStringLiteral("dsk-settings-sound-gap")));
    auto *banner = new DskSwitch(QStringLiteral("桌面通知"), palette);
    banner->setObjectName(QStringLiteral("dsk-settings-banner"));
    banner->setValue(state.desktopNotify());
    banner->setOnChange([guard](bool on) {
        if (guard)
            dskSettingsDetach(guard->setDesktopNotify(on));
    });
    card->column()->addWidget(banner);
    // Null means the push switch is not visible, and the card then ends with the banner switch.
    if (QWidget *push = dskPushDesktopMutexRow(state.pushSwitch(), palette))
        card->column()->addWidget(push);
    column->addWidget(card);
    return section;
}

// Stacks three cards: the storage mode, a read-only line on closing the main window, and the
// shortcut list. Only the first can start anything; preferCommandKey goes to dskShortcutRows() and
// affects nothing else here.
QWidget *dskSettingsGeneralSection(DskSettingsPageState &state, bool preferCommandKey)
{
    const SkinPalette &palette = dskSettingsPalette();
    QVBoxLayout *column = nullptr;
    QWidget *section = dskSectionColumn(column);

    // Where hidden conversations are kept: this device only, or the account's cloud records.
    // The row is the title with the mode below it; without a signed-in controller it only shows.
    std::function<void()> pickStorage;
    if (state.hiddenStorageOffered()) {
        QPointer<DskSettingsPageState> guard(&state);
        QPointer<QWidget> anchor(section);
        pickStorage = [guard, anchor] {
            if (guard)
                dskSettingsDetach(dskChooseHiddenStorage(guard, anchor));
        };
    }
    // One tappable card: the title on the left, the mode on the right.
    auto *hidden = new DskSettingsAction(QString(), QStringLiteral("settings-hidden-storage"), false, pickStorage);
    // The constructor took the accessible name from the empty label, so it is set by hand. The
    // label has to stay empty because paintEvent() would draw it centred under the two child
    // labels.
    hidden->setAccessibleName(QStringLiteral("隐藏会话（存储）模式"));
    // Replaces the constructor's 44 pixels; the background is painted from rect() and grows along.
    hidden->setFixedHeight(52);
    auto *hiddenRow = new QHBoxLayout(hidden);
    hiddenRow->setContentsMargins(16, 0, 16, 0);
    const auto passive = [](QLabel *label) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents); // taps reach the card
        return label;
    };
    hiddenRow->addWidget(
        passive(dskSettingsLabel(QStringLiteral("隐藏会话（存储）模式"), QString(), 14, palette.textPrimary, true)));
    hiddenRow->addStretch(1);
    hiddenRow->addWidget(passive(dskSettingsLabel(state.hiddenStorageLabel(),
                                                  QStringLiteral("settings-hidden-storage-value"), 14,
                                                  palette.textSecondary)));
    column->addWidget(hidden);

    auto *close = new DskSettingsCard;
    auto *closeRow = new QHBoxLayout;
    closeRow->addWidget(dskSettingsLabel(QStringLiteral("关闭主窗"), QString(), 14, palette.textPrimary));
    closeRow->addStretch(1);
    closeRow->addWidget(dskSettingsLabel(QStringLiteral("最小化到托盘"), QStringLiteral("dsk-settings-close-policy"),
                                         14, palette.textSecondary));
    close->column()->addLayout(closeRow);
    close->column()->addWidget(dskSectionNote(QStringLiteral("拍板行为，不能在这里改。")));
    column->addWidget(close);

    auto *keys = new DskSettingsCard;
    keys->column()->addWidget(dskSettingsLabel(QStringLiteral("快捷键"), QStringLiteral("dsk-settings-shortcuts"), 14,
                                               palette.textPrimary, true));
    // A shortcut's id becomes part of its label's object name; the chord gets an empty key and so
    // stays unnamed.
    for (const DskShortcutRow &shortcut : dskShortcutRows(preferCommandKey)) {
        auto *line = new QHBoxLayout;
        line->addWidget(
            dskSettingsLabel(shortcut.label, QStringLiteral("dsk-shortcut-") + shortcut.id, 13, palette.textSecondary));
        line->addStretch(1);
        line->addWidget(dskSettingsLabel(shortcut.chord, QString(), 13, palette.textPrimary));
        keys->column()->addLayout(line);
    }
    keys->column()->addWidget(dskSectionNote(dskShortcutNote(), QStringLiteral("dsk-settings-shortcut-note")));
    column->addWidget(keys);
    return section;
}

// Shows the save folder with a button to change it, and a row for the storage view. The folder
// text is read once here, so a new folder shows after the next rebuild.
QWidget *dskSettingsFilesSection(DskSettingsPageState &state)
{
    const SkinPalette &palette = dskSettingsPalette();
    QVBoxLayout *column = nullptr;
    QWidget *section = dskSectionColumn(column);
    QPointer<DskSettingsPageState> guard(&state);

    auto *card = new DskSettingsCard;
    card->column()->addWidget(
        dskSettingsLabel(QStringLiteral("下载 / 保存目录"), QString(), 14, palette.textPrimary, true));
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    const QString dir = state.downloadDir();
    // An empty path means no folder is set, and the placeholder takes its place.
    QLabel *folder = dskSettingsLabel(dir.isEmpty() ? kDskNotSet : dir, QStringLiteral("dsk-settings-download-dir"), 13,
                                      palette.textSecondary);
    folder->setWordWrap(true);
    row->addWidget(folder, 1);
    auto *change = new OvixButton(ovixDarkTheme(), QStringLiteral("更换"), OvixButtonLook{OvixButtonVariant::tonal});
    change->setKey(QStringLiteral("dsk-settings-download-change"));
    change->setAction([guard] {
        // Busy is checked per tap: while working() holds, another folder change is not started.
        if (guard && !guard->working())
            dskSettingsDetach(guard->changeFolder());
    });
    row->addWidget(change, 0, Qt::AlignVCenter);
    card->column()->addLayout(row);
    card->column()->addWidget(dskSectionNote(QStringLiteral("更换后记在本机。发送和另存为仍走原来的文件通路。")));
    column->addWidget(card);
    std::function<void()> openStorage;
    if (state.storageOffered()) {
        QPointer<QWidget> anchor(section);
        openStorage = [guard, anchor] {
            if (guard && anchor)
                guard->openStorage(anchor);
        };
    }
    column->addWidget(
        new DskSettingsAction(QStringLiteral("存储空间"), QStringLiteral("dsk-settings-storage"), false, openStorage));
    return section;
}

// Takes no state, unlike the other sections: what it shows comes from the brand and the running
// version.
QWidget *dskSettingsAboutSection()
{
    const SkinPalette &palette = dskSettingsPalette();
    QVBoxLayout *column = nullptr;
    QWidget *section = dskSectionColumn(column);
    auto *card = new DskSettingsCard;
    card->column()->addWidget(dskSettingsLabel(Brand::current().displayName, QString(), 16, palette.textPrimary, true));
    card->column()->addWidget(dskSettingsLabel(QStringLiteral("版本 ") + QLatin1String(kRunningVersion),
                                               QStringLiteral("dsk-settings-version"), 13, palette.textSecondary));
    const QString line = Brand::current().copyright.trimmed();
    card->column()->addWidget(
        dskSettingsLabel(line.isEmpty() ? QStringLiteral("© ") + Brand::current().displayName : line,
                         QStringLiteral("dsk-settings-copy"), 12, palette.accentText));
    column->addWidget(card);
    return section;
}

} // namespace orvane
