#pragma once

#include "ui/theme/app_colors.h"

#include <QImage>
#include <QString>
#include <QWidget>

namespace orvane {

class OvixLoading;

// The body of a picture favourite: the picture scaled to the width with rounded corners, a
// 200-high area with the progress circle while it loads, or the placeholder with its reason.
class FavoritePictureView final : public QWidget
{
public:
    enum class Look { loading, ready, placeholder };

    FavoritePictureView(const SkinPalette &palette, QWidget *parent = nullptr);

    void showLoading();
    void showPicture(const QImage &image);
    void showPlaceholder(const QString &text);
    Look look() const { return look_; }
    QString placeholderText() const { return text_; }

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();

    SkinPalette palette_;
    Look look_ = Look::loading;
    QImage image_;
    QString text_;
    OvixLoading *spinner_;
};

} // namespace orvane
