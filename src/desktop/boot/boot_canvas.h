#pragma once

#include <QWidget>

class QLabel;

namespace orvane {

class BootTraceRing;
class BrandMark;

// The page shown while the home boots on the desktop: the brand mark and slogan on a
// near-black surface, made once the page is first polished. It only renders.
class DskBootCanvas : public QWidget
{
public:
    explicit DskBootCanvas(BootTraceRing &ring, QWidget *parent = nullptr);

    static constexpr QRgb kSurface = 0xFF191919;
    static constexpr int kMarkSize = 120;
    static constexpr int kSloganGap = 22;
    static constexpr int kSloganSize = 14;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildContent();

    BrandMark *mark_ = nullptr;
    QLabel *slogan_ = nullptr;
};

} // namespace orvane
