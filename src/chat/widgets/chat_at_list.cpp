/*
 * Shows mention candidates as a scrolling column of flat buttons and reports the clicked one
 * through picked(). setCandidates() replaces all rows and fits the popup's height to them, while
 * members_ records who is shown and backs rowCount(). The popup draws its own outline around the
 * scroll area.
 */
#include "chat/widgets/chat_at_list.h"

#include "ui/theme/app_colors.h"
#include "chat/chat_mention.h"

#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {

// colours_ is a reference that paintEvent() still reads, so the palette has to outlive the popup.
ChatAtList::ChatAtList(const SkinPalette &colours, QWidget *parent) : QWidget(parent), colours_(colours)
{
    setObjectName(QStringLiteral("chatAtList"));
    setAccessibleName(QStringLiteral("提及成员"));
    setAutoFillBackground(true);
    QPalette listPalette = palette();
    listPalette.setColor(QPalette::Window, colours_.surface);
    listPalette.setColor(QPalette::Button, colours_.surface);
    listPalette.setColor(QPalette::ButtonText, colours_.textPrimary);
    setPalette(listPalette);

    auto *outer = new QVBoxLayout(this);
    // Room for the outline, which the scroll area would paint over.
    outer->setContentsMargins(1, 1, 1, 1);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rows_ = new QWidget(scroll);
    column_ = new QVBoxLayout(rows_);
    column_->setContentsMargins(0, 4, 0, 4);
    column_->setSpacing(0);
    scroll->setWidget(rows_);
    outer->addWidget(scroll);
}

void ChatAtList::setCandidates(const QList<QPair<TeamMemberInfo, QString>> &candidates)
{
    // Also takes out the stretch added at the end of the last call; its widget() is null, and
    // deleting null does nothing.
    while (QLayoutItem *item = column_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    members_.clear();
    for (const auto &[member, label] : candidates.mid(0, kChatAtListRows)) {
        // A button's text is never read as markup; "&" must not become a shortcut.
        auto *row = new QPushButton(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")), rows_);
        row->setObjectName(QStringLiteral("chatAtMember-") + member.accid);
        row->setAccessibleName(label);
        row->setFlat(true);
        row->setFixedHeight(kRowHeight);
        row->setStyleSheet(QStringLiteral("text-align: left; padding-left: 12px; border: none;"));
        row->setCursor(Qt::PointingHandCursor);
        // The loop variables refer to a temporary list, so the handler needs its own copy. It
        // hides the signal's name, hence this->picked below.
        const TeamMemberInfo picked = member;
        connect(row, &QPushButton::clicked, this, [this, picked] { Q_EMIT this->picked(picked); });
        column_->addWidget(row);
        members_.append(member);
    }
    column_->addStretch(1);
    // The 10 is the margins: 4 + 4 in the column and 1 + 1 outside. Three rows give 106; six would
    // need 202 and get 180.
    setFixedHeight(std::min(kMaxHeight, int(members_.size()) * kRowHeight + 10));
}

void ChatAtList::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(colours_.outline);
    // The half-pixel inset puts the middle of the one-pixel line on pixel centres, inside the
    // widget.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace orvane

#include "moc_chat_at_list.cpp"
