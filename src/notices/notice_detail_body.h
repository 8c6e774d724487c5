#pragma once

#include "notices/notice_image_grid.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

class QLabel;

namespace orvane {

class OvixTheme;
class UrlOpener;
class NoticeRichText;

// What a notice shows: its text, its html (a small subset) and its pictures.
struct NoticeBodyContent
{
    QString text;
    QString html;
    QStringList images;

    // No html and no pictures: the text is all there is.
    bool isPlain() const { return html.isEmpty() && images.isEmpty(); }
};

// What the host hands the body: the browser for links, how pictures are fetched and where a
// tapped picture opens. Missing ones leave links inert, tiles plain and taps unanswered.
struct NoticeBodyServices
{
    std::shared_ptr<UrlOpener> opener;
    NoticeImageLoad loadImage;
    NoticeImageOpen openImage;
    QString apiBase; // the brand's when null
};

// The body of one notice wherever it is shown: selectable plain text for a plain notice;
// otherwise the html as rich text (the text when the html is blank), then the picture grid.
class NoticeDetailBody : public QWidget
{
    Q_OBJECT
public:
    NoticeDetailBody(const NoticeBodyContent &content, const OvixTheme &theme, NoticeBodyServices services,
                     QWidget *parent = nullptr);

    // The parts shown; null when absent.
    QLabel *plainText() const { return plain_; }
    NoticeRichText *richText() const { return rich_; }
    NoticeImageGrid *imageGrid() const { return grid_; }

private:
    QLabel *plain_ = nullptr;
    NoticeRichText *rich_ = nullptr;
    NoticeImageGrid *grid_ = nullptr;
};

} // namespace orvane
