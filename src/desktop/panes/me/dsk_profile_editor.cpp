/*
 * Builds the profile editor as a widget tree from what the page state says at that moment. Nothing
 * here listens for later changes, so a new status, error or name shows only in a newly built
 * editor. Taps go back to the state through guarded pointers, because a handler may run after the
 * state or the editor is gone. Field edits pass through the state's editField(), which gets a
 * callback that opens the one-field dialog over this editor.
 */
#include "desktop/panes/me/dsk_profile_editor.h"

#include "ui/kit/avatar.h"
#include "ui/kit/ovix_button.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"
#include "desktop/panes/me/dsk_settings_kit.h"
#include "desktop/panes/me/dsk_settings_state.h"
#include "desktop/panes/me/dsk_settings_text.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {
namespace {

// The editor's avatar: taps change it only while it is offered and nothing is saving.
class DskProfileAvatarButton final : public QAbstractButton {
public:
    DskProfileAvatarButton(QWidget *face, std::function<void()> action) : action_(std::move(action))
    {
        setObjectName(QStringLiteral("dsk-settings-avatar"));
        setAccessibleName(QStringLiteral("头像"));
        setFixedSize(face->size());
        face->setParent(this);
        face->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The cursor shows whether a tap does anything: with an empty action the button looks like
        // a plain picture and its clicks are ignored.
        if (action_)
            setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (action_)
                action_();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override { }

private:
    std::function<void()> action_;
};

// Lays out one row of label, value and, when an edit action is given, a button for it. An empty
// action leaves the button out, and an empty value shows kDskUnfilled.
QHBoxLayout *dskProfileLine(const QString &label, const QString &value, const QString &valueKey, const QString &editKey,
                            std::function<void()> edit)
{
    const SkinPalette &palette = dskSettingsPalette();
    auto *line = new QHBoxLayout;
    line->setSpacing(12);
    QLabel *name = dskSettingsLabel(label, QString(), 14, palette.textSecondary);
    name->setFixedWidth(48);
    line->addWidget(name);
    // The stretch of 1 gives the value all width left over by the label and the button, and longer
    // text is elided.
    line->addWidget(
        new DskSettingsElided(value.isEmpty() ? kDskUnfilled : value, valueKey, 14, palette.textPrimary, false), 1);
    if (edit) {
        auto *button = new OvixButton(ovixDarkTheme(), QStringLiteral("修改"), OvixButtonLook{OvixButtonVariant::text});
        button->setKey(editKey);
        button->setAction(std::move(edit));
        line->addWidget(button);
    }
    return line;
}

} // namespace

QWidget *dskProfileEditor(DskSettingsPageState &state, const WinPictureLoader &loader)
{
    const SkinPalette &palette = dskSettingsPalette();
    auto *editor = new QWidget;
    editor->setObjectName(QStringLiteral("dsk-settings-profile-editor"));
    auto *column = new QVBoxLayout(editor);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Two separate lifetimes are watched: guard follows the state and anchor the editor widget,
    // and either may end first.
    QPointer<DskSettingsPageState> guard(&state);
    QPointer<QWidget> anchor(editor);

    auto *back = new OvixButton(ovixDarkTheme(), QStringLiteral("返回"), OvixButtonLook{OvixButtonVariant::text});
    back->setKey(QStringLiteral("dsk-settings-profile-back"));
    // While a save runs the back button gets no action, so the editor is not closed from here in
    // the middle of it.
    if (!state.saving())
        back->setAction([guard] {
            if (guard)
                guard->closeEditor();
        });
    column->addWidget(back, 0, Qt::AlignLeft);

    auto *card = new DskSettingsCard;
    const QString nickname = state.nickname();
    // The placeholder counts as no name here, otherwise its first character could end up as the
    // avatar's glyph.
    const QString glyph
        = nickname.isEmpty() || nickname == kDskUnfilled ? QStringLiteral("欧") : dskOwnAvatarGlyph(nickname);
    const std::optional<QString> url = state.profile() ? state.profile()->avatarUrl : std::nullopt;
    std::function<void()> change;
    // Saving is checked twice: here it decides whether the avatar looks tappable, and in the
    // handler it covers a save that began after this editor was built.
    if (state.mayChangeAvatar() && !state.saving())
        change = [guard] {
            if (guard && !guard->saving())
                dskSettingsDetach(guard->changeAvatar());
        };
    card->column()->addWidget(new DskProfileAvatarButton(dskOwnAvatar(72, glyph, url, loader), change), 0,
                              Qt::AlignHCenter);
    // Depends only on whether the change is offered, so the hint stays in place during a save and
    // the card does not jump.
    if (state.mayChangeAvatar()) {
        QLabel *hint = dskSettingsLabel(QStringLiteral("点头像更换"), QString(), 12, palette.textHint);
        card->column()->addWidget(hint, 0, Qt::AlignHCenter);
    }
    // Makes the edit action for one field, or an empty one when editing is not allowed, which
    // makes dskProfileLine drop the button. The reference to state is used only while the editor
    // is being built; the returned handler keeps just the guarded pointers and the field.
    const auto editOf = [&state, guard, anchor](DskProfileField field) -> std::function<void()> {
        if (!state.mayEdit())
            return {};
        return [guard, anchor, field] {
            // Unlike the avatar, the edit buttons keep their action during a save, and the tap is
            // turned away here.
            if (!guard || guard->saving())
                return;
            // The state supplies the field's spec and its initial text, and this callback only
            // adds where to show the dialog. If the editor is gone by then, the anchor is null and
            // the dialog function answers none without showing anything.
            dskSettingsDetach(guard->editField(field, [anchor](DskProfileFieldSpec spec, QString initial) {
                return showDskProfileFieldDialog(anchor.data(), std::move(spec), std::move(initial));
            }));
        };
    };
    card->column()->addLayout(dskProfileLine(QStringLiteral("昵称"), nickname, QStringLiteral("dsk-settings-nickname"),
                                             QStringLiteral("dsk-settings-nickname-edit"),
                                             editOf(DskProfileField::nickname)));
    card->column()->addLayout(
        dskProfileLine(QStringLiteral("签名"), state.signature(), QStringLiteral("dsk-settings-signature"),
                       QStringLiteral("dsk-settings-signature-edit"), editOf(DskProfileField::signature)));
    // Status and error are independent, so both lines can appear, the status above the error.
    if (state.status())
        card->column()->addWidget(dskSettingsLabel(*state.status(), QStringLiteral("dsk-settings-profile-status"), 13,
                                                   palette.textSecondary));
    if (state.error()) {
        QLabel *error
            = dskSettingsLabel(*state.error(), QStringLiteral("dsk-settings-profile-error"), 13, palette.danger);
        error->setWordWrap(true);
        card->column()->addWidget(error);
    }
    column->addWidget(card);
    return editor;
}

} // namespace orvane
