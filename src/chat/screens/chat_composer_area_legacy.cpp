/*
 * Builds and feeds the composer of the legacy shell's page, with the mention list as a separate
 * widget in the same column. Typing goes to onComposerInput; a feed copies the picker's candidates
 * into the list and hands the other inputs to the composer. buildLegacy must run first, since
 * feedLegacy works on both widgets.
 */
#include "chat/screens/chat_composer_area.h"

#include "chat/composer/win_chat_composer.h"
#include "chat/widgets/chat_at_list.h"

#include <QKeyEvent>
#include <QLayout>
#include <QPlainTextEdit>
#include <QTimer>

namespace orvane {

void ChatComposerArea::buildLegacy(QWidget *column)
{
    const SkinPalette &colours = theme_.colours();
    // Goes into the layout ahead of the composer and stays hidden until a feed finds the picker's
    // list showing.
    atList_ = new ChatAtList(colours, column);
    atList_->hide();
    column->layout()->addWidget(atList_);
    QPointer<ChatComposerArea> self(this);
    connect(atList_, &ChatAtList::picked, this, [self](const TeamMemberInfo &member) {
        // The pick rebuilds the list, tapped row included: let the tap return first.
        QTimer::singleShot(0, self, [self, member] {
            if (self)
                self->pickMention(member);
        });
    });
    legacy_ = new WinChatComposer(colours, systemClock(), systemTimers(), column);
    column->layout()->addWidget(legacy_);
    connect(legacy_, &WinChatComposer::inputChanged, this, &ChatComposerArea::onComposerInput);
    // The first composer's keys know no mention list; Escape closes the page's own.
    legacy_->field()->installEventFilter(this);
}

void ChatComposerArea::feedLegacy(DskComposerInputs inputs)
{
    const bool shown = picker_.showList();
    if (shown) {
        QList<QPair<TeamMemberInfo, QString>> rows;
        for (const TeamMemberInfo &member : picker_.shownCandidates())
            rows.append({member, picker_.labelOf(member)});
        atList_->setCandidates(rows);
    }
    // Comes after the rows are set, so the list does not appear with the candidates of an earlier
    // feed.
    atList_->setVisible(shown);
    legacy_->setInputs(std::move(inputs));
}

bool ChatComposerArea::eventFilter(QObject *watched, QEvent *event)
{
    if (legacy_ && watched == legacy_->field() && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && picker_.showList()) {
        // The key is swallowed whatever dismiss returns; only a true result calls for a new feed.
        if (picker_.dismiss())
            feedComposer();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvane
