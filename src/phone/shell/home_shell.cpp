#include "phone/shell/home_shell.h"

#include "phone/inbox/inbox_model.h"
#include "home_api/home_link.h"
#include "im/hidden/hidden_controller.h"
#include "im/housekeeping/stale_purge_schedule.h"
#include "im/teams/team_exit_log.h"
#include "im/teams/team_stale_controller.h"
#include "phone/hidden/hidden_inbox_page.h"
#include "phone/inbox/conversation_tile.h"
#include "phone/inbox/inbox_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QEasingCurve>
#include <QVariantAnimation>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

const QColor kShellRed = QColor::fromRgba(0xFFFA5151);
constexpr double kFlingVelocity = 300;

const QList<ShellFace> &ring()
{
    static const QList<ShellFace> order{ShellFace::hiddenChats, ShellFace::chats, ShellFace::contacts,
                                        ShellFace::social,      ShellFace::me,    ShellFace::hiddenSearch};
    return order;
}

class RedDot : public QWidget
{
public:
    explicit RedDot(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("tabUnreadDot"));
        setFixedSize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kShellRed);
        painter.drawEllipse(rect());
    }
};

} // namespace

ShellFace shellFaceNeighbour(ShellFace face, int direction)
{
    const qsizetype at = ring().indexOf(face);
    const qsizetype count = ring().size();
    return ring().at(((at + direction) % count + count) % count);
}

int shellSwipeDirection(double velocity)
{
    if (velocity <= -kFlingVelocity)
        return 1;
    if (velocity >= kFlingVelocity)
        return -1;
    return 0;
}

QString shellChatsTabLabel(ShellFace face)
{
    return face == ShellFace::hiddenChats ? QStringLiteral("会话（隐藏）") : QStringLiteral("聊天");
}

ShellPagerOffsets shellPagerOffsets(double t, int direction, int width)
{
    const double progress = std::clamp(t, 0.0, 1.0);
    return {int(std::lround(-progress * direction * width)), int(std::lround((1.0 - progress) * direction * width))};
}

// The two faces of a running swipe, drawn from pictures over the pager; it takes the touches
// meanwhile (the face being left ignores them, the one coming in is not there yet).
class HomeShell::Slide : public QWidget
{
public:
    explicit Slide(QWidget *pager) : QWidget(pager)
    {
        setObjectName(QStringLiteral("shellSwipeSlide"));
        hide();
        animation_.setDuration(kShellSwipeMillis);
        animation_.setEasingCurve(QEasingCurve::InOutCubic);
        animation_.setStartValue(0.0);
        animation_.setEndValue(1.0);
        QObject::connect(&animation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
        QObject::connect(&animation_, &QVariantAnimation::finished, this, [this] { hide(); });
    }

    void run(QPixmap leaving, QPixmap incoming, int direction)
    {
        leaving_ = std::move(leaving);
        incoming_ = std::move(incoming);
        direction_ = direction;
        setGeometry(parentWidget()->rect());
        raise();
        show();
        animation_.start();
    }
    bool running() const { return animation_.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const ShellPagerOffsets at = shellPagerOffsets(animation_.currentValue().toDouble(), direction_, width());
        painter.drawPixmap(at.leaving, 0, leaving_);
        painter.drawPixmap(at.incoming, 0, incoming_);
    }
    bool event(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel: return true;
        default: return QWidget::event(event);
        }
    }

private:
    QVariantAnimation animation_;
    QPixmap leaving_;
    QPixmap incoming_;
    int direction_ = 1;
};

