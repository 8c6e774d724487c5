/*
 * Provides the sheets for sending a location: one shown while the position is sought, one for a
 * refusal message and one where the place is confirmed and edited. Each sheet is described by a
 * builder that TwinShower runs with its route, and the buttons close the sheet by popping that
 * route. The confirm sheet pops the two typed texts as a list, which confirmChatLocation merges
 * into the location it was given. The small text helpers hold the rules for the hint, the
 * coordinates line and the blank fields.
 */
#include "chat/widgets/chat_location_dialogs.h"

#include "media/location/location_services.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_loading.h"
#include "ui/kit/twin_shower.h"
#include "ui/kit/twin_shower_card.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QVBoxLayout>

namespace orvane {
namespace {

// Plain text format shows any markup in a message or hint literally. The object name is set only
// when a key is given.
QLabel *plainLabel(const QString &text, const QFont &font, const QString &key = {})
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    if (!key.isEmpty())
        label->setObjectName(key);
    return label;
}

// Up to two lines of address; the limit holds for typed and pasted text alike.
QPlainTextEdit *addressField(const OvixTheme &theme, const QString &address)
{
    auto *field = new QPlainTextEdit;
    field->setObjectName(QStringLiteral("chatLocationAddressField"));
    field->setAccessibleName(QStringLiteral("地址（选填）"));
    field->setPlaceholderText(QStringLiteral("地址（选填）"));
    field->setFont(theme.font(OvixTextRole::bodyMedium));
    // Cut before the textChanged handler is connected, so a longer stored address starts within
    // the limit.
    field->setPlainText(address.left(kChatLocationAddressMax));
    // Tab moves on to the next control instead of typing a tab into the address.
    field->setTabChangesFocus(true);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QMargins margins = field->contentsMargins();
    // Room for two lines of text plus the document margin and frame, above and below, and 4 spare
    // pixels. With a line spacing of 20, a document margin of 4 and no content margins that is 40
    // + 8 + 0 + 4 = 52.
    field->setFixedHeight(2 * QFontMetrics(field->font()).lineSpacing() + 2 * int(field->document()->documentMargin()) +
                          margins.top() + margins.bottom() + 4);
    // QPlainTextEdit has no maximum length of its own, so the limit is applied after each change:
    // pasting up to 300 characters leaves the first 255.
    QObject::connect(field, &QPlainTextEdit::textChanged, field, [field] {
        const QString text = field->toPlainText();
        if (text.size() > kChatLocationAddressMax) {
            // setPlainText would emit textChanged again and re-enter this handler; the blocker
            // holds the signal back until the cut is done.
            QSignalBlocker quiet(field);
            field->setPlainText(text.left(kChatLocationAddressMax));
            // Replacing the text puts the cursor at the start; moving it to the end lets typing go
            // on from there.
            field->moveCursor(QTextCursor::End);
        }
    });
    return field;
}

// Builds the confirm sheet from a location that it only reads; edits live in the two fields until
// the send button pops them.
TwinShowerSpec confirmSpec(const OvixTheme &theme, TwinShowerRoute &route, const ChatLocation &location)
{
    TwinShowerSpec spec;
    spec.title = QStringLiteral("发送位置");
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("chatLocationConfirm"));
    box->setMinimumWidth(320);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QFont small = theme.font(OvixTextRole::bodySmall);
    column->addWidget(plainLabel(chatLocationCoordsLine(location), small, QStringLiteral("chatLocationCoords")));
    // The hint and the gap above it are added together, so a fix without a hint leaves no double
    // spacing.
    if (const std::optional<QString> hint = chatLocationAccuracyHint(location.accuracy)) {
        column->addSpacing(8);
        column->addWidget(plainLabel(*hint, small, QStringLiteral("chatLocationAccuracyHint")));
    }
    column->addSpacing(8);
    column->addWidget(plainLabel(QStringLiteral("网页端无法自动填写地址，可手动输入"), small,
                                 QStringLiteral("chatLocationWebNote")));
    column->addSpacing(12);
    column->addWidget(plainLabel(QStringLiteral("名称"), small));
    auto *name = new QLineEdit(location.title.left(kChatLocationTitleMax));
    name->setObjectName(QStringLiteral("chatLocationTitleField"));
    name->setAccessibleName(QStringLiteral("名称"));
    name->setMaxLength(kChatLocationTitleMax);
    name->setFont(theme.font(OvixTextRole::bodyMedium));
    column->addWidget(name);
    column->addSpacing(8);
    column->addWidget(plainLabel(QStringLiteral("地址（选填）"), small));
    QPlainTextEdit *address = addressField(theme, location.address.value_or(QString()));
    column->addWidget(address);
    spec.content = box;

