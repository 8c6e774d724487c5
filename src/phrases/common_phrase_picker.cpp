/*
 * Shows phrases in a sheet and hands back the one clicked. The list view joins a model, a
 * thumbnail loader and a row delegate. A click runs onPick, which puts the phrase in a slot shared
 * with the waiting coroutine and pops the sheet's route; the coroutine then reads the slot. Row
 * heights are summed once, in the constructor, so the phrases have to be in the model before that
 * loop.
 */
#include "phrases/common_phrase_picker.h"

#include "friends/friend_page_kit.h"
#include "phrases/common_phrase_rows.h"
#include "phrases/common_phrase_thumb.h"
#include "ui/kit/twin_shower.h"
#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QPointer>

namespace orvane {

// The model and the delegate are children of the view, so Qt deletes them with it. thumbs_ has to
// stay declared before delegate_, because the delegate is built with its value.
CommonPhrasePicker::CommonPhrasePicker(const OvixTheme &theme, QList<CommonPhrase> phrases,
                                       CommonPhrasePictureReader reader,
                                       std::function<void(const CommonPhrase &)> onPick, int maxHeight,
                                       QWidget *parent)
    : QListView(parent), model_(new CommonPhraseListModel(QStringLiteral("commonPhrasePick-"), this)),
      thumbs_(new CommonPhraseThumbs(std::move(reader), parent ? parent->devicePixelRatioF() : devicePixelRatioF(),
                                     this)),
      delegate_(new CommonPhraseRowDelegate(theme, thumbs_, false, this)), maxHeight_(maxHeight)
{
    setObjectName(QStringLiteral("commonPhrasePickerList"));
    setupFriendPickList(this, theme.colours());
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    model_->setPhrases(std::move(phrases));
    setModel(model_);
    setItemDelegate(delegate_);
    QStyleOptionViewItem option;
    option.initFrom(this);
    for (int row = 0; row < model_->rowCount(); ++row)
        contentHeight_ += delegate_->sizeHint(option, model_->index(row)).height();
    // A thumbnail arrives after its row was first painted and is known by phrase id only; an id
    // that is no longer listed gives -1 and repaints nothing.
    connect(thumbs_, &CommonPhraseThumbs::updated, this, [this](const QString &id) {
        const int row = model_->rowOf(id);
        if (row >= 0)
            update(model_->index(row));
    });
    connect(this, &QAbstractItemView::clicked, this, [this, onPick = std::move(onPick)](const QModelIndex &index) {
        if (const CommonPhrase *phrase = model_->phraseAt(index.row()); phrase && onPick)
            onPick(*phrase);
    });
}

CommonPhrasePicker::~CommonPhrasePicker() = default;

QRect CommonPhrasePicker::rowRect(const QString &id) const
{
    const int row = model_->rowOf(id);
    return row < 0 ? QRect() : visualRect(model_->index(row));
}

QSize CommonPhrasePicker::sizeHint() const
{
    // Never below 1, even without rows: 168 under a limit of 480 stays 168, 900 becomes 480 and 0
    // becomes 1.
    return {360, std::max(1, std::min(contentHeight_, maxHeight_))};
}

QCoro::Task<std::optional<CommonPhrase>> showCommonPhrasePicker(QWidget *context, QList<CommonPhrase> phrases,
                                                                CommonPhrasePictureReader reader, OvixTheme theme)
{
    if (!context)
        co_return std::nullopt;
    QWidget *window = context->window();
    const int maxHeight = int((window ? window->height() : 800) * 0.6);
    auto chosen = std::make_shared<std::optional<CommonPhrase>>();
    TwinShower::Builder builder = [theme, phrases, reader, maxHeight, chosen](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        spec.title = QStringLiteral("常用话术");
        spec.showClose = true;
        spec.contentPadding = QMargins();
        route.setObjectName(QStringLiteral("commonPhrasePicker"));
        if (phrases.isEmpty()) {
            QLabel *empty = friendLabel(theme, QStringLiteral("还没有常用话术，可在「我凡 → 常用话术」添加"), 14,
                                        theme.colours().textSecondary, QStringLiteral("commonPhrasePickerEmpty"));
            empty->setAlignment(Qt::AlignCenter);
            empty->setWordWrap(true);
            empty->setContentsMargins(24, 32, 24, 32);
            spec.content = empty;
            return spec;
        }
        // Turns null when the route is destroyed, so a late click does nothing.
        QPointer<TwinShowerRoute> sheet(&route);
        spec.content = new CommonPhrasePicker(
            theme, phrases, reader,
            [sheet, chosen](const CommonPhrase &phrase) {
                if (!sheet)
                    return;
                *chosen = phrase;
                // The phrase is stored before the pop because the coroutine reads it once show()
                // has returned. The valid value passed here is what tells a pick from a dismissal.
                sheet->pop(QVariant(true));
            },
            maxHeight);
        return spec;
    };
    const QVariant result = co_await TwinShower::show(context, theme, std::move(builder));
    if (!result.isValid())
        co_return std::nullopt;
    co_return std::optional<CommonPhrase>(*chosen);
}

} // namespace orvane