HomeShell::HomeShell(HomeShellArgs args, OvixTheme theme, QWidget *parent)
    : QWidget(parent), args_(std::move(args)), theme_(std::move(theme))
{
    setObjectName(QStringLiteral("homeShell"));
    const InboxPageArgs &inbox = args_.inbox;
    const QString accid = inbox.account.accid;

    // The controllers become the process's current ones while this shell lives.
    registerHiddenConversationController(inbox.hidden);
    registerStaleTeamController(inbox.staleTeams);
    if (inbox.hidden) {
        QPointer<HomeShell> self(this);
        [](QPointer<HomeShell> self, HiddenConversationController *hidden, QString accid,
           QString token) -> QCoro::Task<void> {
            co_await hidden->attach(accid, token);
            if (self)
                self->renderBar();
        }(self, inbox.hidden, accid, inbox.account.token);
    }
    if (inbox.staleTeams)
        inbox.staleTeams->bindAccount(accid);
    (args_.services.purges ? *args_.services.purges : staleTeamPurge()).ensureAccount(accid);
    (args_.services.exitLog ? *args_.services.exitLog : TeamExitLog::instance()).bind(accid, args_.teamExitStore);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    banner_ = new QWidget;
    banner_->setObjectName(QStringLiteral("offlineModeBanner"));
    banner_->setAutoFillBackground(true);
    QPalette bannerPalette = banner_->palette();
    bannerPalette.setColor(QPalette::Window, kShellRed);
    bannerPalette.setColor(QPalette::WindowText, Qt::white);
    bannerPalette.setColor(QPalette::ButtonText, Qt::white);
    banner_->setPalette(bannerPalette);
    auto *bannerLayout = new QHBoxLayout(banner_);
    bannerLayout->setContentsMargins(12, 6, 8, 6);
    auto *bannerText = new QLabel(QStringLiteral("离线模式 · 正在显示本机会话，发送需要联网"));
    bannerText->setTextFormat(Qt::PlainText);
    bannerText->setWordWrap(true);
    bannerLayout->addWidget(bannerText, 1);
    auto *close = new QPushButton(QStringLiteral("关闭"));
    close->setObjectName(QStringLiteral("offlineModeBannerClose"));
    close->setFlat(true);
    connect(close, &QPushButton::clicked, this, [this] {
        args_.offlineBannerClosed = true;
        if (args_.onCloseOfflineBanner)
            args_.onCloseOfflineBanner();
        renderBanner();
    });
    bannerLayout->addWidget(close);
    layout->addWidget(banner_);

    faces_ = new QStackedWidget;
    faces_->setObjectName(QStringLiteral("shellTabSwipe"));
    InboxPageArgs listArgs = inbox;
    QPointer<HomeShell> self(this);
    listArgs.onUnreadSplit = [self](int unmuted, int muted) {
        if (self)
            self->onUnreadSplit(unmuted, muted);
    };
    listArgs.onOpenHidden = [self] {
        if (self)
            self->enterHidden();
    };
    listArgs.active = true;
    inbox_ = new InboxPage(std::make_unique<InboxPageState>(std::move(listArgs), args_.services), theme_);
    hidden_ = new HiddenInboxPage(inbox.hidden, theme_);
    hidden_->model().setSelfAccid(inbox.account.accid);
    faces_->addWidget(inbox_);
    faces_->addWidget(hidden_);
    faces_->installEventFilter(this);
    slide_ = new Slide(faces_);
    inbox_->list()->viewport()->installEventFilter(this);
    hidden_->list()->viewport()->installEventFilter(this);
    layout->addWidget(faces_, 1);

    bar_ = new QWidget;
    bar_->setObjectName(QStringLiteral("homeBottomNav"));
    auto *barLayout = new QVBoxLayout(bar_);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    auto *hairline = new QWidget;
    hairline->setObjectName(QStringLiteral("homeBottomNavHairline"));
    hairline->setFixedHeight(1);
    hairline->setAutoFillBackground(true);
    QPalette linePalette = hairline->palette();
    linePalette.setColor(QPalette::Window, theme_.colours().divider);
    hairline->setPalette(linePalette);
    barLayout->addWidget(hairline);
    auto *tabs = new QWidget;
    tabs->setFixedHeight(52);
    auto *tabsLayout = new QHBoxLayout(tabs);
    tabsLayout->setContentsMargins(0, 0, 0, 0);
    auto *chatsTab = new QWidget;
    chatsTab->setObjectName(QStringLiteral("homeTabChats"));
    auto *chatsLayout = new QVBoxLayout(chatsTab);
    chatsLayout->setContentsMargins(0, 6, 0, 6);
    chatsLabel_ = new QLabel;
    chatsLabel_->setTextFormat(Qt::PlainText);
    chatsLabel_->setAlignment(Qt::AlignCenter);
    QFont tabFont = theme_.font(OvixTextRole::labelSmall);
    tabFont.setPixelSize(10);
    tabFont.setWeight(QFont::DemiBold);
    chatsLabel_->setFont(tabFont);
    chatsLayout->addStretch(1);
    chatsLayout->addWidget(chatsLabel_);
    chatsTab->installEventFilter(this);
    badge_ = new QLabel(chatsTab);
    badge_->setObjectName(QStringLiteral("tabUnreadBadge"));
    badge_->setAlignment(Qt::AlignCenter);
    QFont badgeFont = tabFont;
    badgeFont.setWeight(QFont::Normal);
    badge_->setFont(badgeFont);
    badge_->setStyleSheet(QStringLiteral("color: white; background: #FA5151; border-radius: 9px; padding: 0 5px;"));
    dot_ = new RedDot(chatsTab);
    tabsLayout->addWidget(chatsTab, 1);
    barLayout->addWidget(tabs);
    layout->addWidget(bar_);

    if (args_.home) {
        connect(args_.home, &HomeLink::offlineChanged, this, [this](bool offline) {
            inbox_->state().setOffline(offline);
            if (offline)
                args_.offlineBannerClosed = false;
            renderBanner();
        });
        connect(args_.home, &HomeLink::coreClientChanged, this,
                [this] { inbox_->state().useClient(args_.home->coreClient()); });
    }
    renderBanner();
    renderBar();
}

