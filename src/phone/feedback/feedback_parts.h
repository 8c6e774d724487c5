#pragma once

#include "ui/theme/ovix_scaffold.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;

namespace orvane {

class AppBarBackButton;

// A plain-text label in the given size and colour.
QLabel *feedbackLabel(const QString &key, const QString &text, const QFont &font, const QColor &colour,
                      QWidget *parent = nullptr);

// Decodes a picture for a thumbnail in a worker, scaled while decoding to cover side × side;
// null when the bytes are no picture.
QCoro::Task<QImage> decodeFeedbackThumb(QByteArray bytes, int side);

// The picture glyph of the "添加图片" button.
QIcon feedbackImageIcon();

// The pages' top bar: the title, and the back control once the page has one to go back to.
class FeedbackTopBar final : public OvixTopBar
{
public:
    FeedbackTopBar(const OvixTheme &theme, const QString &title, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPointer<AppBarBackButton> back_;
};

// A square picture cropped to fill with rounded corners; a picture glyph while there is none.
class FeedbackPicture : public QWidget
{
public:
    FeedbackPicture(const SkinPalette &palette, int side, QWidget *parent = nullptr);
    void setImage(const QImage &image, bool failed);
    bool failed() const { return failed_; }
    const QImage &image() const { return image_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const SkinPalette &palette_;
    QImage image_;
    bool failed_ = false;
};

// One picture of the form: 72 × 72 with a small remove control in its top-right corner.
class FeedbackThumb final : public FeedbackPicture
{
public:
    static constexpr int kSide = 72;
    FeedbackThumb(const SkinPalette &palette, int index, std::function<void()> remove, bool enabled,
                  QWidget *parent = nullptr);
    QAbstractButton *removeButton() const { return remove_; }

private:
    QAbstractButton *remove_;
};

} // namespace orvane
