/*
 * Shows one saved favourite and lets the user rename, tag, delete, copy, open or forward it. The
 * page keeps no copy of the data: FavoriteDetailState holds the item, and its changed signal makes
 * render rebuild the body from it. User actions go the other way, from the buttons to the state,
 * with a text sheet or a confirmation in between where needed. openFavoriteDetail is the way in
 * and waits until the page closes. Sheets and server calls are awaited, so the page's coroutines
 * check that it still exists before going on.
 */
#include "favorites/detail/favorite_detail_page.h"

#include "favorites/detail/favorite_detail_present.h"
#include "favorites/detail/favorite_glyphs.h"
#include "favorites/detail/favorite_picture_view.h"
#include "friends/friend_page_kit.h"
#include "friends/friend_screens.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"
#include "ui/nav/page_stack.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {

// One line of text, cut with an ellipsis when it does not fit.
class FavoriteElidedLine final : public QWidget
{
public:
    FavoriteElidedLine(const QFont &font, QColor colour, const QString &key) : colour_(colour)
    {
        setObjectName(key);
        setFont(font);
        setFixedHeight(fontMetrics().height() + 6);
        // The Ignored policy keeps a long text from widening the page: the layout decides the
        // width and the text is cut to fit it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    void setText(const QString &text)
    {
        text_ = text;
        // The painted text may be cut, so the full one goes to the tooltip and to screen readers,
        // which cannot read painted text.
        setAccessibleName(text);
        setToolTip(text);
        update();
    }
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(colour_);
        const QRect room = rect().adjusted(56, 0, -56, 0);
        painter.drawText(room, Qt::AlignHCenter | Qt::AlignTop,
                         fontMetrics().elidedText(text_, Qt::ElideRight, room.width()));
    }

private:
    QColor colour_;
    QString text_;
};

