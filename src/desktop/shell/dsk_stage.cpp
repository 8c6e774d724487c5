#include "desktop/shell/dsk_stage.h"

#include "ui/kit/brand_mark.h"
#include "ui/theme/ovix_theme.h"
#include "desktop/caption/caption_bar.h"
#include "desktop/controls/dsk_elided_label.h"
#include "desktop/panes/cards/dsk_person_card.h"
#include "desktop/panes/cards/dsk_person_card_state.h"
#include "desktop/panes/search/dsk_search_list.h"
#include "desktop/panes/cards/dsk_team_card.h"
#include "desktop/panes/cards/dsk_team_card_state.h"
#include "desktop/shell/dsk_shell_glyph.h"
#include "desktop/shell/dsk_shell_state.h"
#include "desktop/shell/dsk_stage_panes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace orvane {
namespace {

QFont dskStageFont(int pixelSize, bool bold = false)
{
    QFont font;
    font.setFamilies(ovixFontFamilies());
    font.setPixelSize(pixelSize);
    if (bold)
        font.setWeight(QFont::DemiBold);
    return font;
}

QLabel *dskStageLabel(const QString &text, const QString &key, int pixelSize, QRgb colour, bool bold = false)
{
    auto *label = new QLabel(text);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    label->setFont(dskStageFont(pixelSize, bold));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(colour));
    label->setPalette(palette);
    return label;
}

} // namespace

QWidget *dskStageTextPage(const QString &text, const QString &key, bool dark)
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(dark ? 0xFF191919 : 0xFFFFFFFF));
    page->setPalette(palette);
    auto *column = new QVBoxLayout(page);
    QLabel *label = dskStageLabel(text, key, 14, dark ? 0xFF8D8D8D : 0xFF8A8A8F);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    return page;
}

namespace {

// An icon button of the stage.
class DskStageIcon final : public QWidget
{
public:
    DskStageIcon(char16_t glyph, const QString &tip, const QString &key, QRgb colour, std::function<void()> onClick)
        : glyph_(glyph), colour_(colour), onClick_(std::move(onClick))
    {
        setObjectName(key);
        setToolTip(tip);
        setAccessibleName(tip);
        setFixedSize(32, 32);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintDskGlyph(painter, glyph_, QRectF(7, 7, 18, 18), QColor::fromRgba(colour_));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && onClick_)
            onClick_();
    }

private:
    char16_t glyph_;
    QRgb colour_;
    std::function<void()> onClick_;
};

// The title block of the thread head: a click opens the row's card.
class DskStagePeer final : public QWidget
{
public:
    explicit DskStagePeer(std::function<void()> onClick) : onClick_(std::move(onClick))
    {
        setObjectName(QStringLiteral("dsk-stage-peer"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_)
            onClick_();
    }

private:
    std::function<void()> onClick_;
};

// A card the stage has just presented takes the keyboard focus once it is placed.
const char *const kDskStageTakesFocus = "dskStageTakesFocus";

// The stage card, or none. The shell's cards keep each card's state, so that what is typed into
// a card outlives the bodies the stage rebuilds.
QWidget *dskStageCard(DskShellCards &cards)
{
    const DskStageCardState<DskPersonCardState> person = cards.stagePersonCard();
    const DskStageCardState<DskTeamCardState> team = cards.stageTeamCard();
    QPointer<DskShellCards> guard(&cards);
    const auto close = [guard] {
        if (guard)
            guard->clearStageCard();
    };
    if (person.state) {
        QWidget *pane = dskPersonCardPane(person.state, close);
        pane->setProperty(kDskStageTakesFocus, person.fresh);
        return pane;
    }
    if (team.state) {
        QWidget *pane = dskTeamCardPane(team.state, close);
        pane->setProperty(kDskStageTakesFocus, team.fresh);
        return pane;
    }
    return nullptr;
}

} // namespace

