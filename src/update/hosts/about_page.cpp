/*
 * Shows the about and update page in two steps: build() lays out a fresh widget tree for a theme,
 * and refresh() fills it from the page model and shows or hides its parts. The model's changed
 * signal leads to refresh(), and the theme binding leads to build(), which ends in refresh(). When
 * the page is shown or reparented, it looks up the update controller and the route again. The top
 * bar lives outside the scrolled body and is replaced only when its title, its back control or the
 * theme changes.
 */
#include "update/hosts/about_page.h"

#include "ui/kit/brand_mark.h"
#include "ui/kit/ovix_button.h"
#include "ui/nav/page_stack.h"
#include "ui/theme/ovix_scaffold.h"
#include "core/base/brand.h"
#include "lumet/lumet_label.h"
#include "lumet/lumet_update_badge.h"
#include "update/hosts/about_download_area.h"
#include "update/hosts/about_marks.h"
#include "update/hosts/about_page_model.h"
#include "update/hosts/ovix_lumet_style.h"
#include "update/hosts/update_scope.h"
#include "update/hosts/update_theme_binding.h"
#include "update/update_controller.h"
#include "update/update_versions.h"
#include "update/version_policy.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {
namespace {

QLabel *aboutLabel(const OvixTheme &theme, OvixTextRole role, const QColor &colour, QWidget *parent)
{
    QLabel *label = lumetLabel(theme.font(role), colour, parent);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

OvixButton *aboutTextButton(const OvixTheme &theme, const QString &label, const QString &key, QWidget *parent)
{
    OvixButtonLook look{OvixButtonVariant::text, OvixButtonSize::small};
    look.foreground = theme.colours().link;
    auto *button = new OvixButton(theme, label, look);
    button->setParent(parent);
    button->setKey(key);
    return button;
}

// Escapes the three parts one by one, so a link text such as "A&B" becomes "A&amp;B" while the
// anchor around it stays markup. The two-argument arg() fills both places in one pass, so a "%1"
// inside the link text is not replaced again. The href is a mere placeholder: the label reports
// the click through linkActivated, and the model picks the address.
QString aboutCopyrightHtml(const AboutCopyrightParts &parts, const QColor &link)
{
    return parts.before.toHtmlEscaped()
        + QStringLiteral("<a href=\"#\" style=\"color:%1;text-decoration:underline\">%2</a>")
              .arg(link.name(), parts.link.toHtmlEscaped())
        + parts.after.toHtmlEscaped();
}

} // namespace

AboutPage::AboutPage(QWidget *parent) : QWidget(parent), model_(std::make_unique<AboutPageModel>())
{
    setObjectName(QStringLiteral("about-page"));
    setAccessibleName(QStringLiteral("检查更新"));
    setAutoFillBackground(true);
    frame_ = new QVBoxLayout(this);
    frame_->setContentsMargins(0, 0, 0, 0);
    frame_->setSpacing(0);
    QObject::connect(model_.get(), &AboutPageModel::changed, this, [this] { refresh(); });
    // The builder adds to frame_ and reads model_, so both must exist before the binding is made.
    binding_ = new UpdateThemeBinding(this, [this](const OvixTheme &theme) { build(theme); });
    findController();
}

// The guard was registered on a route that may outlive the page, so it is taken off here. guarded_
// is a QPointer and reads as null when the route went first.
AboutPage::~AboutPage()
{
    if (guarded_)
        guarded_->removePopGuard(guardId_);
}

void AboutPage::setTheme(const OvixTheme &theme) { binding_->pin(theme); }

void AboutPage::setUrlOpener(std::shared_ptr<UrlOpener> opener) { model_->setUrlOpener(std::move(opener)); }

bool AboutPage::event(QEvent *event)
{
    // ParentChange reaches only the widget that was moved itself. When an ancestor is moved
    // instead, the later Show is the chance to look up the scope and the route again. The top bar
    // comes last because its back control depends on both the route and the lock.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        findController();
        guardRoute();
        rebuildTopBar();
    }
    return QWidget::event(event);
}

