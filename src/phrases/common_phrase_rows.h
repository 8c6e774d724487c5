#pragma once

#include "phrases/common_phrase.h"
#include "ui/theme/ovix_theme.h"

#include <QAbstractListModel>
#include <QList>
#include <QStyledItemDelegate>

namespace orvane {

class CommonPhraseThumbs;

// The phrases of a list, in the order shown.
class CommonPhraseListModel final : public QAbstractListModel
{
public:
    // The row's stable key ("phrase-row-" or "commonPhrasePick-" followed by the id).
    static constexpr int kKeyRole = Qt::UserRole + 1;

    CommonPhraseListModel(QString keyPrefix, QObject *parent = nullptr);

    void setPhrases(QList<CommonPhrase> phrases);
    const QList<CommonPhrase> &phrases() const { return phrases_; }
    const CommonPhrase *phraseAt(int row) const;
    // The row of the phrase with this id; -1 when absent.
    int rowOf(const QString &id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QString keyPrefix_;
    QList<CommonPhrase> phrases_;
};

// Paints a phrase row: the thumbnail of a picture, or the text at 17 px in at most two lines
// with an ellipsis; on the management page a delete mark at the right end. At least 56 high.
class CommonPhraseRowDelegate final : public QStyledItemDelegate
{
public:
    static constexpr int kMinHeight = 56;
    static constexpr int kPadX = 16;
    static constexpr int kPadY = 8;
    static constexpr int kTextPx = 17;
    static constexpr int kDeleteSide = 40;

    CommonPhraseRowDelegate(const OvixTheme &theme, CommonPhraseThumbs *thumbs, bool deletable,
                            QObject *parent = nullptr);

    // Where the delete mark of a row in `rowRect` is; empty when rows have none.
    QRect deleteRect(const QRect &rowRect) const;
    void setEnabled(bool enabled) { enabled_ = enabled; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    QRect contentRect(const QRect &rowRect) const;
    // The text in at most two lines of `width`, the second ending in an ellipsis when cut.
    QStringList textLines(const QString &text, int width) const;

    OvixTheme theme_;
    CommonPhraseThumbs *thumbs_;
    bool deletable_;
    bool enabled_ = true;
    QFont font_;
};

// The trash can the delete control shows.
void paintCommonPhraseDeleteMark(QPainter &painter, const QRectF &box, const QColor &colour);

} // namespace orvane