DskThreadHead::DskThreadHead(const DskListEntry &row, DskDesktopShellState *state, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dsk-thread-head"));
    setFixedHeight(heightFor(row.isTeam));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(18, 0, 18, 1);
    QPointer<DskShellCards> cards(&state->cards());
    auto *block = new DskStagePeer([cards, row] {
        if (cards)
            cards->openRowCard(row);
    });
    auto *lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    lines->addStretch(1);
    // A long title ends in an ellipsis rather than being cut off.
    auto *title = new DskElidedLabel;
    title->setObjectName(QStringLiteral("dsk-stage-title"));
    title->setFont(dskStageFont(16, true));
    QPalette titleColours = title->palette();
    titleColours.setColor(QPalette::WindowText, QColor::fromRgba(0xFF191919));
    title->setPalette(titleColours);
    title->setText(row.title);
    lines->addWidget(title);
    if (row.isTeam) {
        const QString members =
            row.memberCount ? QString::number(*row.memberCount) + QStringLiteral(" 人") : QStringLiteral("群成员");
        lines->addWidget(dskStageLabel(members, QStringLiteral("dsk-stage-members"), 12, 0xFF8A8A8F));
    }
    lines->addStretch(1);
    line->addWidget(block, 1);
    if (row.isTeam && state->inputs().teams) {
        QPointer<DskShellTeamPanel> panel(&state->teamPanel());
        line->addWidget(new DskStageIcon(DskGlyph::kMore, QStringLiteral("群管理"), QStringLiteral("dsk-team-more"),
                                         0xFF646466, [panel] {
                                             if (!panel)
                                                 return;
                                             if (panel->isOpen())
                                                 panel->closeTeam();
                                             else
                                                 panel->openTeam();
                                         }));
    }
}

void DskThreadHead::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(0xFFF5F5F5));
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(0xFFE6E6E6));
}

