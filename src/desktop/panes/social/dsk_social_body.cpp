/*
 * Builds one page for the chosen social entry, once, in the constructor: the entry id becomes a
 * kind, and the kind picks what goes into the single column. Pages passed in are adopted when
 * their kind is chosen, and a short centred note stands in for a missing notices or scan page.
 * After that only the team rows, the team action and the news count change; another entry needs a
 * new body.
 */
#include "desktop/panes/social/dsk_social_body.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"
#include "desktop/panes/social/dsk_social_teams.h"
#include "ui/kit/ovix_button.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

DskSocialBody::DskSocialBody(const SkinPalette &palette, DskSocialBodyInputs inputs, QWidget *parent)
    : QWidget(parent), palette_(&palette), kind_(dskSocialBodyKind(inputs.entry)),
      onOpenTeam_(std::move(inputs.onOpenTeam))
{
    setObjectName(QStringLiteral("dsk-social-body"));
    setAutoFillBackground(true);
    // The constructor's palette parameter hides QWidget::palette(), hence the this->. The
    // automatic fill paints the Window colour set here.
    QPalette colours = this->palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    switch (kind_) {
    case DskSocialBodyKind::teams:
        // Row clicks go through openTeam(), which reads onOpenTeam_ at click time, so
        // setOnOpenTeam() takes effect without rebuilding the list.
        teams_ = new DskSocialTeams(palette, std::move(inputs.teamRows), [this](const QString &key) { openTeam(key); },
                                    std::move(inputs.teamEntries));
        column->addWidget(teams_);
        break;
    case DskSocialBodyKind::moments:
        moments_ = inputs.moments;
        // Cleared so that the loop at the end does not hide the page now on show; notices and scan
        // do the same.
        inputs.moments = nullptr;
        if (moments_)
            column->addWidget(moments_);
        else
            column->addStretch(1);
        break;
    case DskSocialBodyKind::news: {
        QLabel *line = note(dskSocialNewsText(inputs.news ? inputs.news->value() : 0),
                            QStringLiteral("dsk-social-news-empty"));
        if (inputs.news) {
            // The label is the connection's context, so updates stop when it is destroyed.
            connect(inputs.news, &DskLiveCount::valueChanged, line,
                    [line](int count) { line->setText(dskSocialNewsText(count)); });
        }
        if (inputs.onOpenNews) {
            // The count line stays centred; the way to the requests sits right under it.
            column->addStretch(1);
            // The fixed height keeps the line at its size hint, leaving the spare height to the
            // two equal stretches.
            line->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            column->addWidget(line);
            column->addSpacing(12);
            auto *open = new OvixButton(ovixSnowTheme(), QStringLiteral("查看新动态"),
                                        OvixButtonLook{OvixButtonVariant::filled});
            open->setKey(QStringLiteral("dsk-social-news-open"));
            open->setAccessibleName(QStringLiteral("查看新动态"));
            open->setAction([this, openNews = inputs.onOpenNews] { openNews(this); });
            column->addWidget(open, 0, Qt::AlignHCenter);
            column->addStretch(1);
        } else {
            // Alone in the column the label gets the full height, and its own centring places the
            // text.
            column->addWidget(line);
        }
        break;
    }
    case DskSocialBodyKind::notices:
        notices_ = inputs.notices;
        inputs.notices = nullptr;
        column->addWidget(notices_ ? notices_
                                   : note(QStringLiteral("登录后查看公告"), QStringLiteral("dsk-social-notices-empty")));
        break;
    case DskSocialBodyKind::scan:
        scan_ = inputs.scan;
        inputs.scan = nullptr;
        column->addWidget(scan_ ? scan_
                                : note(QStringLiteral("桌面暂未开放扫一扫"), QStringLiteral("dsk-social-scan-empty")));
        break;
    case DskSocialBodyKind::home: {
        QLabel *home = note(QStringLiteral("社交"), QStringLiteral("dsk-social-home"));
        QFont font = home->font();
        font.setPixelSize(18);
        font.setWeight(QFont::DemiBold);
        home->setFont(font);
        QPalette dark = home->palette();
        dark.setColor(QPalette::WindowText, palette.textPrimary);
        home->setPalette(dark);
        column->addWidget(home);
        break;
    }
    }
    // Pages handed over for another entry are not shown: they go with the body.
    for (QWidget *unused : {inputs.moments, inputs.notices, inputs.scan}) {
        if (unused) {
            unused->hide();
            unused->setParent(this);
        }
    }
}

// The label starts without a parent; adding it to the column gives it to the body, so every caller
// must add it.
QLabel *DskSocialBody::note(const QString &text, const QString &key)
{
    auto *label = new QLabel(text);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    QFont font;
    font.setFamilies(ovixFontFamilies());
    font.setPixelSize(12);
    label->setFont(font);
    QPalette grey = label->palette();
    grey.setColor(QPalette::WindowText, palette_->textHint);
    label->setPalette(grey);
    return label;
}

// Does nothing unless the body was built for the team entry, the one case that sets teams_.
void DskSocialBody::setTeamRows(QList<DskListEntry> rows)
{
    if (teams_)
        teams_->setRows(std::move(rows));
}

void DskSocialBody::setOnOpenTeam(std::function<void(const QString &)> onOpenTeam)
{
    onOpenTeam_ = std::move(onOpenTeam);
}

void DskSocialBody::openTeam(const QString &key)
{
    if (onOpenTeam_)
        onOpenTeam_(key);
}

} // namespace orvane

#include "moc_dsk_social_body.cpp"
