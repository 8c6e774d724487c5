#include "phone/shell/shell_bottom_bar.h"

#include "teams/news/team_news_stat_mark.h"
#include "ui/kit/friend_request_count_badge.h"
#include "ui/kit/ovix_pressable.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace orvane {

namespace {

const QColor kBarRed = QColor::fromRgba(0xFFFA5151);
constexpr int kIconSide = 24;
constexpr int kTabHeight = 52;

class ShellTabIcon final : public QWidget
{
public:
    ShellTabIcon(int tab, bool selected, QColor colour) : tab_(tab), selected_(selected), colour_(colour)
    {
        setFixedSize(kIconSide, kIconSide);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath path = shellTabGlyph(tab_, QRectF(2, 2, kIconSide - 4, kIconSide - 4));
        if (selected_) {
            painter.setPen(QPen(colour_, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(colour_);
        } else {
            painter.setPen(QPen(colour_, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawPath(path);
    }

private:
    int tab_;
    bool selected_;
    QColor colour_;
};

class RedDot final : public QWidget
{
public:
    explicit RedDot(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("tabUnreadDot"));
        setFixedSize(8, 8);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kBarRed);
        painter.drawEllipse(rect());
    }
};

// The picture of the bar as it was, fading out over the new one.
class BarGhost final : public QWidget
{
public:
    explicit BarGhost(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void setPicture(QPixmap picture) { picture_ = std::move(picture); }
    void setOpacity(double opacity)
    {
        opacity_ = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(opacity_);
        painter.drawPixmap(0, 0, picture_);
    }

private:
    QPixmap picture_;
    double opacity_ = 1;
};

} // namespace

QPainterPath shellTabGlyph(int tab, const QRectF &box)
{
    QPainterPath path;
    const double w = box.width();
    const double h = box.height();
    const QPointF o = box.topLeft();
    switch (tab) {
    case 0: { // a speech bubble
        path.addRoundedRect(QRectF(o.x(), o.y() + h * 0.08, w, h * 0.72), w * 0.28, w * 0.28);
        QPainterPath tail;
        tail.moveTo(o.x() + w * 0.22, o.y() + h * 0.74);
        tail.lineTo(o.x() + w * 0.16, o.y() + h * 0.98);
        tail.lineTo(o.x() + w * 0.46, o.y() + h * 0.78);
        tail.closeSubpath();
        path = path.united(tail);
        break;
    }
    case 1: // two people
        path.addEllipse(QRectF(o.x() + w * 0.12, o.y() + h * 0.06, w * 0.42, h * 0.42));
        path.addRoundedRect(QRectF(o.x(), o.y() + h * 0.56, w * 0.66, h * 0.40), w * 0.2, w * 0.2);
        path.addEllipse(QRectF(o.x() + w * 0.62, o.y() + h * 0.16, w * 0.30, h * 0.30));
        path.addRoundedRect(QRectF(o.x() + w * 0.74, o.y() + h * 0.56, w * 0.26, h * 0.32), w * 0.12, w * 0.12);
        break;
    case 2: { // a compass
        path.addEllipse(box);
        QPainterPath needle;
        needle.moveTo(o.x() + w * 0.70, o.y() + h * 0.30);
        needle.lineTo(o.x() + w * 0.56, o.y() + h * 0.56);
        needle.lineTo(o.x() + w * 0.30, o.y() + h * 0.70);
        needle.lineTo(o.x() + w * 0.44, o.y() + h * 0.44);
        needle.closeSubpath();
        path.addPath(needle);
        // Filled, the needle shows as a cut-out.
        path.setFillRule(Qt::OddEvenFill);
        break;
    }
    default: // one person
        path.addEllipse(QRectF(o.x() + w * 0.28, o.y() + h * 0.02, w * 0.44, h * 0.44));
        path.addRoundedRect(QRectF(o.x() + w * 0.06, o.y() + h * 0.56, w * 0.88, h * 0.42), w * 0.24, w * 0.24);
        break;
    }
    return path;
}

ShellBottomBar::ShellBottomBar(OvixTheme theme, OvixMotionGate motionPlays, QWidget *parent)
    : QWidget(parent), theme_(std::move(theme)), motionPlays_(std::move(motionPlays))
{
    setObjectName(QStringLiteral("homeBottomNav"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme_.colours().tabBarBg);
    setPalette(palette);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *hairline = new QWidget;
    hairline->setObjectName(QStringLiteral("homeBottomNavHairline"));
    hairline->setFixedHeight(1);
    hairline->setAutoFillBackground(true);
    QPalette linePalette = hairline->palette();
    linePalette.setColor(QPalette::Window, theme_.divider);
    hairline->setPalette(linePalette);
    column->addWidget(hairline);
    auto *row = new QWidget;
    row->setFixedHeight(kTabHeight);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    static const std::array<const char *, 4> keys{"homeTabChats", "homeTabContacts", "homeTabSocial", "homeTabMe"};
    for (int i = 0; i < 4; ++i) {
        auto *tab = new QWidget;
        tab->setObjectName(QString::fromLatin1(keys.at(std::size_t(i))));
        tab->setCursor(Qt::PointingHandCursor);
        auto *tabColumn = new QVBoxLayout(tab);
        tabColumn->setContentsMargins(0, 5, 0, 4);
        tabColumn->setSpacing(2);
        auto *label = new QLabel;
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        tabColumn->addStretch(1);
        tabColumn->addSpacing(kIconSide);
        tabColumn->addWidget(label);
        tab->installEventFilter(this);
        tabs_.at(std::size_t(i)) = tab;
        labels_.at(std::size_t(i)) = label;
        rowLayout->addWidget(tab, 1);
    }
    column->addWidget(row);

    chatsCount_ = new FriendRequestCountBadge(0, QStringLiteral("tabUnreadBadge"), tabs_.at(0));
    chatsCount_->setAttribute(Qt::WA_TransparentForMouseEvents);
    chatsDot_ = new RedDot(tabs_.at(0));
    socialNews_ = new TeamNewsStatMark(0, QStringLiteral("tabSocialNewsBadge"), QStringLiteral("tabSocialNewsDot"), tabs_.at(2));
    socialNews_->setAttribute(Qt::WA_TransparentForMouseEvents);
    socialCount_ = new FriendRequestCountBadge(0, QString(), tabs_.at(2));
    socialCount_->setAttribute(Qt::WA_TransparentForMouseEvents);
    ghost_ = new BarGhost(this);
    ghost_->hide();
    setFixedHeight(kTabHeight + 1);
}

void ShellBottomBar::render(const ShellBarState &state)
{
    if (rendered_ && state == state_)
        return;
    const bool keyChanged = rendered_ && shellBarKey(state.face) != shellBarKey(state_.face);
    const int oldTab = rendered_ ? shellTabOf(state_.face) : -1;
    if (keyChanged)
        crossFade();
    state_ = state;
    rendered_ = true;
    const SkinPalette &colours = theme_.colours();
    const int selected = shellTabOf(state.face);
    const std::array<QString, 4> texts{shellChatsTabLabel(state.face), QStringLiteral("通讯录"), QStringLiteral("社交"),
                                       shellMeTabLabel(state.face)};
    for (int i = 0; i < 4; ++i) {
        QLabel *label = labels_.at(std::size_t(i));
        QFont font = theme_.font(OvixTextRole::labelSmall);
        font.setPixelSize(10);
        font.setWeight(i == selected ? QFont::DemiBold : QFont::Normal);
        label->setFont(font);
        label->setText(texts.at(std::size_t(i)));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, i == selected ? colours.accentText : colours.textSecondary);
        label->setPalette(palette);
        tabs_.at(std::size_t(i))->setAccessibleName(texts.at(std::size_t(i)));
        // The icon is made anew when its selection changes: a newly selected one pops in.
        const bool isSelected = i == selected;
        QWidget *&icon = icons_.at(std::size_t(i));
        if (!icon || icon->property("selected").toBool() != isSelected || (isSelected && oldTab != selected)) {
            delete icon;
            icon = new ShellTabIcon(i, isSelected, isSelected ? colours.accent : colours.textSecondary);
            icon->setParent(tabs_.at(std::size_t(i)));
            icon->setProperty("selected", isSelected);
            icon->setObjectName(QStringLiteral("homeTabIcon-%1%2").arg(i).arg(isSelected ? "-selected" : ""));
            if (isSelected && oldTab >= 0)
                new OvixSelectPop(icon, motionPlays_);
            icon->show();
        }
    }
    chatsCount_->setVisible(state.chats.kind == ChatsTabBadge::Kind::count);
    chatsDot_->setVisible(state.chats.kind == ChatsTabBadge::Kind::dot);
    if (state.chats.kind == ChatsTabBadge::Kind::count)
        chatsCount_->setCount(state.chats.text == QLatin1String("99+") ? 100 : state.chats.text.toInt());
    socialNews_->setVisible(state.social.kind == SocialTabBadge::Kind::teamNews);
    socialCount_->setVisible(state.social.kind == SocialTabBadge::Kind::count);
    if (state.social.kind == SocialTabBadge::Kind::teamNews)
        socialNews_->setCount(state.social.total);
    if (state.social.kind == SocialTabBadge::Kind::count) {
        socialCount_->setCount(state.social.total);
        socialCount_->setObjectName(state.social.key);
    }
    placeBadges();
}

void ShellBottomBar::placeBadges()
{
    for (int i = 0; i < 4; ++i)
        placeTab(i);
}

void ShellBottomBar::placeTab(int index)
{
    QWidget *tab = tabs_.at(std::size_t(index));
    if (QWidget *icon = icons_.at(std::size_t(index)))
        icon->move((tab->width() - kIconSide) / 2, 5);
    const QPoint anchor(tab->width() / 2 + kIconSide / 2 - 4, 2);
    if (index == 0) {
        chatsCount_->resize(chatsCount_->sizeHint());
        chatsCount_->move(anchor.x() - 2, anchor.y());
        chatsDot_->move(anchor.x(), anchor.y() + 2);
        chatsCount_->raise();
        chatsDot_->raise();
    } else if (index == 2) {
        socialNews_->resize(socialNews_->sizeHint());
        socialNews_->move(anchor.x() - 2, anchor.y());
        socialCount_->resize(socialCount_->sizeHint());
        socialCount_->move(anchor.x() - 2, anchor.y());
        socialNews_->raise();
        socialCount_->raise();
    }
}

void ShellBottomBar::crossFade()
{
    if (!isVisible() || (motionPlays_ && !motionPlays_()))
        return;
    // The old bar fades out over the new one.
    auto *ghost = static_cast<BarGhost *>(ghost_);
    ghost->setPicture(grab());
    ghost->setOpacity(1);
    ghost->setGeometry(rect());
    ghost->raise();
    ghost->show();
    if (fade_)
        fade_->stop();
    auto *fade = new QVariantAnimation(this);
    fade->setDuration(kShellBarFadeMillis);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QVariantAnimation::valueChanged, ghost,
            [ghost](const QVariant &value) { ghost->setOpacity(value.toDouble()); });
    connect(fade, &QVariantAnimation::finished, ghost, &QWidget::hide);
    fade_ = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

bool ShellBottomBar::eventFilter(QObject *watched, QEvent *event)
{
    // A tab places its icon and badges on every change of its own size: the bar's size may
    // change while its tabs are not laid out yet (a shell built and resized out of sight), and
    // the tabs get their sizes only later.
    if (event->type() == QEvent::Resize) {
        for (int i = 0; i < 4; ++i) {
            if (watched == tabs_.at(std::size_t(i)))
                placeTab(i);
        }
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        for (int i = 0; i < 4; ++i) {
            QWidget *tab = tabs_.at(std::size_t(i));
            if (watched == tab && mouse->button() == Qt::LeftButton && tab->rect().contains(mouse->position().toPoint())) {
                Q_EMIT tapped(i);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ShellBottomBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBadges();
}

} // namespace orvane

#include "moc_shell_bottom_bar.cpp"