DskStage::DskStage(DskDesktopShellState *state, const QString &title, QWidget *parent) : QWidget(parent), state_(state)
{
    setObjectName(QStringLiteral("dsk-stage"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    QPointer<DskDesktopShellState> guard(state);
    caption_ = new DskCaptionBar(state->window().ports().window, title, [guard] {
        if (guard)
            guard->window().closeMain();
    });
    column_->addWidget(caption_);

    layer_ = new QWidget;
    layer_->setObjectName(QStringLiteral("dsk-layer"));
    layer_->setFixedHeight(40);
    layer_->setAutoFillBackground(true);
    QPalette dark = layer_->palette();
    dark.setColor(QPalette::Window, QColor::fromRgba(0xFF2A2A2A));
    layer_->setPalette(dark);
    auto *strip = new QHBoxLayout(layer_);
    strip->setContentsMargins(18, 0, 8, 0);
    strip->addWidget(dskStageLabel(QStringLiteral("新聊天窗"), QStringLiteral("dsk-layer-title"), 13, 0xFFDFDFDF));
    strip->addStretch();
    strip->addWidget(new DskStageIcon(DskGlyph::kClose, QStringLiteral("关闭"), QStringLiteral("dsk-layer-close"),
                                      0xFFBDBDBD, [guard] {
                                          if (guard)
                                              guard->window().closeLayer();
                                      }));
    column_->addWidget(layer_);
    refresh();
}

DskStage::~DskStage()
{
    releaseChat();
}

void DskStage::releaseChat()
{
    // The chat page is the live home's: it must outlive every body the stage throws away.
    if (lentChat_) {
        lentChat_->hide();
        lentChat_->setParent(nullptr);
    }
    lentChat_.clear();
}

void DskStage::refresh()
{
    if (!state_)
        return;
    layer_->setVisible(state_->window().layerOpen());
    const bool covered = state_->search().searching() || state_->cards().stageCardShown();
    DskKeptPage kept = covered ? DskKeptPage{} : dskStagePane(*state_);
    if (!covered && kept.key.isEmpty())
        kept = conversationPage();
    if (body_ && !kept.key.isEmpty() && kept.key == bodyKey_) {
        if (kept.update)
            kept.update(body_);
        return;
    }
    releaseChat();
    if (body_) {
        // A click inside the body may be what rebuilt it: the old body goes once that event
        // has returned, out of the widget tree at once.
        column_->removeWidget(body_);
        body_->hide();
        body_->setParent(retired_.get());
        body_->deleteLater();
    }
    body_ = kept.build ? kept.build() : nullptr;
    bodyKey_ = body_ ? kept.key : QString();
    if (!body_)
        body_ = buildBody();
    column_->addWidget(body_, 1);
    if (body_->property(kDskStageTakesFocus).toBool())
        body_->setFocus(Qt::OtherFocusReason);
}

QWidget *DskStage::buildBody()
{
    DskDesktopShellState &state = *state_;
    const DskDesktopShell &inputs = state.inputs();
    const DskPane pane = state.list().pane();
    const std::optional<DskListEntry> selected = state.list().selected();
    if (state.search().searching() && !state.cards().stageCardShown())
        return searchStage();
    if (QWidget *card = dskStageCard(state.cards()))
        return card;
    if (pane == DskPane::messages && selected && inputs.threads)
        return conversationView();
    if (selected) {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new DskThreadHead(*selected, &state));
        QWidget *pending = dskStageTextPage(QStringLiteral("消息区后续接入"), QStringLiteral("dsk-stage-pending"), false);
        column->addWidget(pending, 1);
        return page;
    }
    if (pane == DskPane::contacts)
        return dskStageTextPage(QStringLiteral("通讯录"), QStringLiteral("dsk-pane-body"), false);
    return emptyStage();
}

QWidget *DskStage::searchStage()
{
    DskShellSearch &search = state_->search();
    const QString query = search.query();
    if (query.isEmpty()) {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("dsk-search-blank"));
        page->setAutoFillBackground(true);
        QPalette palette = page->palette();
        palette.setColor(QPalette::Window, QColor::fromRgba(0xFF191919));
        page->setPalette(palette);
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(20, 18, 20, 18);
        column->setSpacing(14);
        for (const QString &heading : {QStringLiteral("消息"), QStringLiteral("联系人"), QStringLiteral("群")})
            column->addWidget(dskStageLabel(heading, QString(), 13, 0xFF8D8D8D, true));
        column->addStretch();
        return page;
    }
    const QList<DskSearchHit> hits = search.hits();
    const bool cloudLine = search.cloudLine();
    if (hits.isEmpty() && !cloudLine)
        return dskStageTextPage(QStringLiteral("没有匹配"), QStringLiteral("dsk-search-empty"), true);
    QPointer<DskShellSearch> guard(&search);
    const int active = hits.isEmpty() ? -1 : std::clamp(search.cursor(), 0, int(hits.size()) - 1);
    return new DskSearchList(
        hits, active,
        [guard](int index) {
            if (!guard)
                return;
            const QList<DskSearchHit> now = guard->hits();
            if (index < 0 || index >= now.size())
                return;
            guard->setCursor(index);
            guard->activateHit(now.at(index));
        },
        [guard](const DskSearchHit &hit) {
            if (guard)
                guard->openHitAvatar(hit);
        },
        cloudLine);
}

QWidget *DskStage::emptyStage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("dsk-empty"));
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Qt::white);
    page->setPalette(palette);
    auto *column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(new BrandLockup(BrandLockup::kDefaultSize), 0, Qt::AlignHCenter);
    column->addSpacing(20);
    QLabel *hint = dskStageLabel(QStringLiteral("选一个会话，消息会在这里展开"), QStringLiteral("dsk-empty-hint"), 13,
                                 0xFF8A8A8F);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

void DskStage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Qt::white);
}

} // namespace orvane