void AboutPage::findController() { model_->setController(UpdateScope::maybeOf(this)); }

// Keeps at most one pop guard, on the route the page is in now. The same route, or none before and
// none now, changes nothing; otherwise the old guard goes before the new one is added.
void AboutPage::guardRoute()
{
    PageRoute *route = PageRoute::of(this);
    if (route == guarded_.data())
        return;
    if (guarded_)
        guarded_->removePopGuard(guardId_);
    guarded_ = route;
    // Back never leaves the page while an update is required.
    QPointer<AboutPageModel> model = model_.get();
    // The lock is read at each pop attempt, so the guard need not be registered again when an
    // update becomes required or stops being so. With the model gone it lets the pop through.
    guardId_ = route ? route->addPopGuard([model] { return !(model && model->locked()); }) : 0;
}

// Makes the whole body anew for a theme and replaces the member pointers to its controls, so
// nothing may keep one of those pointers across a call. Texts and visibility that depend on the
// model are mostly left to the refresh() at the end.
void AboutPage::build(const OvixTheme &theme)
{
    theme_ = theme;
    setPalette(theme.qtPalette());
    // Takes the palette just set and changes only the window colour, which the page fills itself
    // with through autoFillBackground.
    QPalette page = palette();
    page.setColor(QPalette::Window, theme.pageBg);
    setPalette(page);
    if (body_) {
        // Never deleted at once: a control of it may be the sender of this change.
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    const SkinPalette &colours = theme.colours();
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setObjectName(QStringLiteral("aboutScroll"));
    body_ = scroll;
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    auto *outer = new QHBoxLayout(content);
    outer->setContentsMargins(24, 32, 24, 32);
    auto *column = new QWidget(content);
    column->setMaximumWidth(kColumnMaxWidth);
    // The column takes the width up to its maximum; what is left stays even on both sides.
    outer->addStretch(1);
    // On a page 800 wide the margins leave 752: the column stops at 420 and the other 332 are
    // shared as about 166 on each side. Below the maximum the stretch of 1000 against 1 gives the
    // column nearly everything.
    outer->addWidget(column, 1000);
    outer->addStretch(1);
    auto *items = new QVBoxLayout(column);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(12);

    BrandLockupTone tone{colours.textPrimary, colours.textSecondary};
    items->addWidget(new BrandLockup(kLockupSize, tone, column), 0, Qt::AlignHCenter);

    auto *versionRow = new QWidget(column);
    auto *versionLine = new QHBoxLayout(versionRow);
    versionLine->setContentsMargins(0, 0, 0, 0);
    versionLine->setSpacing(8);
    QLabel *version = aboutLabel(theme, OvixTextRole::bodySmall, colours.textSecondary, versionRow);
    version->setWordWrap(false);
    version->setText(QStringLiteral("版本 ") + runningVersion());
    versionLine->addWidget(version);
    badge_ = new LumetUpdateBadge(versionRow);
    badge_->setObjectName(QStringLiteral("aboutUpdateBadge"));
    badge_->setTheme(ovixLumetTheme(theme));
    versionLine->addWidget(badge_);
    versionMarket_ = new AboutMarkButton(AboutMarkButton::Mark::Store, colours.textSecondary, versionRow);
    versionMarket_->setObjectName(QStringLiteral("updateMarket"));
    // The task that openMarket() returns is dropped on purpose here and in the other handlers: a
    // QCoro task starts at once and runs on without its handle.
    connect(versionMarket_, &QAbstractButton::clicked, this, [this] { model_->openMarket(); });
    versionLine->addWidget(versionMarket_);
    items->addWidget(versionRow, 0, Qt::AlignHCenter);

    const Brand &brand = Brand::current();
    QLabel *copyright = aboutLabel(theme, OvixTextRole::bodySmall, colours.textSecondary, column);
    if (const auto parts = aboutCopyrightParts(brand.copyright, brand.copyrightLink)) {
        // The brand's own text, escaped: only the link part is markup.
        copyright->setTextFormat(Qt::RichText);
        copyright->setText(aboutCopyrightHtml(*parts, colours.link));
        copyright->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        copyright->setObjectName(QStringLiteral("aboutCopyright"));
        connect(copyright, &QLabel::linkActivated, this, [this] { model_->openCopyrightLink(); });
    } else {
        copyright->setText(brand.copyright);
    }
    items->addWidget(copyright);

    // Stays hidden until opening a link fails; refresh() takes its text from the model.
    openError_ = aboutLabel(theme, OvixTextRole::bodySmall, colours.danger, column);
    items->addWidget(openError_);

    // Everything in this section is about an available manifest, and refresh() hides it as a whole
    // when there is none.
    section_ = new QWidget(column);
    section_->setObjectName(QStringLiteral("aboutUpdateSection"));
    auto *sectionItems = new QVBoxLayout(section_);
    sectionItems->setContentsMargins(0, 8, 0, 0);
    sectionItems->setSpacing(8);
    updateLine_ = aboutLabel(theme, OvixTextRole::titleMedium, colours.textPrimary, section_);
    sectionItems->addWidget(updateLine_);
    notes_ = aboutLabel(theme, OvixTextRole::bodySmall, colours.textSecondary, section_);
    // Release notes can run over several lines, so they read from the left instead of the centring
    // that aboutLabel() gives.
    notes_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    sectionItems->addWidget(notes_);
    installNote_ = aboutLabel(theme, OvixTextRole::bodySmall, colours.textSecondary, section_);
    sectionItems->addWidget(installNote_);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    // Made without a parent, like the store mark below: both pass to section_ once addLayout()
    // puts their row into its layout.
    download_ = new OvixButton(theme, QStringLiteral("下载"));
    download_->setKey(QStringLiteral("updateDownload"));
    download_->setAction([this] { model_->openDownload(); });
    actions->addStretch();
    actions->addWidget(download_);
    auto *market = new AboutMarkButton(AboutMarkButton::Mark::Store, colours.textSecondary);
    // The same object name as the mark beside the version. That one shows only without an
    // available manifest and this section only with one, so the two are never up together.
    market->setObjectName(QStringLiteral("updateMarket"));
    market->setToolTip(model_->marketTooltip());
    market->setAccessibleName(model_->marketTooltip());
    connect(market, &QAbstractButton::clicked, this, [this] { model_->openMarket(); });
    actions->addWidget(market);
    actions->addStretch();
    sectionItems->addLayout(actions);
    downloadArea_ = new AboutDownloadArea(*model_, theme, section_);
    sectionItems->addWidget(downloadArea_);
    items->addWidget(section_);

    // The manual check, the counterpart of the section above: the model offers it only while no
    // manifest is available.
    checkArea_ = new QWidget(column);
    auto *checkItems = new QVBoxLayout(checkArea_);
    checkItems->setContentsMargins(0, 8, 0, 0);
    checkItems->setSpacing(4);
    // Gets no action here, because refresh() sets or clears it according to the state of the
    // check.
    check_ = aboutTextButton(theme, QStringLiteral("检查更新"), QStringLiteral("aboutCheckUpdate"), checkArea_);
    checkItems->addWidget(check_, 0, Qt::AlignHCenter);
    status_ = aboutLabel(theme, OvixTextRole::bodySmall, colours.textSecondary, checkArea_);
    checkItems->addWidget(status_);
    retry_ = aboutTextButton(theme, QStringLiteral("重试"), QStringLiteral("aboutCheckUpdateRetry"), checkArea_);
    retry_->setAction([this] { model_->check(); });
    checkItems->addWidget(retry_, 0, Qt::AlignHCenter);
    items->addWidget(checkArea_);
    items->addStretch(1);

    frame_->addWidget(scroll, 1);
    // title() is never empty, so an empty remembered title makes rebuildTopBar() replace the bar.
    // Without this the bar would keep the old theme's colours when title and back control are the
    // same.
    topBarTitle_.clear();
    refresh();
}

// Replaces the bar only if its title or the presence of the back control differs from what was
// last built. It runs on every refresh(), so the early return keeps the bar and the focus in it
// through things like download progress.
void AboutPage::rebuildTopBar()
{
    const QString title = model_->title();
    // The back control only where back can lead somewhere and may.
    const bool back = !model_->locked() && PageRoute::of(this);
    if (topBar_ && title == topBarTitle_ && back == topBarBack_)
        return;
    topBarTitle_ = title;
    topBarBack_ = back;
    auto *bar = new OvixTopBar(theme_, title);
    if (back) {
        auto *button = new AboutMarkButton(AboutMarkButton::Mark::Back, theme_.topBar.foreground);
        button->setObjectName(QStringLiteral("aboutBack"));
        button->setAccessibleName(QStringLiteral("返回"));
        // The stack is looked up at the time of the click, so the button follows the page if it
        // has been moved to another stack.
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (PageStack *stack = PageStack::of(this))
                stack->maybePop();
        });
        bar->setLeading(button);
    }
    // Detached and deleted later, as with the body, since the old bar's own back button may be
    // handling a click.
    if (topBar_) {
        topBar_->hide();
        topBar_->setParent(nullptr);
        topBar_->deleteLater();
    }
    topBar_ = bar;
    // Index 0 keeps the bar above the scrolled body, whichever of the two was replaced last.
    frame_->insertWidget(0, bar);
}

