/*
 * Shows a chat's pinned messages in three places: a fixed-height bar, a sheet listing the pins,
 * and a sheet for a pin whose message can no longer be shown. The bar holds no pins itself;
 * setPins turns the list into label text, and paintEvent draws the background and icon beneath the
 * labels. Each sheet function is a coroutine that hands a builder lambda to TwinShower::show and
 * waits until the sheet closes. In the list sheet, the buttons write the choice into a shared slot
 * and then pop the route, so the coroutine finds the result there when it resumes.
 */
#include "chat/pins/chat_pin_views.h"

#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"
#include "chat/pins/chat_pins.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr int kPinBarHeight = 40;
constexpr int kPinIcon = 16;

// Pinned text is typed by users, so the label is forced to plain text; otherwise QLabel would
// guess the format and could render tags in a message.
QLabel *pinLabel(const QString &key, const QFont &font, const QColor &colour, QWidget *parent = nullptr)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// A pushpin: a round head over a short needle.
void paintPin(QPainter &painter, const QRectF &box, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const double w = box.width();
    // Sizes scale with the box width. For the 16 px icon the head spans x 4 to 12 and y 0 to 8,
    // the collar starts at y 7.2, and the needle runs from y 8.8 to the bottom with a 1.6 px pen.
    painter.drawEllipse(QRectF(box.left() + w * 0.25, box.top(), w * 0.5, w * 0.5));
    painter.drawRect(QRectF(box.left() + w * 0.15, box.top() + w * 0.45, w * 0.7, w * 0.12));
    QPen needle(colour, std::max(1.5, w * 0.1));
    needle.setCapStyle(Qt::RoundCap);
    painter.setPen(needle);
    painter.drawLine(QPointF(box.center().x(), box.top() + w * 0.55), QPointF(box.center().x(), box.bottom()));
    painter.restore();
}

// Two lines at most, cut with an ellipsis.
QString twoLines(const QString &text, const QFontMetrics &metrics, int width)
{
    // Line breaks become spaces because the only break in the result must be the one inserted
    // below; replace edits in place, hence the copy.
    const QString flat = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString first;
    int cut = 0;
    // Finds the longest prefix that fits, one character at a time, so the first line may end in
    // the middle of a word.
    while (cut < flat.size() && metrics.horizontalAdvance(flat.left(cut + 1)) <= width)
        ++cut;
    // The whole text fits on one line, which also covers empty text.
    if (cut >= flat.size())
        return flat;
    first = flat.left(cut);
    return first + QLatin1Char('\n') + metrics.elidedText(flat.mid(cut), Qt::ElideRight, width);
}

} // namespace

ChatPinBar::ChatPinBar(const OvixTheme &theme, QWidget *parent) : QAbstractButton(parent), theme_(theme)
{
    setObjectName(QStringLiteral("chatPinBar"));
    setAccessibleName(QStringLiteral("置顶消息"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kPinBarHeight);
    const SkinPalette &colours = theme_.colours();
    auto *line = new QHBoxLayout(this);
    // The left margin of 12 + 16 + 8 = 36 keeps the labels clear of the icon, which paintEvent
    // draws at x 12. The bottom margin of 1 leaves the divider uncovered.
    line->setContentsMargins(12 + kPinIcon + 8, 0, 12, 1);
    line->setSpacing(8);
    preview_ = pinLabel(QStringLiteral("chatPinBarPreview"), theme_.font(OvixTextRole::bodyMedium), colours.textPrimary, this);
    // Ignored drops the text's own width from the layout, so a long preview cannot push the bar
    // wider or squeeze out the count.
    preview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    count_ = pinLabel(QStringLiteral("chatPinBarCount"), theme_.font(OvixTextRole::bodySmall), colours.textHint, this);
    line->addWidget(preview_, 1);
    line->addWidget(count_);
    // Stays hidden until setPins delivers at least one pin.
    hide();
}

void ChatPinBar::setPins(const QList<TeamPinnedItem> &pins)
{
    setVisible(!pins.isEmpty());
    if (pins.isEmpty())
        return;
    const QString text = chatPinPreview(pins.front());
    preview_->setToolTip(text);
    // simplified folds line breaks and runs of spaces so the preview stays on one line, while the
    // tooltip keeps the breaks. Of the 140 px held back, 36 + 12 are margins and 8 is spacing,
    // which leaves 84 for the count. A 320 px bar gives the text 180 px, and below 180 px the
    // floor of 40 applies.
    preview_->setText(QFontMetrics(preview_->font()).elidedText(text.simplified(), Qt::ElideRight, std::max(40, width() - 140)));
    count_->setText(QStringLiteral("共 %1 条").arg(pins.size()));
}

QSize ChatPinBar::sizeHint() const
{
    return {320, kPinBarHeight};
}

// QAbstractButton leaves painting to its subclasses, so the bar draws its own surface, divider and
// icon. The labels are child widgets and appear on top.
void ChatPinBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const SkinPalette &colours = theme_.colours();
    painter.fillRect(rect(), colours.surface);
    painter.fillRect(QRect(0, height() - 1, width(), 1), colours.divider);
    paintPin(painter, QRectF(12, (height() - kPinIcon) / 2.0, kPinIcon, kPinIcon), colours.accent);
}

