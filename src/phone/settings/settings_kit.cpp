/*
 * Supplies the frame that settings pages derive from, along with the rows, labels, choice sheet
 * and navigation calls they are filled with. The frame's constructor makes the bar and an empty
 * list; the derived page then calls refresh, which runs its fill on the list's column. When the
 * window's theme changes, the frame drops its footer, builds bar and list anew and refreshes, in
 * that order. The row helpers keep no state: they build widgets from the theme and values passed
 * in, so a change shows after the next fill.
 */
#include "phone/settings/settings_kit.h"

#include "friends/friend_page_kit.h"
#include "friends/friend_screens.h"
#include "ui/kit/dsk_switch.h"
#include "ui/kit/twin_shower.h"
#include "ui/nav/page_stack.h"
#include "ui/window/window_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {
namespace {

class SettingsLine final : public QWidget
{
public:
    SettingsLine(QColor colour, int indent) : colour_(std::move(colour)), indent_(indent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The line starts at the indent and runs to the right edge: in a width of 360 with an
        // indent of 16 it covers 344 pixels.
        painter.fillRect(QRect(indent_, 0, width() - indent_, 1), colour_);
    }

private:
    QColor colour_;
    int indent_;
};

} // namespace

SettingsPageFrame::SettingsPageFrame(OvixTheme theme, QString title, QWidget *parent)
    : QWidget(parent), theme_(std::move(theme)), title_(std::move(title))
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // Makes Qt paint the palette's window colour, which build sets from the theme, behind the
    // whole page.
    setAutoFillBackground(true);
    build();
}

// Leaves the new list empty, so a refresh has to follow. The constructor cannot do that itself,
// because fill is pure virtual until the derived class is constructed.
void SettingsPageFrame::build()
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, theme_.pageBg);
    setPalette(colours);
    // A theme change may come from a click inside the old list: it goes after that event.
    for (QWidget *old : {static_cast<QWidget *>(bar_), static_cast<QWidget *>(list_)}) {
        if (old) {
            // Deletion waits for the event loop, so the old widgets are hidden now to keep them
            // from showing beside the new ones.
            old->hide();
            old->deleteLater();
        }
    }
    bar_ = new FriendPageBar(theme_, title_, {}, this);
    list_ = new FriendListBody(this);
    layout_->addWidget(bar_);
    layout_->addWidget(list_, 1);
}

void SettingsPageFrame::refresh()
{
    // The footer is made once and survives later refreshes. A page whose footer() gives null is
    // asked again each time, so it may supply one later.
    if (!footer_) {
        if (QWidget *made = footer()) {
            footer_ = made;
            layout_->addWidget(made);
        }
    }
    list_->refill([this](QVBoxLayout *column) {
        column->setSpacing(0);
        fill(column);
    });
}

// Has to run before build and refresh on a theme change. A footer left in place would keep its old
// colours, and the new bar and list would be added to the layout below it. Clearing the pointer
// lets refresh ask for a new one.
void SettingsPageFrame::dropFooter()
{
    if (footer_) {
        footer_->hide();
        footer_->deleteLater();
        footer_ = nullptr;
    }
}

void SettingsPageFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The page can be shown many times, for example after a page above it closes. One connection
    // is enough; more would rebuild the page several times for one change.
    if (themeBound_)
        return;
    WindowTheme *window = WindowTheme::of(this);
    // The flag is still unset here, so the next show tries again.
    if (!window)
        return;
    themeBound_ = true;
    // A skin or weight chosen on a page above re-colours this one at once.
    connect(window, &WindowTheme::changed, this, [this](const OvixTheme &theme) {
        theme_ = theme;
        dropFooter();
        build();
        refresh();
    });
    // The theme may have changed between construction and this first show, before the page was
    // listening. A difference in page background or main text colour rebuilds it; when both match,
    // the list already filled is kept.
    if (!(window->theme().pageBg == theme_.pageBg && window->theme().colours().textPrimary == theme_.colours().textPrimary)) {
        theme_ = window->theme();
        dropFooter();
        build();
        refresh();
    }
}

FriendTapRow *settingsRow(const OvixTheme &theme, const SettingsRowSpec &spec)
{
    // A subtitle that is present but empty still counts as a second line and gives the taller row.
    const bool twoLines = spec.subtitle.has_value();
    auto *row = new FriendTapRow(theme, spec.key, twoLines ? 64 : 56);
    row->setAccessibleName(spec.title);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // This stretch and its twin below the texts centre them in the row's height, with one line or
    // two.
    texts->addStretch(1);
    texts->addWidget(settingsLabel(theme, spec.title, 17, spec.titleColour.value_or(theme.colours().textPrimary)));
    if (twoLines)
        texts->addWidget(settingsLabel(theme, *spec.subtitle, 13, theme.colours().textSecondary, spec.subtitleKey));
    texts->addStretch(1);
    // Stretch 1 gives the texts the spare width, which puts the trailing value and then the
    // chevron at the right end.
    row->line()->addLayout(texts, 1);
    if (spec.trailing)
        row->line()->addWidget(settingsLabel(theme, *spec.trailing, 15, theme.colours().textSecondary, spec.trailingKey));
    if (spec.chevron)
        row->line()->addWidget(friendChevron(theme.colours().textHint));
    row->setAction(spec.action);
    return row;
}

// The column's widget owns the row and the row owns the switch, so the returned pointer is good
// only until the list is filled again.
DskSwitch *settingsSwitch(const OvixTheme &theme, QVBoxLayout *column, const QString &key, const QString &title,
                          const std::optional<QString> &caption, bool on, std::function<void(bool)> onChange)
{
    auto *row = new QWidget;
    auto *lines = new QVBoxLayout(row);
    lines->setContentsMargins(16, 6, 16, caption ? 10 : 6);
    lines->setSpacing(0);
    auto *toggle = new DskSwitch(title, theme.colours(), row);
    toggle->setObjectName(key);
    toggle->setAccessibleName(title);
    toggle->setMinimumHeight(44);
    // Set before the callback is attached, so showing the stored value cannot be taken for a
    // change and written back.
    toggle->setValue(on);
    toggle->setOnChange(std::move(onChange));
    lines->addWidget(toggle);
    if (caption) {
        QLabel *under = settingsLabel(theme, *caption, 13, theme.colours().textHint);
        under->setWordWrap(true);
        lines->addWidget(under);
    }
    column->addWidget(row);
    return toggle;
}

QWidget *settingsGap(int height)
{
    auto *gap = new QWidget;
    gap->setFixedHeight(height);
    return gap;
}

QWidget *settingsDivider(const OvixTheme &theme, int indent)
{
    return new SettingsLine(theme.divider, indent);
}

QLabel *settingsSectionHeader(const OvixTheme &theme, const QString &text, const QString &key)
{
    QLabel *header = settingsLabel(theme, text, 13, theme.colours().textSecondary, key);
    header->setContentsMargins(16, 14, 16, 6);
    // A label paints no background of its own by default; this and the window colour below make
    // the band.
    header->setAutoFillBackground(true);
    QPalette colours = header->palette();
    colours.setColor(QPalette::Window, theme.colours().softFill);
    header->setPalette(colours);
    return header;
}

QLabel *settingsLabel(const OvixTheme &theme, const QString &text, int pixelSize, const QColor &colour,
                      const QString &key)
{
    QLabel *label = friendLabel(theme, text, pixelSize, colour, key);
    // Rows take the clicks on their labels.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel *settingsCheck(const OvixTheme &theme, int pixelSize, const QString &key)
{
    QLabel *check = settingsLabel(theme, QStringLiteral("✓"), pixelSize, QColor::fromRgba(kSettingsAccent), key);
    // Gives assistive tools a word to read in place of the bare glyph.
    check->setAccessibleName(QStringLiteral("已选"));
    return check;
}

QCoro::Task<QVariant> settingsChoose(QWidget *anchor, OvixTheme theme, QList<SettingsChoice> rows)
{
    // The builder holds its own copies of theme and rows, so it does not depend on the caller's
    // objects when the sheet calls it.
    TwinShower::Builder builder = [theme, rows](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        spec.showClose = true;
        spec.contentPadding = QMargins(0, 0, 0, 8);
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        QPointer<TwinShowerRoute> sheet(&route);
        for (const SettingsChoice &choice : rows) {
            auto *row = new FriendTapRow(theme, choice.key, 52);
            row->setAccessibleName(choice.label);
            row->line()->setContentsMargins(24, 0, 24, 0);
            row->line()->addWidget(settingsLabel(theme, choice.label, 15, theme.colours().textPrimary), 1);
            if (choice.checked)
                row->line()->addWidget(settingsCheck(theme, 18));
            // The value is copied out of the loop's element, since the tap comes long after the
            // loop has ended. Popping the sheet with it ends the wait below: with values 1 and 2,
            // a tap on the second row returns 2.
            row->setAction([sheet, value = choice.value] {
                if (sheet)
                    sheet->pop(value);
            });
            column->addWidget(row);
        }
        spec.content = body;
        return spec;
    };
    co_return co_await TwinShower::show(anchor, theme, std::move(builder));
}

// Takes over the page in either case, so the caller must not delete it, nor use it after a push
// that found no stack. This is a plain function that hands back a task: the stack is looked up and
// the push begun before it returns. Without a stack the task gives an invalid value, the same type
// of answer a caller already awaits.
QCoro::Task<QVariant> pushSettingsPage(QWidget *from, QWidget *page, QString name)
{
    PageStack *stack = from ? PageStack::of(from) : nullptr;
    if (!stack) {
        delete page;
        return []() -> QCoro::Task<QVariant> { co_return QVariant(); }();
    }
    return stack->push(page, {std::move(name)});
}

void closeSettingsPage(QWidget *inside)
{
    PageRoute *route = PageRoute::of(inside);
    // Does nothing outside a stack or on its last page, which would leave the window empty. The
    // route is removed by itself and not popped, so the right page goes even when another one lies
    // above it.
    if (route && route->stack() && route->stack()->canPop())
        route->stack()->remove(route, {});
}

} // namespace orvane