namespace {

// Limit for both the title and the tags, counted by QLineEdit in UTF-16 units.
// FavoriteCreateState::kTitleMax has the same value.
constexpr int kFavoriteTextMaxLength = 255;

// A label whose text can be selected by mouse or keyboard and wraps, for content the user may want
// to copy, such as addresses and names.
QLabel *favoriteSelectable(const OvixTheme &theme, const QString &text, int pixelSize, const QColor &colour,
                           const QString &key)
{
    QLabel *label = friendLabel(theme, text, pixelSize, colour, key);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setCursor(Qt::IBeamCursor);
    return label;
}

// Builds the sheet that asks for one line of text. The answer leaves through the route's pop and
// arrives in favoriteTextClosed. Widget keys are made from keyPrefix, so the rename and the tags
// sheet can be told apart.
TwinShowerSpec favoriteTextSpec(const OvixTheme &theme, TwinShowerRoute &route, const QString &title,
                                const QString &label, const QString &initial, const QString &keyPrefix)
{
    TwinShowerSpec spec;
    spec.title = title;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(friendLabel(theme, label, 13, theme.colours().textSecondary, keyPrefix + QStringLiteral("-label")));
    // The field lives in the sheet and goes with it.
    auto *field = new QLineEdit(initial.left(kFavoriteTextMaxLength));
    field->setObjectName(keyPrefix + QStringLiteral("-input"));
    field->setAccessibleName(label);
    field->setMaxLength(kFavoriteTextMaxLength);
    field->setMinimumHeight(40);
    field->setMinimumWidth(280);
    field->setFont(theme.font(OvixTextRole::bodyLarge));
    column->addWidget(field);
    // The sheet is not on screen yet; Qt remembers the request and gives the field focus once it
    // becomes visible.
    field->setFocus(Qt::OtherFocusReason);
    spec.content = content;
    // The button closures hold guarded pointers, so a click that comes after the route or the
    // field is gone does nothing.
    QPointer<TwinShowerRoute> sheet(&route);
    QPointer<QLineEdit> held(field);
    auto *cancel = friendTextButton(theme, QStringLiteral("取消"), keyPrefix + QStringLiteral("-cancel"),
                                    theme.colours().textSecondary);
    // Pops without a text, so the asker sees no answer, which differs from saving an empty field.
    cancel->setAction([sheet] {
        if (sheet)
            sheet->pop();
    });
    auto *save = new OvixButton(theme, QStringLiteral("保存"), OvixButtonLook{OvixButtonVariant::filled});
    save->setKey(keyPrefix + QStringLiteral("-save"));
    save->setAccessibleName(QStringLiteral("保存"));
    // Shared by the save button and the Return key, so both trim alike: "  a " is returned as "a",
    // and a field of spaces as an empty text.
    const auto submit = [sheet, held] {
        if (sheet && held)
            sheet->pop(held->text().trimmed());
    };
    save->setAction(submit);
    // With save as the context object, the connection ends when the button is destroyed.
    QObject::connect(field, &QLineEdit::returnPressed, save, submit);
    spec.actions = {cancel, save};
    return spec;
}

// Turns the sheet's result into an answer: a QString is returned as it is, while an invalid value
// or another type means the sheet was closed without one. The task is taken by value, so it lives
// in this coroutine's frame during the wait.
QCoro::Task<std::optional<QString>> favoriteTextClosed(QCoro::Task<QVariant> shown)
{
    const QVariant result = co_await std::move(shown);
    // An empty text is an answer too: it clears the title or the tags.
    if (!result.isValid() || result.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return result.toString();
}

// Gives askFavoriteText, which is no coroutine, a task to return when there is nothing to show.
QCoro::Task<std::optional<QString>> favoriteTextNone() { co_return std::nullopt; }

} // namespace

// Gives none when the user cancels or the anchor is null. An empty text is a real answer, so
// callers must test the optional and not the string.
QCoro::Task<std::optional<QString>> askFavoriteText(QWidget *anchor, OvixTheme theme, QString title, QString label,
                                                    QString initial, QString keyPrefix)
{
    if (!anchor)
        return favoriteTextNone();
    // Not a coroutine itself: the builder's closure stays out of any coroutine frame.
    TwinShower::Builder builder = [theme, title, label, initial, keyPrefix](TwinShowerRoute &route) {
        return favoriteTextSpec(theme, route, title, label, initial, keyPrefix);
    };
    return favoriteTextClosed(TwinShower::show(anchor, theme, std::move(builder)));
}

// The result says whether the page was opened, not whether anything was changed or deleted. With
// no widget to start from, or neither a push function nor a page stack, it gives false.
QCoro::Task<bool> openFavoriteDetail(FriendScreens screens, QWidget *from, FavoriteDetailArgs args)
{
    // Tested before the page is created, since a page that cannot be pushed would have no owner.
    if (!from || (!screens.push && !PageStack::of(from)))
        co_return false;
    auto *page = new FavoriteDetailPage(std::move(args), screens.theme);
    co_await pushFriendPage(screens, from, page, QStringLiteral("favoriteDetail"));
    co_return true;
}

// The base class is initialised first and copies theme before it is moved into theme_. The body
// must use theme_, as the parameter has been moved from.
FavoriteDetailPage::FavoriteDetailPage(FavoriteDetailArgs args, OvixTheme theme, QWidget *parent)
    : OvixScaffold(theme, parent), theme_(std::move(theme))
{
    setObjectName(QStringLiteral("favoriteDetailPage"));
    const SkinPalette &colours = theme_.colours();
    // The state is a child of the page, so it goes with the page and its pointer holds for the
    // page's whole life.
    state_ = new FavoriteDetailState(std::move(args), this);

    auto *head = new QWidget;
    // Without this a plain QWidget would not paint the window colour set in its palette below.
    head->setAutoFillBackground(true);
    QPalette headColours = head->palette();
    headColours.setColor(QPalette::Window, theme_.topBar.background);
    head->setPalette(headColours);
    auto *headColumn = new QVBoxLayout(head);
    headColumn->setContentsMargins(0, 0, 0, 0);
    headColumn->setSpacing(0);
    bar_ = new FriendPageBar(theme_, QStringLiteral("详情"), QStringLiteral("favoriteDetailTitle"));
    headColumn->addWidget(bar_);
    QFont small = theme_.font(OvixTextRole::bodySmall);
    small.setPixelSize(12);
    subtitle_ = new FavoriteElidedLine(small, colours.textSecondary, QStringLiteral("favoriteDetailSource"));
    headColumn->addWidget(subtitle_);

    actions_ = new QWidget;
    auto *actionRow = new QHBoxLayout(actions_);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(0);
    const QColor iconColour = theme_.topBar.foreground;
    auto *renameButton =
        new FavoriteGlyphButton(FavoriteGlyph::rename, iconColour, QStringLiteral("改名"), QStringLiteral("favoriteDetail-rename"));
    auto *tagsButton =
        new FavoriteGlyphButton(FavoriteGlyph::tag, iconColour, QStringLiteral("标签"), QStringLiteral("favoriteDetail-tags"));
    auto *deleteButton =
        new FavoriteGlyphButton(FavoriteGlyph::remove, iconColour, QStringLiteral("删除"), QStringLiteral("favoriteDetail-delete"));
    // The task these methods return is dropped. A QCoro task starts at once and runs on without
    // its handle, which is why the methods guard themselves against the page closing.
    connect(renameButton, &QAbstractButton::clicked, this, [this] { rename(); });
    connect(tagsButton, &QAbstractButton::clicked, this, [this] { editTags(); });
    connect(deleteButton, &QAbstractButton::clicked, this, [this] { deleteFavorite(); });
    for (QWidget *button : {static_cast<QWidget *>(renameButton), static_cast<QWidget *>(tagsButton),
                            static_cast<QWidget *>(deleteButton)})
        actionRow->addWidget(button);
    // Room for three buttons of 40 pixels; a fourth one needs a larger width here.
    actions_->setFixedSize(120, 40);
    bar_->setTrailing(actions_);
    setAppBar(head);

    body_ = new FriendPageStack(theme_);
    // Retry goes to the state's reload, and the outcome comes back through changed.
    failed_ = new FriendFailedPane(theme_, colours.danger, QStringLiteral("favoriteDetail-error"),
                                   QStringLiteral("favoriteDetail-retry"), [this] { state_->reload(); });
    body_->addPane(failed_);
    setBody(body_);

    bottom_ = new QWidget;
    bottom_->setObjectName(QStringLiteral("favoriteDetail-bottom"));
    auto *bottomRow = new QHBoxLayout(bottom_);
    bottomRow->setContentsMargins(16, 8, 16, 12);
    OvixButtonLook look{OvixButtonVariant::filled};
    look.expand = true;
    forward_ = new OvixButton(theme_, QStringLiteral("转发"), look);
    forward_->setKey(QStringLiteral("favorite-forward"));
    forward_->setAccessibleName(QStringLiteral("转发"));
    forward_->setIcon(favoriteGlyphIcon(FavoriteGlyph::forward));
    bottomRow->addWidget(forward_, 1);
    setBottomNavigationBar(bottom_);

    // Connected before start, so that changes or messages sent during start are not lost. The
    // render before start gives the page a defined look until the first change.
    connect(state_, &FavoriteDetailState::changed, this, [this] { render(); });
    connect(state_, &FavoriteDetailState::snack, this,
            [this](const QString &text) { showFriendSnack(this, text, theme_); });
    render();
    state_->start();
}

FavoriteDetailPage::~FavoriteDetailPage() = default;

// Brings the whole page in line with the state and runs on each change. The body's widgets are
// made anew, so pointers to them must not be kept across a change, and a selection in the old text
// is lost.
void FavoriteDetailPage::render()
{
    const std::optional<FavoriteItem> &item = state_->item();
    // The source line, the action buttons and the forward bar make sense only with an item, so
    // they stay hidden while loading or after a failure.
    subtitle_->setVisible(bool(item));
    actions_->setVisible(bool(item));
    bottom_->setVisible(bool(item));
    if (item)
        subtitle_->setText(favoriteDetailSubtitle(*item));
    // Set on each render because it depends on the state; an empty action takes away the one set
    // earlier.
    if (state_->canForward())
        forward_->setAction([this] { state_->forward(QPointer<QWidget>(this)); });
    else
        forward_->setAction({});
    if (!item) {
        // If there is neither loading nor a failure to show, the list is refilled with nothing,
        // which clears rows left from an earlier item.
        if (!body_->showLoadingOrFailure(state_->loading(), state_->error(), failed_)) {
            body_->showList();
            body_->list()->refill([](QVBoxLayout *) {});
        }
        if (state_->error())
            failed_->setText(*state_->error());
        return;
    }
    body_->showList();
    // The closure captures by reference, so it is valid only while render is running.
    body_->list()->refill([&](QVBoxLayout *column) {
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
        column->addWidget(header(*item));
        const SkinPalette &colours = theme_.colours();
        if (favoriteShowsSeparateTitle(*item)) {
            QLabel *title = favoriteSelectable(theme_, item->title.value_or(QString()), 18, colours.textPrimary,
                                               QStringLiteral("favoriteDetail-title"));
            title->setFont(theme_.font(OvixTextRole::titleMedium));
            column->addWidget(title);
        }
        // Tags made of spaces alone count as none, but other tags are shown as stored, without
        // trimming.
        if (const QString tags = item->tags.value_or(QString()); !tags.trimmed().isEmpty())
            column->addWidget(favoriteSelectable(theme_, QStringLiteral("标签：") + tags, 13, colours.textSecondary,
                                                 QStringLiteral("favoriteDetail-tagsLine")));
        column->addWidget(bodyContent(*item));
        column->addStretch(1);
    });
}

// The stretch between the two labels pushes the creation time to the right edge, away from the
// kind.
QWidget *FavoriteDetailPage::header(const FavoriteItem &item) const
{
    const SkinPalette &colours = theme_.colours();
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("favoriteDetail-header"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new FavoriteGlyphIcon(favoriteKindGlyph(item.favType), colours.accent, 20));
    line->addWidget(friendLabel(theme_, favoriteKindLabel(item.favType), 14, colours.textPrimary,
                                QStringLiteral("favoriteDetail-kind")));
    line->addStretch(1);
    line->addWidget(friendLabel(theme_, favoriteDetailStamp(item.createdAt), 12, colours.textHint,
                                QStringLiteral("favoriteDetail-created")));
    return row;
}

// Chooses the view by favType: link, image and file have their own, and another value falls
// through to the plain text at the end. Missing fields are read as empty texts.
QWidget *FavoriteDetailPage::bodyContent(const FavoriteItem &item)
{
    const SkinPalette &colours = theme_.colours();
    const QString url = item.url.value_or(QString());
    if (item.favType == QStringLiteral("link")) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addWidget(favoriteSelectable(theme_, url, 15, colours.link, QStringLiteral("favoriteDetail-url")));
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        auto *copy = new OvixButton(theme_, QStringLiteral("复制链接"), OvixButtonLook{OvixButtonVariant::outlined});
        copy->setKey(QStringLiteral("favoriteDetail-copyLink"));
        copy->setAccessibleName(QStringLiteral("复制链接"));
        auto *open = new OvixButton(theme_, QStringLiteral("浏览器打开"), OvixButtonLook{OvixButtonVariant::filled});
        open->setKey(QStringLiteral("favoriteDetail-openLink"));
        open->setAccessibleName(QStringLiteral("浏览器打开"));
        // Without an address the two buttons are still shown but get no action.
        if (!url.isEmpty()) {
            copy->setAction([this] { copyLink(); });
            open->setAction([this] { state_->openLink(); });
        }
        buttons->addWidget(copy);
        buttons->addWidget(open);
        buttons->addStretch(1);
        column->addLayout(buttons);
        return box;
    }
    if (item.favType == QStringLiteral("image")) {
        auto *view = new FavoritePictureView(colours);
        // The state loads the picture; this only shows how far it has come. When loading ends, the
        // next changed signal builds a new view in the matching form.
        switch (state_->picture()) {
        case FavoriteDetailState::Picture::none:
            view->showPlaceholder(QStringLiteral("无图片地址"));
            break;
        case FavoriteDetailState::Picture::loading:
            view->showLoading();
            break;
        case FavoriteDetailState::Picture::ready:
            view->showPicture(state_->pictureImage());
            break;
        case FavoriteDetailState::Picture::failed:
            view->showPlaceholder(QStringLiteral("图片加载失败"));
            break;
        }
        picture_ = view;
        return view;
    }
    if (item.favType == QStringLiteral("file")) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto *nameRow = new QHBoxLayout;
        nameRow->setSpacing(8);
        nameRow->addWidget(new FavoriteGlyphIcon(FavoriteGlyph::file, colours.accent, 28));
        QLabel *name = favoriteSelectable(theme_, favoriteFileName(item), 15, colours.textPrimary,
                                          QStringLiteral("favoriteDetail-fileName"));
        nameRow->addWidget(name, 1);
        column->addLayout(nameRow);
        column->addWidget(friendLabel(theme_, QStringLiteral("大小：") + favoriteFormatBytes(item.sizeBytes), 13,
                                      colours.textSecondary, QStringLiteral("favoriteDetail-size")));
        // The address line is left out when empty, so no blank row appears under the size.
        if (!url.isEmpty())
            column->addWidget(favoriteSelectable(theme_, url, 12, colours.textHint, QStringLiteral("favoriteDetail-url")));
        return box;
    }
    return favoriteSelectable(theme_, item.content.value_or(QString()), 15, colours.textPrimary,
                              QStringLiteral("favoriteDetail-content"));
}

