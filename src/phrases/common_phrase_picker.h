#pragma once

#include "phrases/common_phrase_send.h"
#include "ui/theme/ovix_theme.h"

#include <QListView>
#include <QList>
#include <functional>

namespace orvane {

class CommonPhraseListModel;
class CommonPhraseRowDelegate;
class CommonPhraseThumbs;

// The list of the picker sheet: every phrase in a row ("commonPhrasePick-" and the id); a
// click picks it. As tall as its rows up to `maxHeight`, then it scrolls.
class CommonPhrasePicker final : public QListView
{
public:
    CommonPhrasePicker(const OvixTheme &theme, QList<CommonPhrase> phrases, CommonPhrasePictureReader reader,
                       std::function<void(const CommonPhrase &)> onPick, int maxHeight, QWidget *parent = nullptr);
    ~CommonPhrasePicker() override;

    CommonPhraseListModel *phraseModel() const { return model_; }
    CommonPhraseThumbs *thumbs() const { return thumbs_; }
    // The rectangle of the phrase's row in the viewport; empty when it is not listed.
    QRect rowRect(const QString &id) const;

    QSize sizeHint() const override;

private:
    CommonPhraseListModel *model_;
    CommonPhraseThumbs *thumbs_;
    CommonPhraseRowDelegate *delegate_;
    int contentHeight_ = 0;
    int maxHeight_;
};

// The sheet "常用话术" over `context`'s window: the chosen phrase, none when it was dismissed.
QCoro::Task<std::optional<CommonPhrase>> showCommonPhrasePicker(QWidget *context, QList<CommonPhrase> phrases,
                                                                CommonPhrasePictureReader reader,
                                                                OvixTheme theme = ovixSnowTheme());

} // namespace orvane