    QPointer<TwinShowerRoute> sheet(&route);
    auto *cancel = new OvixButton(theme, QStringLiteral("取消"), OvixButtonLook{OvixButtonVariant::text});
    cancel->setKey(QStringLiteral("chatLocationConfirmCancel"));
    cancel->setAction([sheet] {
        if (sheet)
            sheet->pop();
    });
    auto *send = new OvixButton(theme, QStringLiteral("发送"), OvixButtonLook{OvixButtonVariant::filled});
    send->setKey(QStringLiteral("chatLocationConfirmSend"));
    QPointer<QLineEdit> nameField(name);
    QPointer<QPlainTextEdit> addressInput(address);
    send->setAction([sheet, nameField, addressInput] {
        // The order matters: confirmChatLocation reads the name at 0 and the address at 1. The
        // texts go out as typed, and trimming happens in chatConfirmedLocation.
        if (sheet && nameField && addressInput)
            sheet->pop(QVariantList{nameField->text(), addressInput->toPlainText()});
    });
    spec.actions = {cancel, send};
    return spec;
}

} // namespace

std::optional<QString> chatLocationAccuracyHint(const std::optional<QString> &accuracy)
{
    // An empty optional equals neither string, so a location without a mark falls through to no
    // hint.
    if (accuracy == QStringLiteral("approximate"))
        return QStringLiteral("当前仅大致位置，需要精确位置请到系统设置开启");
    if (accuracy == QStringLiteral("denied"))
        return QStringLiteral("未获得定位权限，请在系统设置中开启定位");
    return std::nullopt;
}

QString chatLocationCoordsLine(const ChatLocation &location)
{
    return media::formatGeoCoord(location.lat) + QStringLiteral(", ") + media::formatGeoCoord(location.lng);
}

// Starts from a copy of the base, so everything but the title and address is carried over. A name
// of two spaces becomes kDefaultLocationTitle, and an address of two spaces becomes no address
// instead of an empty string.
ChatLocation chatConfirmedLocation(const ChatLocation &base, const QString &name, const QString &address)
{
    ChatLocation confirmed = base;
    const QString title = name.trimmed();
    confirmed.title = title.isEmpty() ? kDefaultLocationTitle : title;
    const QString place = address.trimmed();
    confirmed.address = place.isEmpty() ? std::nullopt : std::optional<QString>(place);
    return confirmed;
}

std::function<void()> showChatLocating(QWidget *anchor, const OvixTheme &theme)
{
    // Answers a callable that does nothing, so the caller can run the result without testing it.
    if (!anchor)
        return [] {};
    TwinShowerOptions options;
    // The user cannot dismiss this sheet, so the caller has to run the returned function on every
    // outcome, failures included, or the sheet stays up.
    options.barrierDismissible = false;
    options.backCloses = false;
    TwinShower::Builder builder = [theme](TwinShowerRoute &) {
        TwinShowerSpec spec;
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("chatLocationLoading"));
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 8, 0, 8);
        column->setSpacing(0);
        auto *spinner = new OvixLoading(theme.colours(), OvixLoadingSize::medium);
        spinner->setAccessibleName(QStringLiteral("加载中"));
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        column->addSpacing(12);
        QLabel *text = plainLabel(QStringLiteral("正在获取位置…"), theme.font(OvixTextRole::bodyMedium));
        text->setAlignment(Qt::AlignHCenter);
        column->addWidget(text);
        spec.content = box;
        return spec;
    };
    QPointer<TwinShowerRoute> route = TwinShower::open(anchor, theme, builder, options);
    // The closer holds only a guarded pointer: it does not keep the route alive, and it does
    // nothing once the route is destroyed.
    return [route] {
        if (route)
            route->pop();
    };
}

// Finishes when the sheet closes, by whichever way; the answer is not looked at. With no anchor it
// finishes at once and the message is not shown.
QCoro::Task<void> showChatLocationDenied(QWidget *anchor, OvixTheme theme, QString message)
{
    if (!anchor)
        co_return;
    TwinShower::Builder builder = [theme, message](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        QLabel *text = plainLabel(message, theme.font(OvixTextRole::bodyMedium), QStringLiteral("chatLocationDenied"));
        spec.content = text;
        QPointer<TwinShowerRoute> sheet(&route);
        auto *cancel = new OvixButton(theme, QStringLiteral("取消"), OvixButtonLook{OvixButtonVariant::text});
        cancel->setKey(QStringLiteral("chatLocationDeniedCancel"));
        cancel->setAction([sheet] {
            if (sheet)
                sheet->pop();
        });
        spec.actions = {cancel};
        return spec;
    };
    auto showing = TwinShower::show(anchor, theme, std::move(builder));
    co_await showing;
}

QCoro::Task<std::optional<ChatLocation>> confirmChatLocation(QWidget *anchor, OvixTheme theme, ChatLocation location)
{
    if (!anchor)
        co_return std::nullopt;
    // The builder holds its own copy of the location; the coroutine keeps another to merge the
    // answer into below.
    TwinShower::Builder builder = [theme, location](TwinShowerRoute &route) {
        return confirmSpec(theme, route, location);
    };
    auto showing = TwinShower::show(anchor, theme, std::move(builder));
    const QVariant answer = co_await showing;
    const QVariantList fields = answer.toList();
    // Only the send button pops a two-item list. Cancel and dismissal carry no such list, so they
    // end here and give no location.
    if (!answer.isValid() || fields.size() != 2)
        co_return std::nullopt;
    co_return chatConfirmedLocation(location, fields.at(0).toString(), fields.at(1).toString());
}

} // namespace orvane
