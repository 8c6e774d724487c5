/*
 * Shows the user's earlier feedback as a scrolling column of cards with status, note and
 * thumbnails. The controller owns the data; its changed() signal runs render(), which adds or
 * rebuilds cards and chooses between the loading, empty, error and load-more widgets. Further
 * pages are asked for by scrolling near the end or by the button, a reload by pulling down.
 * Thumbnails load on their own after their card is built, through the chat image cache and a
 * worker thread. The order of the column's widgets matters, as render() inserts cards by position.
 */
#include "phone/feedback/feedback_history_page.h"

#include "chat/chat_run_services.h"
#include "media/pictures/chat_image_cache.h"
#include "media/pictures/scaled_image_decode.h"
#include "phone/feedback/feedback_history_controller.h"
#include "phone/feedback/feedback_parts.h"
#include "phone/feedback/feedback_rules.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_loading.h"
#include "ui/kit/ovix_pull_refresh.h"
#include "ui/theme/app_colors.h"

#include <QCoro/QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace orvane {
namespace {

constexpr int kFeedbackHistoryThumbSide = 56;

// A row of fixed-size pictures that wraps onto further lines.
class FeedbackWrapRow final : public QWidget
{
public:
    FeedbackWrapRow(int side, int gap) : side_(side), gap_(gap) {}
    // Children are placed by resizeEvent alone, so they are added before the row is laid out.
    void add(QWidget *child)
    {
        child->setParent(this);
        children_.append(child);
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // One gap is added to the width because n pictures need n - 1 gaps: at side 56 and gap 6,
        // 300 pixels give 306 / 62 = 4 per row. Five pictures then take (5 + 3) / 4 = 2 lines, 118
        // pixels high. qMax keeps one per row when the width is too small, which also avoids
        // dividing by zero.
        const int perRow = qMax(1, (width + gap_) / (side_ + gap_));
        const int lines = (int(children_.size()) + perRow - 1) / perRow;
        return lines * side_ + qMax(0, lines - 1) * gap_;
    }
    QSize sizeHint() const override { return {side_, heightForWidth(300)}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const int perRow = qMax(1, (width() + gap_) / (side_ + gap_));
        for (int i = 0; i < children_.size(); ++i)
            children_[i]->setGeometry((i % perRow) * (side_ + gap_), (i / perRow) * (side_ + gap_), side_, side_);
    }

private:
    int side_;
    int gap_;
    QList<QWidget *> children_;
};

class FeedbackPill final : public QLabel
{
public:
    FeedbackPill(const FeedbackStatusStyle &style, const QFont &font) : style_(style)
    {
        setTextFormat(Qt::PlainText);
        setText(style.label);
        setFont(font);
        setContentsMargins(8, 2, 8, 2);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, style.text);
        setPalette(palette);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // This painter has to end before QLabel paints, as a widget takes one active painter
            // at a time; the label text then lies over the background.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(style_.background);
            const double r = height() / 2.0;
            painter.drawRoundedRect(QRectF(rect()), r, r);
        }
        QLabel::paintEvent(event);
    }

private:
    FeedbackStatusStyle style_;
};

// A card: the surface colour in a rounded outline.
class FeedbackCard final : public QWidget
{
public:
    // The palette is kept by reference and read at each paint, so it must outlive the card's
    // painting.
    explicit FeedbackCard(const SkinPalette &palette) : palette_(palette) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette_.outline, 1));
        painter.setBrush(palette_.surface);
        // Half a pixel inwards on each side puts the 1-pixel outline on whole pixels: a width of
        // 100 runs from 0.5 to 99.5, and the stroke covers 0 to 100.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
    const SkinPalette &palette_;
};

} // namespace

