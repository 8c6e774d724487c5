#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

namespace orvane {

class OvixTheme;

// The bottom bar of a list in multi-select mode: the count text over a wrapping row of actions.
class OvixBatchBar : public QWidget
{
public:
    static constexpr int kPaddingX = 16;
    static constexpr int kPaddingY = 8;
    static constexpr int kGap = 8;

    OvixBatchBar(const OvixTheme &theme, const QString &countKey, const QString &countText, QList<QWidget *> actions,
                 QWidget *parent = nullptr);

    void setCountText(const QString &text);
    QLabel *countLabel() const { return count_; }
    QColor background() const { return background_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor background_;
    QLabel *count_;
};

} // namespace orvane
