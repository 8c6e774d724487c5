// The one-field dialog of the profile editor.
#include "desktop/panes/me/dsk_profile_editor.h"

#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"
#include "desktop/panes/me/dsk_settings_kit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane {
namespace {

// Characters as the counter and the field's limit count them: code points.
qsizetype dskFieldCharacters(const QString &text)
{
    // QString::size() counts UTF-16 units, so an emoji beyond the basic plane would count as two
    // there; here it counts as one.
    return text.toUcs4().size();
}

// Shortens by code points, so a surrogate pair is never split: with a limit of 2, "a😀b" has three
// points and becomes "a😀". Text within the limit comes back unchanged, which lets callers compare
// the result to see whether anything was cut.
QString dskFieldCut(const QString &text, int maxCharacters)
{
    const QList<uint> points = text.toUcs4();
    if (points.size() <= maxCharacters)
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), maxCharacters);
}

// Translates the sheet's result. An invalid variant means closed without saving and gives none,
// while an empty string is a valid variant and stays an empty text, so the two can be told apart.
// The task is taken by value, so this coroutine owns it while waiting.
QCoro::Task<std::optional<QString>> dskFieldAnswer(QCoro::Task<QVariant> shown)
{
    const QVariant answer = co_await std::move(shown);
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toString();
}

// The field in the dialog's dark colours.
void dskFieldColours(QWidget *field, const SkinPalette &palette)
{
    QPalette colours = field->palette();
    colours.setColor(QPalette::Base, palette.neutralFill);
    colours.setColor(QPalette::Text, palette.textPrimary);
    colours.setColor(QPalette::PlaceholderText, palette.textHint);
    field->setPalette(colours);
}

// An answer that is ready at once and says dismissed, for when there is no window to show the
// dialog over.
QCoro::Task<QVariant> dskFieldGone()
{
    co_return QVariant();
}

} // namespace

// Not a coroutine itself: it prepares the builder and returns the task of dskFieldAnswer, so a
// missing anchor and a dismissed dialog reach the caller in the same form.
QCoro::Task<std::optional<QString>> showDskProfileFieldDialog(QWidget *anchor, DskProfileFieldSpec spec,
                                                              QString initial)
{
    if (!anchor)
        return dskFieldAnswer(dskFieldGone());
    const OvixTheme theme = ovixDarkTheme();
    // Everything is captured by value, since the builder is handed on and must not depend on this
    // function's parameters.
    TwinShower::Builder builder = [theme, spec, initial](TwinShowerRoute &route) {
        const SkinPalette &palette = theme.colours();
        TwinShowerSpec sheet;
        sheet.title = spec.title;
        route.setObjectName(QStringLiteral("dsk-settings-field-dialog"));
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        QWidget *field = nullptr;
        // Lets the save button read the text without knowing which of the two field types was
        // made.
        std::function<QString()> read;
        QLabel *counter = dskSettingsLabel(QString(), QString(), 12, palette.textHint);
        counter->setAlignment(Qt::AlignRight);
        const auto count = [counter, spec](const QString &text) {
            counter->setText(QStringLiteral("%1/%2").arg(dskFieldCharacters(text)).arg(spec.maxLength));
        };
        if (spec.lines <= 1) {
            auto *line = new QLineEdit(initial);
            line->setMinimumWidth(320);
            // textEdited fires only for the user's input, so the setText() below does not call
            // this handler again.
            QObject::connect(line, &QLineEdit::textEdited, line, [line, spec, count](const QString &text) {
                const QString cut = dskFieldCut(text, spec.maxLength);
                if (cut != text)
                    line->setText(cut);
                count(cut);
            });
            read = [line] { return line->text(); };
            field = line;
        } else {
            auto *box = new QPlainTextEdit(initial);
            box->setMinimumWidth(320);
            // Shows the wanted number of lines plus 12 pixels: 3 lines with a spacing of 16 give a
            // height of 60.
            box->setFixedHeight(box->fontMetrics().lineSpacing() * spec.lines + 12);
            // textChanged also fires for setPlainText(), so a cut runs this handler once more
            // inside itself. That inner run finds the text within the limit, cuts nothing and
            // ends. With a limit of 30 and 31 characters, both runs count 30/30.
            QObject::connect(box, &QPlainTextEdit::textChanged, box, [box, spec, count] {
                const QString text = box->toPlainText();
                const QString cut = dskFieldCut(text, spec.maxLength);
                if (cut != text)
                    box->setPlainText(cut);
                count(cut);
            });
            read = [box] { return box->toPlainText(); };
            field = box;
        }
        dskFieldColours(field, palette);
        field->setObjectName(spec.fieldKey);
        field->setAccessibleName(spec.title);
        // The starting text was set before the handlers were connected, so the counter needs this
        // first call.
        count(initial);
        column->addWidget(field);
        column->addWidget(counter);
        QLabel *error = dskSettingsLabel(QString(), QStringLiteral("dsk-settings-field-error"), 12, palette.danger);
        error->setWordWrap(true);
        // Hidden until a check fails, so the empty label takes no room in the sheet.
        error->hide();
        column->addWidget(error);
        sheet.content = content;
        // Focused as soon as the sheet is up.
        QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });

        QPointer<TwinShowerRoute> route2(&route);
        auto *cancel = new OvixButton(theme, QStringLiteral("取消"), OvixButtonLook{OvixButtonVariant::text});
        // Popping without a value is what reaches the caller as none.
        cancel->setAction([route2] {
            if (route2)
                route2->pop();
        });
        auto *save = new OvixButton(theme, QStringLiteral("保存"), OvixButtonLook{OvixButtonVariant::text});
        save->setKey(spec.saveKey);
        save->setAction([route2, read, error, spec] {
            // Checked before anything else, because read and error hold plain pointers to widgets
            // of the dialog.
            if (!route2)
                return;
            // The check yields either a problem or the text to save. A problem is shown and the
            // dialog stays open with the input untouched; otherwise the checked text is returned,
            // which need not equal what was typed.
            const auto checked = dskCheckProfileField(spec, read());
            if (const auto *problem = std::get_if<DskProfileFieldError>(&checked)) {
                error->setText(problem->text);
                error->show();
                return;
            }
            route2->pop(QVariant(std::get<QString>(checked)));
        });
        sheet.actions = {cancel, save};
        sheet.shape = TwinShowerRadii{8, 8, 8, 8};
        return sheet;
    };
    return dskFieldAnswer(TwinShower::show(anchor, theme, std::move(builder)));
}

} // namespace orvane