// The arguments are taken by value because the coroutine is suspended while the sheet is open,
// when a caller's references could already be gone.
QCoro::Task<std::optional<ChatPinSheetAction>> openChatPinSheet(QWidget *anchor, OvixTheme theme,
                                                                QList<TeamPinnedItem> pins, bool canRemove)
{
    if (!anchor)
        co_return std::nullopt;
    // Shared by this coroutine and every button action, because pop carries no more than a flag.
    // It stays empty until a button is tapped.
    auto chosen = std::make_shared<std::optional<ChatPinSheetAction>>();
    TwinShower::Builder builder = [theme, pins, canRemove, chosen](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        spec.contentPadding = QMargins();
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(0, 8, 0, 8);
        column->setSpacing(0);
        // The actions hold a guarded pointer, so a tap that arrives after the route is gone skips
        // the pop.
        QPointer<TwinShowerRoute> sheet(&route);
        const SkinPalette &colours = theme.colours();
        for (const TeamPinnedItem &pin : pins) {
            const QString id = QString::number(pin.messageId);
            auto *row = new OvixButton(theme, QString(), OvixButtonLook{OvixButtonVariant::text});
            row->setKey(QStringLiteral("chatPinItem-") + id);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(16, 10, 8, 10);
            QLabel *text = pinLabel(QString(), theme.font(OvixTextRole::bodyMedium), colours.textPrimary);
            text->setWordWrap(true);
            // The 300 px used for cutting must match the fixed label width below, or the inserted
            // break and the ellipsis would fall in the wrong place.
            text->setText(twoLines(chatPinPreview(pin), QFontMetrics(text->font()), 300));
            text->setFixedWidth(300);
            line->addWidget(text, 1);
            // The choice is stored before the pop, because closing the sheet is what lets the
            // waiting coroutine go on and read it. The pin is captured by copy, since the loop
            // variable is a reference.
            row->setAction([sheet, chosen, pin] {
                *chosen = ChatPinSheetAction{pin, std::nullopt};
                if (sheet)
                    sheet->pop(QVariant(true));
            });
            if (canRemove) {
                OvixButtonLook look{OvixButtonVariant::text};
                look.foreground = colours.accent;
                auto *remove = new OvixButton(theme, QStringLiteral("移除"), look);
                remove->setKey(QStringLiteral("chatPinRemove-") + id);
                const qint64 messageId = pin.messageId;
                // Fills unpin and leaves jump empty, so the caller can tell the two kinds of tap
                // apart.
                remove->setAction([sheet, chosen, messageId] {
                    *chosen = ChatPinSheetAction{std::nullopt, messageId};
                    if (sheet)
                        sheet->pop(QVariant(true));
                });
                line->addWidget(remove);
            }
            // The 20 px are the row's top and bottom margins of 10 each, so a two-line preview is
            // not clipped.
            row->setMinimumHeight(text->sizeHint().height() + 20);
            column->addWidget(row);
        }
        spec.content = list;
        return spec;
    };
    auto showing = TwinShower::show(anchor, theme, std::move(builder));
    const QVariant answer = co_await showing;
    // Both buttons pop with true, so an answer without a value means the sheet was closed without
    // a choice.
    if (!answer.isValid())
        co_return std::nullopt;
    co_return *chosen;
}

QCoro::Task<void> showChatPinUnavailable(QWidget *anchor, OvixTheme theme, TeamPinnedItem pin)
{
    if (!anchor)
        co_return;
    TwinShower::Builder builder = [theme, pin](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        spec.title = QStringLiteral("原消息已不可用");
        spec.shape = TwinShowerRadii{12, 12, 12, 12};
        const SkinPalette &colours = theme.colours();
        auto *body = new QWidget;
        body->setObjectName(QStringLiteral("chatPinUnavailable"));
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        const QFont font = theme.font(OvixTextRole::bodyMedium);
        // Captures by reference, which holds because it is called nowhere but inside this builder
        // run, while the locals still exist.
        auto add = [&](const QString &key, const QString &text, const QColor &colour) {
            QLabel *label = pinLabel(key, font, colour, body);
            label->setWordWrap(true);
            label->setText(text);
            column->addWidget(label);
        };
        // The pin carries no copy of its message, so there is nothing to show beyond the notice
        // itself.
        if (!pin.message) {
            add(QString(), QStringLiteral("原消息已不可用"), colours.textSecondary);
        } else {
            const TeamPinnedMessageSummary &summary = *pin.message;
            add(QStringLiteral("chatPinSnapshotKind"), chatPinKindLabel(summary.kind), colours.textPrimary);
            if (!summary.fromAccid.isEmpty())
                add(QStringLiteral("chatPinSnapshotSender"), summary.fromAccid, colours.textSecondary);
            if (summary.sentAt)
                add(QStringLiteral("chatPinSnapshotTime"), chatPinWhenLabel(*summary.sentAt), colours.textSecondary);
            // Text made up of blanks is left out together with its spacing; other text is shown
            // untrimmed.
            if (!summary.text.trimmed().isEmpty()) {
                column->addSpacing(8);
                add(QStringLiteral("chatPinSnapshotText"), summary.text, colours.textPrimary);
            }
        }
        spec.content = body;
        QPointer<TwinShowerRoute> sheet(&route);
        auto *ack = new OvixButton(theme, QStringLiteral("知道了"), OvixButtonLook{OvixButtonVariant::text});
        ack->setKey(QStringLiteral("chatPinUnavailableAck"));
        ack->setAction([sheet] {
            if (sheet)
                sheet->pop();
        });
        spec.actions = {ack};
        return spec;
    };
    auto showing = TwinShower::show(anchor, theme, std::move(builder));
    // The answer is ignored: the task finishes in the same way whether the sheet was acknowledged
    // or dismissed.
    co_await showing;
}

} // namespace orvane

#include "moc_chat_pin_views.cpp"
