#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>

class QVariantAnimation;

namespace orvane {

class PressvoiceWave;

// The window behind the overlay blurred (Gaussian of about `sigma`, three box passes on a half
// size copy) so it reads as frosted glass.
QImage pressvoiceBlur(const QImage &image, double sigma);

// Blends a to b by t in 0..1.
QColor pressvoiceMix(const QColor &a, const QColor &b, double t);

// The frosted layer: the blurred window under the scrim. It takes every pointer event so that
// nothing behind the overlay reacts.
class PressvoiceFrost final : public QWidget
{
public:
    PressvoiceFrost(QImage blurred, QColor scrim, QWidget *parent);
    void setBlurred(QImage blurred);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QImage blurred_;
    QColor scrim_;
};

// How a pill or the send arc looks in its two states.
struct PressvoicePartLook
{
    QColor normalFill, normalText, highlightFill, highlightText;
};

// A dock pill: flush with the screen edge on its outer side, rounded on its inner side; a
// highlighted pill grows to 1.04 and changes colour over 140 ms.
class PressvoicePill final : public QWidget
{
public:
    PressvoicePill(bool leftSide, PressvoicePartLook look, QWidget *parent);
    void setState(const QString &text, bool highlighted);
    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
    QString text() const { return text_; }
    bool highlighted() const { return highlighted_; }
    QColor fill() const;
    // How far the look has moved towards highlighted (0..1).
    double progress() const { return progress_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool leftSide_;
    PressvoicePartLook look_;
    QString text_;
    bool highlighted_ = false;
    double progress_ = 0;
    QVariantAnimation *animation_;
    std::function<void()> onTap_;
};

// The send arc along the bottom: "松开 发送" in its lower part.
class PressvoiceSendArc final : public QWidget
{
public:
    PressvoiceSendArc(const QString &label, PressvoicePartLook look, int bottomInset, QWidget *parent);
    void setHighlighted(bool highlighted);
    bool highlighted() const { return highlighted_; }
    QString text() const { return label_; }
    QColor fill() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString label_;
    PressvoicePartLook look_;
    int bottomInset_;
    bool highlighted_ = false;
    double progress_ = 0;
    QVariantAnimation *animation_;
};

// The picture of what a release will do: the wave, the cross or the transcribing spinner, in a
// bubble with a tail, switching with a 160 ms cross-fade.
class PressvoiceBubble final : public QWidget
{
public:
    enum class Picture { wave, cancel, loading };
    static constexpr int kTail = 10;

    PressvoiceBubble(const PressvoiceWave &wave, QColor danger, QColor accent, QString loadingText, QWidget *parent);
    void setPicture(Picture picture);
    Picture picture() const { return picture_; }
    bool fading() const { return fade_ < 1; }
    static QString keyOf(Picture picture);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintPicture(QPainter &painter, Picture picture, const QRectF &bubble, double opacity);

    const PressvoiceWave &wave_;
    QColor danger_, accent_;
    QString loadingText_;
    Picture picture_ = Picture::wave;
    Picture previous_ = Picture::wave;
    double fade_ = 1;
    QVariantAnimation *fadeAnimation_;
    QVariantAnimation *spinAnimation_;
};

} // namespace orvane