// Brings every model-dependent part in line with the model and can run any number of times. Before
// the first build() there are no widgets, so a change that arrives then is dropped and picked up
// by the refresh() at the end of build().
void AboutPage::refresh()
{
    if (!body_)
        return;
    const auto manifest = model_->availableManifest();
    badge_->setCopy(ovixLumetCopy(model_->platform()));
    badge_->setViewState(model_->badgeState());
    // The badge decides by its state and copy whether it has anything to say; with no text it
    // would only take up room in the version row.
    badge_->setVisible(!badge_->text().isEmpty());
    versionMarket_->setVisible(model_->offersMarketBesideVersion());
    versionMarket_->setToolTip(model_->marketTooltip());
    versionMarket_->setAccessibleName(model_->marketTooltip());

    openError_->setText(model_->openError().value_or(QString()));
    openError_->setVisible(model_->openError().has_value());

    section_->setVisible(manifest.has_value());
    if (manifest) {
        updateLine_->setText(model_->updateLine());
        notes_->setText(manifest->notes);
        notes_->setVisible(!manifest->notes.isEmpty());
        // The package comes inside the client here: the browser's way and its note do not apply.
        const bool inClient = model_->downloadsInClient();
        installNote_->setText(model_->installNote());
        // A manifest is available only on Android, Windows and iOS, and the first two download in
        // the client, so the note can appear on iOS alone.
        installNote_->setVisible(!inClient && !model_->installNote().isEmpty());
        download_->setVisible(!inClient && model_->platform() == UpdateHostPlatform::Windows);
        if (inClient)
            model_->downloader(); // a download already under way shows at once
        downloadArea_->setVisible(inClient);
        downloadArea_->refresh();
    }

    checkArea_->setVisible(model_->offersCheck());
    const ManualUpdateStatus status = model_->manualStatus();
    // A running check leaves the button without an action, so a click starts nothing. Once the
    // status moves on, the next refresh() puts the action back.
    if (status == ManualUpdateStatus::Checking)
        check_->setAction(nullptr);
    else
        check_->setAction([this] { model_->check(); });
    const auto statusText = model_->manualStatusText();
    status_->setText(statusText.value_or(QString()));
    status_->setVisible(statusText.has_value());
    // One label serves both ordinary results and failures, so its colour is set each time;
    // otherwise the danger colour would stay after a retry that succeeds.
    lumetRestyle(status_, theme_.font(OvixTextRole::bodySmall),
                 status == ManualUpdateStatus::Failed ? theme_.colours().danger : theme_.colours().textSecondary);
    retry_->setVisible(status == ManualUpdateStatus::Failed);
    // The title and the lock may both have changed: a newly found manifest turns "关于" into "版本更新",
    // and a required update takes the back control away.
    rebuildTopBar();
}

} // namespace orvane
