#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace orvane {

class OvixTheme;
class NoticeImageTile;

// At most this many pictures of a notice are shown.
inline constexpr int kNoticeMaxImages = 9;
inline constexpr int kNoticeImageGap = 6;

// An absolute address for a notice picture or link: http(s) addresses unchanged, anything
// else joined to `apiBase` (one trailing "/" dropped); with no base, only a leading "/".
QString noticeAbsoluteUrlOn(const QString &url, const QString &apiBase);
// The same on the brand's API base.
QString noticeAbsoluteUrl(const QString &url);

// The addresses a grid shows: the non-blank ones, the first kNoticeMaxImages, made absolute
// on `apiBase`.
QStringList noticeGridAddresses(const QStringList &images, const QString &apiBase);

// Where tile `index` sits in a grid `width` wide: three square columns 6 px apart.
QRect noticeImageTileRect(int index, int width);

struct NoticeImageSlide
{
    QString url;
    QString tag;
    bool operator==(const NoticeImageSlide &) const = default;
};

// A tap on a tile: the picture to show, and every picture of the grid as slides when it
// holds two or more (empty for a single picture).
struct NoticeImageOpenRequest
{
    QString url;
    QString tag;
    QList<NoticeImageSlide> slides;
    int index = 0;
    bool operator==(const NoticeImageOpenRequest &) const = default;
};

// The request a tap on tile `index` makes.
NoticeImageOpenRequest noticeImageOpenRequest(const QStringList &addresses, int index);

// Seams the host fills: where a tapped picture opens (the chat image preview), and how a
// tile's picture is fetched (a null image when it could not be).
using NoticeImageOpen = std::function<void(const NoticeImageOpenRequest &)>;
using NoticeImageLoad = std::function<QCoro::Task<QImage>(QString url)>;

// Up to nine notice pictures in three columns of square tiles ("noticeImage-" + index), each
// cropped to fill; a picture that does not load leaves a plain tile.
class NoticeImageGrid : public QWidget
{
    Q_OBJECT
public:
    NoticeImageGrid(const QStringList &images, const OvixTheme &theme, NoticeImageLoad load, NoticeImageOpen open,
                    QWidget *parent = nullptr, QString apiBase = {});

    const QStringList &addresses() const { return addresses_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QStringList addresses_;
    QList<NoticeImageTile *> tiles_;
    NoticeImageOpen open_;
};

} // namespace orvane