FeedbackHistoryPage::FeedbackHistoryPage(std::shared_ptr<CoreClient> core, QString token,
                                         std::shared_ptr<ChatRunServices> chat, OvixTheme theme, QWidget *parent)
    : QWidget(parent), theme_(std::move(theme)), chat_(std::move(chat))
{
    setObjectName(QStringLiteral("feedbackHistoryPage"));
    controller_ = new FeedbackHistoryController(std::move(core), std::move(token), this);
    const SkinPalette &colours = theme_.colours();
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto *scaffold = new OvixScaffold(theme_);
    frame->addWidget(scaffold);
    scaffold->setAppBar(new FeedbackTopBar(theme_, QStringLiteral("反馈记录")));

    list_ = new QScrollArea;
    list_->setObjectName(QStringLiteral("feedbackHistoryList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget;
    // The cards stand on the page colour.
    list_->viewport()->setAutoFillBackground(true);
    QPalette listPalette = list_->viewport()->palette();
    listPalette.setColor(QPalette::Window, colours.pageBg);
    list_->viewport()->setPalette(listPalette);
    column->setAutoFillBackground(false);
    rows_ = new QVBoxLayout(column);
    rows_->setContentsMargins(12, 12, 12, 16);
    rows_->setSpacing(10);
    loading_ = new QWidget;
    loading_->setObjectName(QStringLiteral("feedbackHistoryLoading"));
    loading_->setAccessibleName(QStringLiteral("加载中"));
    auto *loadingColumn = new QVBoxLayout(loading_);
    loadingColumn->setContentsMargins(0, 160, 0, 0);
    loadingColumn->addWidget(new OvixLoading(colours, OvixLoadingSize::large), 0, Qt::AlignHCenter);
    auto *loadingText = feedbackLabel(QString(), QStringLiteral("加载中"), theme_.font(OvixTextRole::bodySmall),
                                      colours.textSecondary);
    loadingColumn->addWidget(loadingText, 0, Qt::AlignHCenter);
    // First in the column: render() counts on loading_ at index 0 and puts the cards from index 1,
    // above the centre text, the error and the button.
    rows_->addWidget(loading_);
    centre_ = feedbackLabel(QStringLiteral("feedbackHistoryEmpty"), QString(), theme_.font(OvixTextRole::bodyMedium),
                            colours.textSecondary);
    centre_->setAlignment(Qt::AlignCenter);
    centre_->setWordWrap(true);
    centre_->setContentsMargins(0, 160, 0, 0);
    rows_->addWidget(centre_);
    error_ = feedbackLabel(QStringLiteral("feedbackHistoryError"), QString(), theme_.font(OvixTextRole::bodySmall),
                           colours.danger);
    error_->setWordWrap(true);
    rows_->addWidget(error_);
    more_ = new OvixButton(theme_, QStringLiteral("加载更多"), OvixButtonLook{OvixButtonVariant::text});
    more_->setKey(QStringLiteral("feedbackHistoryMore"));
    more_->setAccessibleName(QStringLiteral("加载更多"));
    more_->setAction([this] { controller_->load(false); });
    rows_->addWidget(more_, 0, Qt::AlignHCenter);
    rows_->addStretch(1);
    list_->setWidget(column);
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        controller_->onScrolled(value, list_->verticalScrollBar()->maximum());
    });

    // The refresh task holds a guarded pointer and does nothing once the controller is gone.
    // Awaiting load() keeps the task running until the request is done.
    QPointer<FeedbackHistoryController> controller(controller_);
    refresh_ = new OvixPullRefresh(
        QStringLiteral("feedbackHistoryRefresh"), list_, 2.5,
        [controller]() -> QCoro::Task<void> {
            if (!controller)
                co_return;
            auto loading = controller->load(true);
            co_await loading;
        },
        colours);
    scaffold->setBody(refresh_);

    connect(controller_, &FeedbackHistoryController::changed, this, &FeedbackHistoryPage::render);
    // Shows the loading state before the first request; the signal is connected already, so the
    // outcome of load() reaches render().
    render();
    controller_->load(true);
}

void FeedbackHistoryPage::render()
{
    const FeedbackHistoryController &c = *controller_;
    const QList<FeedbackMineItem> &items = c.items();
    // Cards are kept while the list only grows; a reload that changed the head builds anew.
    bool prefixKept = cards_.size() <= items.size();
    // Compared by id: cards 9, 8 against items 9, 8, 7 stay and only 7 is built, while items 10,
    // 9, 8 drop every card.
    for (int i = 0; prefixKept && i < cards_.size(); ++i)
        prefixKept = cards_[i]->property("feedbackId").toLongLong() == items[i].id;
    if (!prefixKept) {
        // Deleted at once, which also takes them out of the layout; cards lingering there would
        // shift the insert positions below. Picture loads still running for them find their
        // guarded pointer null.
        for (QWidget *card : cards_)
            delete card;
        cards_.clear();
    }
    for (qsizetype i = cards_.size(); i < items.size(); ++i) {
        QWidget *card = buildCard(items[i]);
        rows_->insertWidget(int(1 + i), card);
        cards_.append(card);
    }
    const bool empty = items.isEmpty();
    // The controller's loading() turns false with the first outcome, so reloading an empty list
    // keeps the centre text.
    loading_->setVisible(empty && c.loading());
    centre_->setVisible(empty && !c.loading());
    if (empty && !c.loading()) {
        centre_->setObjectName(c.error() ? QStringLiteral("feedbackHistoryError") : QStringLiteral("feedbackHistoryEmpty"));
        centre_->setText(c.error().value_or(QStringLiteral("还没有反馈")));
        QPalette palette = centre_->palette();
        palette.setColor(QPalette::WindowText, c.error() ? theme_.colours().danger : theme_.colours().textSecondary);
        centre_->setPalette(palette);
    }
    // One error text at a time carries the key: under the cards, or alone in the middle.
    error_->setVisible(!empty && c.error().has_value());
    // isVisibleTo() works before the page is shown: the constructor already renders, when
    // isVisible() would still be false.
    error_->setObjectName(error_->isVisibleTo(this) ? QStringLiteral("feedbackHistoryError") : QString());
    if (!centre_->isVisibleTo(this))
        centre_->setObjectName(QString());
    error_->setText(c.error().value_or(QString()));
    // After a failed next page the cursor is still there, so the button stays and repeats that
    // request.
    more_->setVisible(!empty && c.nextCursor().has_value());
}