HomeShell::~HomeShell()
{
    // The list ends before the handles go, so nothing it unbinds reaches a newer shell's.
    delete faces_;
    faces_ = nullptr;
    unregisterHiddenConversationController(args_.inbox.hidden);
    unregisterStaleTeamController(args_.inbox.staleTeams);
}

void HomeShell::onUnreadSplit(int unmuted, int muted)
{
    if (unmuted == unmuted_ && muted == muted_)
        return;
    unmuted_ = unmuted;
    muted_ = muted;
    renderBar();
}

void HomeShell::renderBanner()
{
    const bool offline = args_.home ? args_.home->offline() : args_.inbox.offline;
    banner_->setVisible(offline && !args_.offlineBannerClosed);
}

void HomeShell::renderBar()
{
    chatsLabel_->setText(shellChatsTabLabel(face_));
    const QWidget *tab = chatsLabel_->parentWidget();
    const int iconRight = tab->width() / 2 + 14;
    if (unmuted_ >= 1) {
        badge_->setText(unreadBadgeText(unmuted_));
        badge_->adjustSize();
        badge_->setFixedHeight(18);
        badge_->setMinimumWidth(18);
        badge_->move(iconRight - badge_->width() / 2, 4);
        badge_->show();
        dot_->hide();
    } else if (muted_ >= 1) {
        badge_->hide();
        dot_->move(iconRight - 4, 6);
        dot_->show();
    } else {
        badge_->hide();
        dot_->hide();
    }
}

void HomeShell::showFace(ShellFace face)
{
    face_ = face;
    faces_->setCurrentWidget(face == ShellFace::hiddenChats ? static_cast<QWidget *>(hidden_) : inbox_);
    inbox_->state().setActive(face == ShellFace::chats || face == ShellFace::hiddenChats);
    renderBar();
}

bool HomeShell::busy() const { return slide_ && slide_->running(); }

void HomeShell::slideTo(ShellFace face, int direction)
{
    QWidget *leaving = faces_->currentWidget();
    const bool slides = isVisible() && leaving && (!args_.motionPlays || args_.motionPlays());
    const QPixmap from = slides ? leaving->grab() : QPixmap();
    showFace(face);
    if (!slides)
        return;
    slide_->run(from, faces_->currentWidget()->grab(), direction);
}

void HomeShell::swipeBy(int direction)
{
    if ((direction != 1 && direction != -1) || busy())
        return;
    const ShellFace target = shellFaceNeighbour(face_, direction);
    // Only the two list faces are built so far; the others come with their own pages.
    if (target != ShellFace::chats && target != ShellFace::hiddenChats)
        return;
    slideTo(target, direction);
}

void HomeShell::enterHidden()
{
    // The hidden chats sit one swipe back from the chats.
    if (face_ == ShellFace::chats)
        swipeBy(-1);
    else if (face_ != ShellFace::hiddenChats && !busy())
        showFace(ShellFace::hiddenChats);
}

void HomeShell::leaveHidden()
{
    if (face_ == ShellFace::hiddenChats)
        swipeBy(1);
}

void HomeShell::tapChatsTab()
{
    if (face_ == ShellFace::hiddenChats)
        leaveHidden();
    else if (face_ != ShellFace::chats && !busy())
        showFace(ShellFace::chats);
}

void HomeShell::mousePressEvent(QMouseEvent *event)
{
    dragFrom_ = event->globalPosition().toPoint();
    dragAt_ = event->timestamp();
    QWidget::mousePressEvent(event);
}

void HomeShell::mouseReleaseEvent(QMouseEvent *event) { QWidget::mouseReleaseEvent(event); }

bool HomeShell::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        dragFrom_ = mouse->globalPosition().toPoint();
        dragAt_ = mouse->timestamp();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (watched == chatsLabel_->parentWidget()) {
            tapChatsTab();
            return true;
        }
        const QPoint moved = mouse->globalPosition().toPoint() - dragFrom_;
        const quint64 millis = std::max<quint64>(1, mouse->timestamp() - dragAt_);
        // A horizontal fling over the faces swipes; the pages still get the touch.
        if (std::abs(moved.x()) > 2 * std::abs(moved.y()) && std::abs(moved.x()) > 24)
            swipeBy(shellSwipeDirection(moved.x() * 1000.0 / double(millis)));
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvane
