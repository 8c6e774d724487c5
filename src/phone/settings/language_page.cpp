/*
 * Shows the language choices as a list page and passes a tapped choice to the language store. A
 * state object, owned by the page, stands between the two: it reads the store when the page opens,
 * saves a choice and emits a change signal. The page answers that signal by filling the whole list
 * again, so the check mark comes from the store's present preference and not from the tapped row.
 * Languages that are not offered yet are listed as disabled rows with a pill.
 */
#include "phone/settings/language_page.h"

#include "friends/friend_page_kit.h"
#include "ui/kit/ovix_pressable.h"
#include "ui/prefs/language_catalog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {
namespace {

// The "即将支持" pill.
class LanguageSoonPill final : public QLabel
{
public:
    LanguageSoonPill(const OvixTheme &theme) : QLabel(QStringLiteral("即将支持")), fill_(theme.colours().softFill)
    {
        setTextFormat(Qt::PlainText);
        QFont small = theme.font(OvixTextRole::labelSmall);
        small.setPixelSize(12);
        setFont(small);
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, theme.colours().textSecondary);
        setPalette(colours);
        setContentsMargins(8, 2, 8, 2);
        // Fixed in both directions, the pill keeps the size of its text and margins when the row
        // has room to spare.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // The fill goes down first and the label then draws its text over it. The painter has to end
    // before the base call, because QLabel opens its own painter on the same widget and two may
    // not be active on it at once.
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        // Half the height as radius makes the ends half circles: a pill 20 high gets a radius of
        // 10.
        painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    QColor fill_;
};

} // namespace

LanguagePageState::LanguagePageState(LanguageStore &store, QObject *parent) : QObject(parent), store_(store) {}

// The page may be closed while the store is still reading. The guarded pointer, taken before the
// wait, is what the code after it checks, so no signal is sent from a deleted object.
QCoro::Task<void> LanguagePageState::start()
{
    QPointer<LanguagePageState> self(this);
    co_await store_.hydrate();
    if (self)
        Q_EMIT self->changed();
}

QCoro::Task<void> LanguagePageState::choose(LanguagePreference preference)
{
    QPointer<LanguagePageState> self(this);
    // The store outlives the signal below, while a slot might delete this object. After the
    // signal, only this local reference is used.
    LanguageStore &store = store_;
    store.save(preference);
    // Sent before the wait, so the page redraws from the new preference without standing still
    // until the write ends.
    Q_EMIT changed();
    co_await store.lastWrite();
}

// The frame's constructor makes the bar and an empty list but cannot call the virtual fill, so the
// first refresh has to come from here. The signal is connected before the read starts, or an
// answer that came at once would be missed. Until the stored choice is read, the list shows what
// the store holds now.
LanguagePage::LanguagePage(OvixTheme theme, LanguageStore &store, QWidget *parent)
    : SettingsPageFrame(std::move(theme), QStringLiteral("语言文化"), parent),
      state_(new LanguagePageState(store, this))
{
    setObjectName(QStringLiteral("language-page"));
    connect(state_, &LanguagePageState::changed, this, &LanguagePage::refresh);
    refresh();
    state_->start();
}

void LanguagePage::addOption(QVBoxLayout *column, LanguagePreference preference, const QString &key,
                             const QString &title, const std::optional<QString> &subtitle)
{
    const OvixTheme &look = theme();
    const bool chosen = state_->selected(preference);
    QPointer<LanguagePageState> state(state_);
    FriendTapRow *row = settingsRow(look, {.key = key,
                                           .title = title,
                                           .subtitle = subtitle,
                                           .chevron = false,
                                           .action = [state, preference] {
                                               if (state)
                                                   state->choose(preference);
                                           }});
    if (chosen) {
        // settingsRow adds the title before the subtitle, so the first label found is the title.
        // The check mark is a label too, and is added after this lookup.
        if (auto *titleLabel = row->findChild<QLabel *>()) {
            QFont font = titleLabel->font();
            font.setWeight(QFont::DemiBold);
            titleLabel->setFont(font);
        }
        QLabel *check = settingsCheck(look, 20, QStringLiteral("language-check"));
        row->line()->addWidget(check);
        new OvixSelectPop(check);
    }
    column->addWidget(row);
}

void LanguagePage::fill(QVBoxLayout *column)
{
    const OvixTheme &look = theme();
    QLabel *hint = settingsLabel(look, QStringLiteral("影响联络排序等"), 13, look.colours().textSecondary,
                                 QStringLiteral("languageHint"));
    hint->setContentsMargins(16, 12, 16, 4);
    column->addWidget(hint);
    column->addWidget(settingsSectionHeader(look, QStringLiteral("已支持"), QStringLiteral("languageSupported")));
    addOption(column, LanguagePreference::system, QStringLiteral("language-system"), QStringLiteral("跟随系统（默认）"),
              std::nullopt);
    for (const LanguageInfo &entry : LanguageCatalog::supported()) {
        // Without a preference value there is nothing to save for this entry. It is skipped before
        // the divider is added, so no stray line is left behind.
        if (!entry.preference)
            continue;
        column->addWidget(settingsDivider(look, 16));
        // A name that is the same in both forms is not shown twice. If both are "简体中文", the row
        // has one line and is 56 high; "English" with "英语" gives two lines and 64.
        const std::optional<QString> subtitle =
            entry.chineseName == entry.nativeName ? std::nullopt : std::optional<QString>(entry.chineseName);
        addOption(column, *entry.preference, QStringLiteral("language-") + languagePreferenceName(*entry.preference),
                  entry.nativeName, subtitle);
    }
    column->addWidget(settingsSectionHeader(look, QStringLiteral("更多语言 · 按使用人口排序（近似值）"),
                                            QStringLiteral("languageComingSoon")));
    // The section header sits right above the first row, so dividers go only between rows: three
    // languages get two lines.
    bool first = true;
    for (const LanguageInfo &entry : LanguageCatalog::comingSoon()) {
        if (!first)
            column->addWidget(settingsDivider(look, 16));
        first = false;
        FriendTapRow *row = settingsRow(
            look, {.key = QStringLiteral("language-more-") + entry.tag,
                   .title = entry.nativeName,
                   .subtitle = entry.chineseName + QStringLiteral(" · ") + LanguageCatalog::speakersLabel(entry.speakersMillions),
                   .chevron = false,
                   .titleColour = look.colours().textHint});
        // The text column has stretch 1 and the pill 0, so the texts take the spare width and the
        // pill stays at the right end.
        row->line()->addWidget(new LanguageSoonPill(look), 0, Qt::AlignVCenter);
        // A right-to-left name still starts where the other names start.
        if (auto *name = row->findChild<QLabel *>())
            name->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
        // One element for assistive tools: the name and that it is not offered yet.
        row->setAccessibleName(entry.chineseName + QStringLiteral("，即将支持"));
        // No action was given to this row either; disabling it also tells assistive tools that it
        // cannot be used.
        row->setEnabled(false);
        column->addWidget(row);
    }
    column->addWidget(settingsGap(24));
}

} // namespace orvane

#include "moc_language_page.cpp"
