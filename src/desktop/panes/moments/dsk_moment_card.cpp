#include "desktop/panes/moments/dsk_moment_card.h"

#include "ui/kit/avatar.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"
#include "core/api/core_client.h"
#include "desktop/panes/moments/dsk_moment_chrome.h"
#include "desktop/panes/moments/dsk_moment_grid.h"
#include "desktop/panes/moments/dsk_moment_icons.h"
#include "desktop/panes/moments/dsk_moment_rules.h"
#include "desktop/shell/dsk_pictures.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {
namespace {

constexpr int kCardAvatar = 40;

// The author's picture from the process-wide avatar cache, now or once it arrives.
void dskMomentAvatarPicture(OvixAvatar *avatar, const QString &url)
{
    DskPictures &pictures = DskPictures::instance();
    if (const std::optional<QPixmap> picture = pictures.picture(url)) {
        avatar->setPicture(*picture);
        return;
    }
    QObject::connect(&pictures, &DskPictures::arrived, avatar, [avatar, url](const QString &arrived) {
        if (arrived != url)
            return;
        if (const std::optional<QPixmap> picture = DskPictures::instance().picture(url))
            avatar->setPicture(*picture);
    });
}

QString dskMomentKey(const char *prefix, qint64 id)
{
    return QLatin1String(prefix) + QString::number(id);
}

DskMomentIconButton *dskMomentAction(DskMomentIcon icon, const QString &label, const QColor &colour,
                                     const QString &key, const QString &tip, const std::function<void()> &action)
{
    auto *button = new DskMomentIconButton(icon, label, colour);
    button->setObjectName(key);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setEnabled(bool(action));
    if (action)
        QObject::connect(button, &QAbstractButton::clicked, button, [action] { action(); });
    return button;
}

} // namespace

QList<MomentCommentItem> dskMomentKeptComments(const MomentItem &moment)
{
    return moment.latestComments.mid(0, 2);
}

bool dskMomentHasPreview(const MomentItem &moment)
{
    return momentLikeLine(moment.likeNames, moment.likeCount).has_value() || !moment.latestComments.isEmpty()
           || moment.commentCount > 0;
}

DskMomentCard::DskMomentCard(const SkinPalette &palette, const std::shared_ptr<CoreClient> &client,
                             const MomentItem &moment, DskMomentCardSetup setup, QWidget *parent)
    : QWidget(parent), setup_(std::move(setup)), surface_(palette.surface), hover_(palette.softFill),
      divider_(palette.divider)
{
    setObjectName(dskMomentKey("dsk-moment-card-", moment.id));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    const QString name = moment.author.displayName();
    setAccessibleName(name);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 12);
    row->setSpacing(12);
    AvatarSpec spec;
    spec.size = kCardAvatar;
    spec.name = name;
    const QString avatarUrl = moment.author.avatarUrl.value_or(QString()).trimmed();
    if (!avatarUrl.isEmpty() && client)
        spec.imageUrl = client->absoluteUrl(avatarUrl);
    auto *avatar = new OvixAvatar(ovixBuildTheme(palette), spec);
    avatar->setFixedSize(kCardAvatar, kCardAvatar);
    if (spec.imageUrl)
        dskMomentAvatarPicture(avatar, *spec.imageUrl);
    row->addWidget(avatar, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    row->addLayout(column, 1);
    auto *nameLine = new DskMomentElided(name, 14, palette.link, true);
    nameLine->setObjectName(dskMomentKey("dsk-moment-name-", moment.id));
    column->addWidget(nameLine);
    if (!moment.text.isEmpty()) {
        QLabel *text = dskMomentLabel(moment.text, dskMomentKey("dsk-moment-text-", moment.id), 14,
                                      palette.textPrimary);
        text->setWordWrap(true);
        column->addWidget(text);
    }
    if (!moment.media.isEmpty())
        column->addWidget(new DskMomentGrid(palette, client, moment.id, moment.media, setup_.openImage));
    column->addWidget(actionRow(palette, moment));
    if (setup_.showPreview && dskMomentHasPreview(moment))
        column->addWidget(preview(palette, moment));
}

