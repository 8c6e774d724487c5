/*
 * Shows an account's phrases and lets the user add, edit and delete them. The state object asks
 * for input through the ports set up in the constructor (a kind sheet, the text page, a picture
 * dialog) and emits changed, after which render brings the whole view up to date. Thumbnails come
 * from a separate object whose updates repaint single rows. The steps that wait for the user are
 * static and hold a guarded pointer, since the page can be destroyed before an answer arrives.
 */
#include "phrases/common_phrases_page.h"

#include "chat/composer/file_dialog_port.h"
#include "friends/friend_page_kit.h"
#include "friends/friend_screens.h"
#include "phrases/common_phrase_book.h"
#include "phrases/common_phrase_rows.h"
#include "phrases/common_phrase_store.h"
#include "phrases/common_phrase_text_page.h"
#include "phrases/common_phrase_thumb.h"
#include "phrases/common_phrases_state.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_color_icon.h"
#include "ui/kit/twin_shower.h"
#include "ui/nav/page_stack.h"
#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvane {
namespace {

FriendTapRow *commonPhraseKindRow(const OvixTheme &theme, OvixColorGlyph glyph, const QString &label,
                                  const QString &key, std::function<void()> action)
{
    auto *row = new FriendTapRow(theme, key, 52);
    row->setAccessibleName(label);
    row->line()->setContentsMargins(16, 0, 16, 0);
    row->line()->setSpacing(12);
    row->line()->addWidget(new OvixColorIcon(glyph));
    // The label takes the spare width, which keeps the icon at the left edge.
    row->line()->addWidget(friendLabel(theme, label, 16, theme.colours().textPrimary), 1);
    row->setAction(std::move(action));
    return row;
}

} // namespace

CommonPhrasesPage::CommonPhrasesPage(QString accountId, CommonPhrasesPageSeams seams, OvixTheme theme,
                                     QWidget *parent)
    : OvixScaffold(theme, parent), theme_(theme), seams_(std::move(seams))
{
    setObjectName(QStringLiteral("phrases-page"));
    if (!seams_.store)
        seams_.store = defaultCommonPhraseStore();
    if (!seams_.dialogs)
        seams_.dialogs = std::make_shared<QtFileDialogPort>();
    // The state and the thumbnail reader are each given a copy of this book.
    CommonPhraseBook book(seams_.store, std::move(accountId), seams_.clock);

    const QPointer<CommonPhrasesPage> self(this);
    CommonPhrasesPorts ports;
    ports.chooseKind = [self] { return chooseKind(self); };
    ports.editText = [self](std::optional<QString> initial) { return openTextPage(self, std::move(initial)); };
    std::function<void(QString)> notice = [self](const QString &text) {
        if (self)
            self->snack(text);
    };
    // Captures the dialog port itself rather than the page, so the port lives as long as this
    // callback does.
    ports.pickPicture = [dialogs = seams_.dialogs, notice] { return pickCommonPhrasePicture(dialogs, notice); };
    ports.snack = notice;
    state_ = new CommonPhrasesState(book, std::move(ports), this);

    // Shared with the reader, which load copies into its own task: a read still running when the
    // page closes keeps the book alive.
    auto held = std::make_shared<CommonPhraseBook>(book);
    thumbs_ = new CommonPhraseThumbs([held](CommonPhrase phrase) { return held->imageBytes(std::move(phrase)); },
                                     devicePixelRatioF(), this);

    setAppBar(new FriendPageBar(theme_, QStringLiteral("常用话术"), QStringLiteral("phrases-title")));
    const SkinPalette &colours = theme_.colours();
    auto *body = new QWidget;
    stack_ = new QStackedLayout(body);
    loading_ = friendLoadingView(theme_);
    loading_->setAccessibleName(QStringLiteral("加载中"));
    stack_->addWidget(loading_);
    error_ = friendLabel(theme_, QString(), 14, colours.textSecondary, QStringLiteral("phrases-error"));
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    error_->setContentsMargins(24, 24, 24, 24);
    stack_->addWidget(error_);
    empty_ = friendEmptyLine(theme_, QStringLiteral("添加文字或图片，聊天时点「＋ → 常用话术」即可发送"),
                             QStringLiteral("phrases-empty"));
    empty_->setWordWrap(true);
    empty_->setContentsMargins(24, 24, 24, 24);
    stack_->addWidget(empty_);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("phrases-list"));
    setupFriendPickList(list_, colours);
    list_->setMouseTracking(true);
    model_ = new CommonPhraseListModel(QStringLiteral("phrase-row-"), this);
    delegate_ = new CommonPhraseRowDelegate(theme_, thumbs_, true, this);
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    // Mouse events of a list view arrive at its viewport, so the filter has to sit there rather
    // than on the list.
    list_->viewport()->installEventFilter(this);
    stack_->addWidget(list_);
    setBody(body);

    auto *bottom = new QWidget;
    auto *bottomRow = new QVBoxLayout(bottom);
    bottomRow->setContentsMargins(16, 8, 16, 12);
    OvixButtonLook look;
    look.expand = true;
    add_ = new OvixButton(theme_, QStringLiteral("＋ 添加"), look);
    add_->setKey(QStringLiteral("phrases-add"));
    bottomRow->addWidget(add_);
    setBottomNavigationBar(bottom);

    connect(thumbs_, &CommonPhraseThumbs::updated, this, [this](const QString &id) {
        // A thumbnail can finish after its phrase has left the list; the row is then negative and
        // there is nothing to repaint.
        const int row = model_->rowOf(id);
        if (row >= 0)
            list_->update(model_->index(row));
    });
    connect(state_, &CommonPhrasesState::changed, this, [this] { render(); });
    // render uses the state, the model, the delegate and the widgets made above, so it cannot run
    // earlier. The reload comes last so that its changes find the connection in place.
    render();
    state_->reload();
}

