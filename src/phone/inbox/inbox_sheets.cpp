#include "phone/inbox/inbox_sheets.h"

#include "phone/inbox/conversation_glyphs.h"
#include "phone/inbox/inbox_chat_kit.h"

#include "contacts/person_name_book.h"
#include "im/read/chat_read_provider.h"
#include "im/read/data_source.h"
#include "people/friend_profile_page.h"
#include "phone/inbox/inbox_state.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {

namespace {

const QColor kSheetRed = QColor::fromRgba(0xFFFA5151);

// A full-width list entry of a sheet; a press closes the sheet with its result.
class SheetEntry : public QAbstractButton
{
public:
    SheetEntry(const OvixTheme &theme, const ConversationActionEntry &entry, QWidget *parent = nullptr)
        : QAbstractButton(parent), theme_(theme), entry_(entry)
    {
        setObjectName(entry.key);
        setAccessibleName(entry.text);
        setText(entry.text);
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this,
                [this] { TwinShower::popNearest(this, QVariant(entry_.result)); });
    }
    QSize sizeHint() const override { return QSize(240, 52); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (isDown())
            painter.fillRect(rect(), theme_.colours().neutralFill);
        const QColor colour = entry_.danger ? kSheetRed : theme_.colours().textPrimary;
        int textLeft = 24;
        if (entry_.glyph) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            QPen pen(colour, 1.6);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            painter.setPen(pen);
            painter.drawPath(conversationGlyphPath(entry_.glyph, QRectF(24, (height() - 22) / 2.0, 22, 22)));
            painter.restore();
            textLeft = 24 + 22 + 16;
        }
        painter.setFont(theme_.font(OvixTextRole::bodyLarge));
        painter.setPen(colour);
        painter.drawText(rect().adjusted(textLeft, 0, -24, 0), Qt::AlignVCenter | Qt::AlignLeft, entry_.text);
    }

private:
    OvixTheme theme_;
    ConversationActionEntry entry_;
};

TwinShower::Builder entriesSheet(const OvixTheme &theme, QList<ConversationActionEntry> entries)
{
    return [theme, entries](TwinShowerRoute &) {
        TwinShowerSpec spec;
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (const ConversationActionEntry &entry : entries)
            layout->addWidget(new SheetEntry(theme, entry, column));
        spec.content = column;
        spec.contentPadding = QMargins();
        spec.showClose = true;
        return spec;
    };
}

QCoro::Task<std::optional<QString>> resultText(QCoro::Task<QVariant> shown)
{
    const QVariant result = co_await std::move(shown);
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toString();
}

QCoro::Task<bool> resultTrue(QCoro::Task<QVariant> shown)
{
    const QVariant result = co_await std::move(shown);
    co_return result.isValid() && result.toBool();
}

} // namespace

QList<ConversationActionEntry> conversationActionEntries(const ConversationSummary &row)
{
    return {
        {QStringLiteral("conversationAction-stick"), row.stickTop ? QStringLiteral("取消置顶") : QStringLiteral("置顶"),
         QStringLiteral("stick"), false, row.stickTop ? ConversationGlyph::kUnpin : ConversationGlyph::kPin},
        {QStringLiteral("conversationAction-mute"), row.muted ? QStringLiteral("取消免打扰") : QStringLiteral("免打扰"),
         QStringLiteral("mute"), false, row.muted ? ConversationGlyph::kBell : ConversationGlyph::kBellOff},
        {QStringLiteral("conversationAction-hide"), QStringLiteral("隐藏会话"), QStringLiteral("hide"), false,
         ConversationGlyph::kHide},
        {QStringLiteral("conversationAction-delete"), QStringLiteral("删除该聊天"), QStringLiteral("delete"), true,
         ConversationGlyph::kTrash},
        {QStringLiteral("conversationAction-cancel"), QStringLiteral("取消"), QStringLiteral("cancel")},
    };
}

QCoro::Task<std::optional<QString>> showConversationActions(QWidget *anchor, OvixTheme theme, ConversationSummary row)
{
    return resultText(TwinShower::show(anchor, theme, entriesSheet(theme, conversationActionEntries(row))));
}

QCoro::Task<std::optional<QString>> showUnhideSheet(QWidget *anchor, OvixTheme theme)
{
    return resultText(TwinShower::show(
        anchor, theme,
        entriesSheet(theme, {{QStringLiteral("conversationAction-unhide"), QStringLiteral("取消隐藏"),
                              QStringLiteral("unhide")},
                             {QStringLiteral("conversationAction-cancel"), QStringLiteral("取消"),
                              QStringLiteral("cancel")}})));
}

QCoro::Task<bool> confirmConversationDelete(QWidget *anchor, OvixTheme theme, QString body)
{
    TwinShower::Builder builder = [theme, body](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        spec.title = QStringLiteral("删除该聊天");
        auto *text = new QLabel(body);
        text->setObjectName(QStringLiteral("conversationDeleteConfirmBody"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setFont(theme.font(OvixTextRole::bodyMedium));
        spec.content = text;
        spec.showClose = true;
        OvixButtonLook plain;
        plain.variant = OvixButtonVariant::text;
        auto *cancel = new OvixButton(theme, QStringLiteral("取消"), plain);
        cancel->setObjectName(QStringLiteral("conversationDeleteCancel"));
        OvixButtonLook danger = plain;
        danger.foreground = kSheetRed;
        auto *confirm = new OvixButton(theme, QStringLiteral("删除"), danger);
        confirm->setObjectName(QStringLiteral("conversationDeleteConfirm"));
        QPointer<TwinShowerRoute> sheet(&route);
        sheet->setObjectName(QStringLiteral("conversationDeleteConfirmDialog"));
        // A kit button without an action is shown disabled and takes no press.
        cancel->setAction([sheet] {
            if (sheet)
                sheet->pop(QVariant(false));
        });
        confirm->setAction([sheet] {
            if (sheet)
                sheet->pop(QVariant(true));
        });
        spec.actions = {cancel, confirm};
        return spec;
    };
    return resultTrue(TwinShower::show(anchor, theme, std::move(builder)));
}

QWidget *phoneFriendProfilePage(InboxPageState *state, const OvixTheme &theme, const ConversationSummary &row)
{
    const InboxPageArgs &args = state->args();
    const PersonNameBook &names = PersonNameBook::instance();
    const QString accid = row.peer.accid.trimmed();
    FriendInfo person;
    person.accid = accid;
    person.nickname = names.nicknameOf(accid);
    if (!person.nickname) {
        const QString nickname = row.peer.nickname.value_or(QString()).trimmed();
        if (!nickname.isEmpty())
            person.nickname = nickname;
    }
    person.avatarUrl = row.peer.avatarUrl;
    person.remark = names.remarkOf(accid);
    FriendProfileInputs inputs;
    // "发送消息" opens the chat as the list's rows do, its reads reaching this list.
    inputs.screens = inboxChatScreens(args, theme, state);
    inputs.opening = FriendOpening(person);
    inputs.nim = args.nim;
    inputs.uploader = args.uploader;
    inputs.reads = args.reads;
    inputs.conversation = row;
    inputs.readPort = args.reads ? args.reads->readPort() : nullptr;
    inputs.localSource = args.reads && args.reads->mode() == OvixDataSource::Local;
    inputs.stickTops = args.stickTop;
    QPointer<InboxPageState> list(state);
    const qint64 id = row.id;
    inputs.onFlagsChanged = [list, id](bool muted, bool stickTop) {
        if (list)
            list->onSessionFlags(id, muted, stickTop);
    };
    return new FriendProfilePage(std::move(inputs));
}

} // namespace orvane