// Reads the address from the state at the time of the click, not when the button was built, and
// does nothing if the item or its address is missing.
void FavoriteDetailPage::copyLink()
{
    const std::optional<FavoriteItem> &item = state_->item();
    const QString url = item ? item->url.value_or(QString()) : QString();
    if (url.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(url);
    showFriendSnack(this, QStringLiteral("已复制链接"), theme_);
}

// Offers the current title for editing and hands the answer to the state. Cancelling changes
// nothing, while an empty answer is passed on to clear the title.
QCoro::Task<void> FavoriteDetailPage::rename()
{
    if (!state_->item())
        co_return;
    QPointer<FavoriteDetailPage> self(this);
    const std::optional<QString> title =
        co_await askFavoriteText(this, theme_, QStringLiteral("改名"), QStringLiteral("标题"),
                                 state_->item()->title.value_or(QString()), QStringLiteral("favoriteRename"));
    // The page may have been closed while the sheet was open. state_ is its child, so self must be
    // tested before the state is used.
    if (!self || !title)
        co_return;
    co_await state_->saveTitle(*title);
}

// Works like rename, but on the tags, which are edited and saved as one comma-separated text;
// nothing is split or checked here.
QCoro::Task<void> FavoriteDetailPage::editTags()
{
    if (!state_->item())
        co_return;
    QPointer<FavoriteDetailPage> self(this);
    const std::optional<QString> tags =
        co_await askFavoriteText(this, theme_, QStringLiteral("标签"), QStringLiteral("标签（逗号分隔）"),
                                 state_->item()->tags.value_or(QString()), QStringLiteral("favoriteTags"));
    if (!self || !tags)
        co_return;
    co_await state_->saveTags(*tags);
}

// Waits twice, for the confirmation and for the state's removal. Without an item there is nothing
// to delete and no question is asked.
QCoro::Task<void> FavoriteDetailPage::deleteFavorite()
{
    if (!state_->item())
        co_return;
    QPointer<FavoriteDetailPage> self(this);
    FriendConfirm ask;
    ask.title = QStringLiteral("删除收藏");
    ask.text = QStringLiteral("确定删除这条收藏？删除后列表中将不再显示。");
    ask.textKey = QStringLiteral("favoriteDelete-text");
    ask.cancelKey = QStringLiteral("favoriteDelete-cancel");
    ask.sheetKey = QStringLiteral("favoriteDelete-sheet");
    // Captures a copy of the theme instead of the page, so building the button does not depend on
    // the page.
    ask.confirm = [theme = theme_] {
        OvixButtonLook look{OvixButtonVariant::filled};
        look.background = theme.colours().danger;
        auto *button = new OvixButton(theme, QStringLiteral("删除"), look);
        button->setKey(QStringLiteral("favoriteDelete-confirm"));
        button->setAccessibleName(QStringLiteral("删除"));
        return button;
    };
    const bool confirmed = co_await friendConfirm(this, theme_, std::move(ask));
    if (!self || !confirmed)
        co_return;
    const bool deleted = co_await state_->remove();
    // The page may have gone during the removal, so self is tested again. A failed removal leaves
    // it open; after a successful one it closes with true as its result.
    if (self && deleted)
        closeFriendPage(this, true);
}

} // namespace orvane
