#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace orvane {

// A QR code on a white card: the code's side in pixels inside a margin, the card's corners
// rounded as far as the margin allows (the code itself is never cut).
class QrCodeCard : public QWidget
{
public:
    // The sign-in window's code.
    static constexpr int kSignInSide = 220;
    static constexpr int kSignInMargin = 16;
    static constexpr int kRadius = 12;

    QrCodeCard(int codeSide, int margin, QWidget *parent = nullptr);

    // The text the code carries; an empty text, or one too long for any code, shows a blank card.
    void setPayload(const QString &payload);
    const QString &payload() const { return payload_; }
    const QImage &code() const { return code_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int codeSide_;
    int margin_;
    QString payload_;
    QImage code_;
};

} // namespace orvane
