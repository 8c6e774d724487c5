/*
 * Wraps the shared about page as a desktop pane, giving it the dark theme and the full area
 * without margins.
 */
#include "desktop/panes/me/dsk_about_pane.h"

#include "ui/theme/ovix_theme.h"
#include "update/hosts/about_page.h"

#include <QVBoxLayout>

namespace orvane {

DskAboutPane::DskAboutPane(QWidget *parent) : QWidget(parent), page_(new AboutPage)
{
    setObjectName(QStringLiteral("dsk-about-pane"));
    setAccessibleName(QStringLiteral("检查更新"));
    page_->setObjectName(QStringLiteral("dsk-about-page"));
    page_->setTheme(ovixDarkTheme());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // page_ is created without a parent; adding it to the layout makes the pane its owner.
    column->addWidget(page_);
}

} // namespace orvane
