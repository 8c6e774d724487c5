#pragma once

#include "core/records/moment_records.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace orvane {

class CoreClient;
class DskMomentImage;
struct SkinPalette;

inline constexpr int kDskMomentGridGap = 4;
inline constexpr int kDskMomentSingleHeight = 180;

// Where the tiles of a moment's images go in a column of the given width.
struct DskMomentGridPlan
{
    int columns = 0;
    QList<QRect> tiles; // one per shown image, at most nine
    int height = 0;
    bool thumbnails = false; // several images show their thumbnails
};

// One image wide and 180 high; else square tiles in rows of three (two for exactly four).
DskMomentGridPlan dskMomentGridPlan(int count, int width);

// The address a tile shows: the full one for a single image, else the thumbnail when it has one.
QString dskMomentTileUrl(const MomentMediaItem &media, bool thumbnails);

// One page of the image viewer.
struct DskMomentSlide
{
    QString url;
    QString id; // "moment-<moment id>-<image index>"
    bool operator==(const DskMomentSlide &) const = default;
};

// The viewer's pages: the full addresses of the first nine images, made absolute; blank ones
// are left out.
QList<DskMomentSlide> dskMomentSlides(qint64 momentId, const QList<MomentMediaItem> &images,
                                      const std::function<QString(const QString &)> &absolute);
// The viewer page of the clicked image; none when that image has no address.
std::optional<int> dskMomentSlideStart(const QList<DskMomentSlide> &slides, qint64 momentId, int index);

struct DskMomentsBoard;

// Opens the window's full image viewer over `from` on the clicked image of a moment, paging
// through its full addresses; nothing when that image has no address or the board no viewer.
void dskOpenMomentImages(const DskMomentsBoard &board, QWidget *from, int index, const QList<MomentMediaItem> &images,
                         qint64 momentId);

// The images of a card, laid out by dskMomentGridPlan; a click on a tile reports its index.
class DskMomentGrid final : public QWidget
{
public:
    DskMomentGrid(const SkinPalette &palette, const std::shared_ptr<CoreClient> &client, qint64 momentId,
                  QList<MomentMediaItem> media, std::function<void(int index)> onOpen, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<MomentMediaItem> media_;
    QList<DskMomentImage *> tiles_;
    std::function<void(int)> onOpen_;
};

} // namespace orvane