CommonPhrasesPage::~CommonPhrasesPage() = default;

void CommonPhrasesPage::render()
{
    const bool blocked = state_->loading() || state_->busy();
    // An empty action keeps another addition from starting while the list loads or a change runs.
    if (blocked)
        add_->setAction({});
    else
        add_->setAction([this] { state_->add(); });
    delegate_->setEnabled(!state_->busy());
    // An unchanged list is not given to the model again. The repaint below still runs, since the
    // delegate may just have been enabled or disabled.
    if (model_->phrases() != state_->phrases())
        model_->setPhrases(state_->phrases());
    list_->viewport()->update();
    // The order of the cases matters: loading hides everything else, and an error takes the view
    // only when there are no phrases. With two phrases and an error set, the list stays.
    if (state_->loading()) {
        stack_->setCurrentWidget(loading_);
    } else if (state_->error() && state_->phrases().isEmpty()) {
        error_->setText(*state_->error());
        stack_->setCurrentWidget(error_);
    } else if (state_->phrases().isEmpty()) {
        stack_->setCurrentWidget(empty_);
    } else {
        stack_->setCurrentWidget(list_);
    }
}

QRect CommonPhrasesPage::rowRect(const QString &id) const
{
    const int row = model_->rowOf(id);
    return row < 0 ? QRect() : list_->visualRect(model_->index(row));
}

QRect CommonPhrasesPage::deleteRect(const QString &id) const
{
    // Empty for a phrase that is not listed. Otherwise the delegate works it out from the row, as
    // it does for rowClicked, so both agree on the area.
    const QRect row = rowRect(id);
    return row.isEmpty() ? QRect() : delegate_->deleteRect(row);
}

bool CommonPhrasesPage::eventFilter(QObject *watched, QEvent *event)
{
    // The release is acted on here and then passed to the base class rather than swallowed.
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            rowClicked(mouse->position().toPoint());
    }
    return OvixScaffold::eventFilter(watched, event);
}