QWidget *DskMomentCard::actionRow(const SkinPalette &palette, const MomentItem &moment)
{
    auto *bar = new QWidget;
    auto *line = new QHBoxLayout(bar);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    auto *time = new DskMomentElided(formatMomentTime(moment.createdAt, systemClock().nowMicros()), 12,
                                     palette.textHint);
    time->setObjectName(QStringLiteral("dsk-moment-time"));
    // As wide as its text, and the first to shrink when the buttons need the room.
    time->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    line->addWidget(time);
    if (moment.visibility == QStringLiteral("self")) {
        auto *lock = new DskMomentIconButton(DskMomentIcon::lock, QString(), palette.textHint, 14);
        lock->setObjectName(dskMomentKey("dsk-moment-lock-", moment.id));
        lock->setToolTip(QStringLiteral("仅自己可见"));
        lock->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(lock);
    }
    line->addStretch(1);
    const bool liked = moment.likedByMe;
    line->addWidget(dskMomentAction(liked ? DskMomentIcon::liked : DskMomentIcon::like,
                                    QString::number(moment.likeCount),
                                    liked ? QColor::fromRgba(kDskMomentRed) : palette.textSecondary,
                                    dskMomentKey("dsk-moment-like-", moment.id),
                                    liked ? QStringLiteral("取消赞") : QStringLiteral("点赞"), setup_.like));
    line->addWidget(dskMomentAction(DskMomentIcon::comment, QString::number(moment.commentCount),
                                    palette.textSecondary, dskMomentKey("dsk-moment-comment-", moment.id),
                                    QStringLiteral("评论"), setup_.open));
    if (setup_.canDelete && setup_.remove)
        line->addWidget(dskMomentAction(DskMomentIcon::remove, QString(), QColor::fromRgba(kDskMomentRed),
                                        dskMomentKey("dsk-moment-delete-", moment.id), QStringLiteral("删除动态"),
                                        setup_.remove));
    return bar;
}

QWidget *DskMomentCard::preview(const SkinPalette &palette, const MomentItem &moment)
{
    auto *box = new QWidget;
    box->setObjectName(dskMomentKey("dsk-moment-previewbox-", moment.id));
    dskMomentFill(box, palette.isDark() ? QColor(0xFF232323) : QColor(0xFFF3F3F5));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(10, 8, 10, 6);
    column->setSpacing(4);
    if (const auto likeLine = momentLikeLine(moment.likeNames, moment.likeCount)) {
        QLabel *line = dskMomentLabel(*likeLine, dskMomentKey("dsk-moment-like-line-", moment.id), 13,
                                      palette.textSecondary);
        line->setWordWrap(true);
        column->addWidget(line);
    }
    for (const MomentCommentItem &comment : dskMomentKeptComments(moment)) {
        auto *line = new DskMomentNamedLine(comment.author.displayName() + QStringLiteral("："), palette.textHint,
                                            comment.text, palette.textPrimary, 13, false);
        line->setObjectName(QStringLiteral("dsk-moment-preview-%1-%2")
                                .arg(QString::number(moment.id), QString::number(comment.id)));
        column->addWidget(line);
    }
    if (moment.commentCount > 0) {
        auto *total = new QPushButton(QStringLiteral("共 ") + QString::number(moment.commentCount) + QStringLiteral(" 条"));
        total->setObjectName(dskMomentKey("dsk-moment-more-comments-", moment.id));
        total->setFlat(true);
        total->setCursor(Qt::PointingHandCursor);
        QFont small = total->font();
        small.setPixelSize(13);
        total->setFont(small);
        QPalette colours = total->palette();
        colours.setColor(QPalette::ButtonText, palette.link);
        total->setPalette(colours);
        total->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 2px 0; text-align: left; }"));
        if (setup_.open) {
            const auto open = setup_.open;
            QObject::connect(total, &QPushButton::clicked, total, [open] { open(); });
        }
        column->addWidget(total, 0, Qt::AlignLeft);
    }
    return box;
}

void DskMomentCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), underMouse() ? hover_ : surface_);
    painter.fillRect(QRect(16, height() - 1, width() - 16, 1), divider_);
}

void DskMomentCard::mousePressEvent(QMouseEvent *event)
{
    event->setAccepted(event->button() == Qt::LeftButton);
}

void DskMomentCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && setup_.open)
        setup_.open();
}

} // namespace orvane
