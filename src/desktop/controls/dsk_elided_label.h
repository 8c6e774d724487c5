#pragma once

#include <QLabel>

namespace orvane {

// A one-line plain-text label that ends in "…" when its text is wider than it is, instead of
// being cut off; text() stays the whole text. It takes no width of its own: the layout decides.
class DskElidedLabel final : public QLabel
{
public:
    explicit DskElidedLabel(QWidget *parent = nullptr);

    // The text as painted at the current width.
    QString shownText() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orvane