void CommonPhrasesPage::rowClicked(const QPoint &at)
{
    // Clicks are ignored while a change runs, so a second one cannot start from the list.
    if (state_->busy())
        return;
    // The event position, indexAt and visualRect share the viewport's coordinates. A click below
    // the last row gives an invalid index with row -1, and phraseAt is asked about it before the
    // validity check.
    const QModelIndex index = list_->indexAt(at);
    const CommonPhrase *phrase = model_->phraseAt(index.row());
    if (!index.isValid() || !phrase)
        return;
    // The delete area is tested first; a click elsewhere on the row opens the phrase for editing.
    if (delegate_->deleteRect(list_->visualRect(index)).contains(at))
        state_->remove(*phrase);
    else
        state_->edit(*phrase);
}

void CommonPhrasesPage::snack(const QString &text)
{
    showFriendSnack(this, text, theme_);
}

QCoro::Task<std::optional<CommonPhraseKind>> CommonPhrasesPage::chooseKind(QPointer<CommonPhrasesPage> self)
{
    if (!self)
        co_return std::nullopt;
    // Copied before the wait, so the builder does not have to reach back into the page.
    const OvixTheme theme = self->theme_;
    TwinShower::Builder builder = [theme](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        spec.title = QStringLiteral("添加话术");
        spec.showClose = true;
        spec.contentPadding = QMargins(0, 0, 0, 8);
        route.setObjectName(QStringLiteral("phrases-add-sheet"));
        // The rows hold a guarded pointer to the sheet, so a tap that comes after the sheet is
        // gone does nothing.
        QPointer<TwinShowerRoute> sheet(&route);
        auto *column = new QWidget;
        auto *rows = new QVBoxLayout(column);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        rows->addWidget(commonPhraseKindRow(theme, OvixColorGlyph::chat, QStringLiteral("文字"),
                                            QStringLiteral("phrases-add-text"), [sheet] {
                                                if (sheet)
                                                    sheet->pop(QVariant(int(CommonPhraseKind::text)));
                                            }));
        rows->addWidget(commonPhraseKindRow(theme, OvixColorGlyph::image, QStringLiteral("图片"),
                                            QStringLiteral("phrases-add-image"), [sheet] {
                                                if (sheet)
                                                    sheet->pop(QVariant(int(CommonPhraseKind::image)));
                                            }));
        spec.content = column;
        return spec;
    };
    const QVariant chosen = co_await TwinShower::show(self, theme, std::move(builder));
    // An invalid value means that no kind was chosen; a choice made after the page has gone is
    // dropped as well.
    if (!self || !chosen.isValid())
        co_return std::nullopt;
    // Compared with image alone, so another number would read as text.
    co_return chosen.toInt() == int(CommonPhraseKind::image) ? CommonPhraseKind::image : CommonPhraseKind::text;
}

QCoro::Task<std::optional<QString>> CommonPhrasesPage::openTextPage(QPointer<CommonPhrasesPage> self,
                                                                   std::optional<QString> initial)
{
    if (!self)
        co_return std::nullopt;
    // Made without a parent, so the branch below that finds nowhere to show it has to delete it.
    auto *page = new CommonPhraseTextPage(std::move(initial), self->theme_);
    QVariant result;
    // The function is copied into the coroutine, so it survives the wait even if the page and its
    // seams are destroyed meanwhile. A given pusher takes precedence over the page stack.
    if (auto push = self->seams_.pushPage) {
        result = co_await push(self, page, QStringLiteral("phrase-text"));
    } else if (PageStack *stack = PageStack::of(self)) {
        result = co_await stack->push(page, {QStringLiteral("phrase-text"), RouteKind::Page});
    } else {
        delete page;
        co_return std::nullopt;
    }
    // The page may have been destroyed while the editor was open; the typed text is then dropped.
    if (!self)
        co_return std::nullopt;
    co_return CommonPhraseTextPage::resultText(result);
}

} // namespace orvane
