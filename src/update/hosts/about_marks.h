#pragma once

#include <QAbstractButton>
#include <QColor>

namespace orvane {

// The small painted controls of the about page: the back chevron of its title bar and the
// store mark (a shopping bag) that opens the store or the download page.
class AboutMarkButton : public QAbstractButton
{
public:
    enum class Mark { Back, Store };
    static constexpr int kSide = 40;

    AboutMarkButton(Mark mark, QColor colour, QWidget *parent = nullptr);

    Mark mark() const { return mark_; }
    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Mark mark_;
    QColor colour_;
};

} // namespace orvane