QWidget *FeedbackHistoryPage::buildCard(const FeedbackMineItem &item)
{
    const SkinPalette &colours = theme_.colours();
    const QString id = QString::number(item.id);
    auto *card = new FeedbackCard(colours);
    card->setObjectName(QStringLiteral("feedbackHistoryCard-") + id);
    // render() reads this property back to tell which item the card shows.
    card->setProperty("feedbackId", item.id);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    QLabel *content = feedbackLabel(QStringLiteral("feedbackHistoryContent-") + id, item.content,
                                    theme_.font(OvixTextRole::bodyMedium), colours.textPrimary);
    content->setWordWrap(true);
    column->addWidget(content);
    auto *row = new QHBoxLayout;
    QLabel *time = feedbackLabel(QStringLiteral("feedbackHistoryTime-") + id,
                                 item.createdAt ? feedbackTimeText(*item.createdAt) : QString(),
                                 theme_.font(OvixTextRole::bodySmall), colours.textHint);
    row->addWidget(time);
    row->addStretch(1);
    auto *pill = new FeedbackPill(feedbackStatusStyle(item.status, colours), theme_.font(OvixTextRole::labelSmall));
    pill->setObjectName(QStringLiteral("feedbackHistoryStatus-") + id);
    row->addWidget(pill);
    column->addLayout(row);
    if (item.note && !item.note->isEmpty()) {
        QLabel *note = feedbackLabel(QStringLiteral("feedbackHistoryNote-") + id, *item.note,
                                     theme_.font(OvixTextRole::bodySmall), colours.textSecondary);
        note->setWordWrap(true);
        column->addWidget(note);
    }
    if (!item.images.isEmpty()) {
        auto *pictures = new FeedbackWrapRow(kFeedbackHistoryThumbSide, 6);
        for (int i = 0; i < item.images.size(); ++i) {
            auto *picture = new FeedbackPicture(colours, kFeedbackHistoryThumbSide);
            // The second picture of item 12 gets feedbackHistoryThumb-12-1; the same text is also
            // the key handed to the image cache.
            const QString key = QStringLiteral("feedbackHistoryThumb-%1-%2").arg(id).arg(i);
            picture->setObjectName(key);
            pictures->add(picture);
            loadPicture(picture, key, item.images[i].url);
        }
        column->addWidget(pictures);
    }
    return card;
}

// picture must be a FeedbackPicture, as the cast does not check it. The call returns without
// waiting for the image.
void FeedbackHistoryPage::loadPicture(QWidget *picture, QString key, QString url)
{
    auto *target = static_cast<FeedbackPicture *>(picture);
    const std::shared_ptr<ChatRunServices> chat = chat_;
    if (!chat || !chat->images) {
        target->setImage({}, true);
        return;
    }
    QPointer<FeedbackPicture> guard(target);
    // The coroutine takes parameters in place of captures: these are copied into its frame, while
    // captures would vanish with the lambda object at the end of the statement.
    [](std::shared_ptr<ChatRunServices> chat, QPointer<FeedbackPicture> guard, QString key,
       QString url) -> QCoro::Task<void> {
        QImage image;
        try {
            auto downloading = chat->images->download(key, {}, url);
            const QString path = co_await downloading;
            // Decoding runs on a worker thread to keep the interface responsive, which QImage
            // permits. The target is 112 by 112 pixels, twice the thumbnail side.
            QFuture<QImage> decoding = QtConcurrent::run([path] {
                return media::decodeImageFileScaled(path, QSize(kFeedbackHistoryThumbSide * 2, kFeedbackHistoryThumbSide * 2),
                                                    media::ScaledFit::Cover);
            });
            image = co_await decoding;
        } catch (...) {
        }
        // A failed download or decode arrives here as a null image and is passed on as such; the
        // guard is null when the card was rebuilt or the page closed meanwhile.
        if (guard)
            guard->setImage(image, image.isNull());
    }(chat, guard, std::move(key), std::move(url));
}

} // namespace orvane

#include "moc_feedback_history_page.cpp"
