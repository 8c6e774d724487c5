/*
 * Shows one settings group at a time and rebuilds its whole body whenever the state reports a
 * change. setInputs() passes new groups and boards to the state, the state's changed signal calls
 * render(), and render() asks section() for the widgets of the current group. Section widgets are
 * therefore snapshots that are replaced, not updated, and anything they start must cope with their
 * deletion.
 */
#include "desktop/panes/me/dsk_settings_page.h"

#include "ui/theme/app_colors.h"
#include "desktop/panes/me/dsk_profile_editor.h"
#include "desktop/panes/me/dsk_settings_kit.h"
#include "desktop/panes/me/dsk_settings_sections.h"
#include "desktop/panes/me/dsk_settings_state.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvane {

DskSettingsPage::DskSettingsPage(QString group, DskSettingsBoard board, std::shared_ptr<DskFilePickerMemory> picker,
                                 bool preferCommandKey, WinPictureLoader loader, QWidget *parent, bool start) :
    QWidget(parent),
    state_(new DskSettingsPageState(std::move(group), std::move(board), std::move(picker), this)),
    preferCommandKey_(preferCommandKey), loader_(std::move(loader)), scroll_(new QScrollArea)
{
    setObjectName(QStringLiteral("dsk-settings-page"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, dskSettingsPalette().pageBg);
    setPalette(colours);
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    scroll_->setObjectName(QStringLiteral("dsk-settings"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    frame->addWidget(scroll_);
    connect(state_, &DskSettingsPageState::changed, this, [this] { render(); });
    // Drawn once before start(), so the page has a body whatever the loads do.
    render();
    if (start)
        state_->start();
}

DskSettingsPage::~DskSettingsPage() = default;

void DskSettingsPage::setInputs(QString group, DskSettingsBoard board)
{
    state_->setInputs(std::move(group), std::move(board));
}

QWidget *DskSettingsPage::section()
{
    const QString &group = state_->group();
    if (group == QStringLiteral("notify"))
        return dskSettingsNotifySection(*state_);
    if (group == QStringLiteral("general"))
        return dskSettingsGeneralSection(*state_, preferCommandKey_);
    if (group == QStringLiteral("files"))
        return dskSettingsFilesSection(*state_);
    if (group == QStringLiteral("about"))
        return dskSettingsAboutSection();
    // Reached for the account group and for any name not matched above. The editor flag is tested
    // only here, so an open editor does not cover another group.
    if (state_->editorOpen())
        return dskProfileEditor(*state_, loader_);
    return dskSettingsAccountSection(*state_, loader_);
}

void DskSettingsPage::render()
{
    // Read before the body is taken out, since the bar's range depends on the body it scrolls.
    const int scrolled = scroll_->verticalScrollBar()->value();
    if (body_) {
        // A tap inside the body may be what asked for this: it goes once that event returned.
        QWidget *old = scroll_->takeWidget();
        old->hide();
        // takeWidget() ended the scroll area's ownership, so the old body needs a new owner. Left
        // in place, it would be deleted on the spot by setWidget() below.
        old->setParent(retired_.get());
        old->deleteLater();
    }
    auto *body = new QWidget;
    body->setAutoFillBackground(false);
    auto *outer = new QHBoxLayout(body);
    outer->setContentsMargins(28, 24, 28, 24);
    auto *inner = new QWidget;
    inner->setMaximumWidth(kColumnMaxWidth);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(section());
    column->addStretch(1);
    outer->addWidget(inner, 1);
    outer->addStretch(0);
    body_ = body;
    scroll_->setWidget(body);
    // Keeps the reader's place across a rebuild; a value past the bar's current range is cut to
    // its maximum.
    scroll_->verticalScrollBar()->setValue(scrolled);
}

} // namespace orvane
