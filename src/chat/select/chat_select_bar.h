#pragma once

#include "ui/theme/ovix_theme.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace orvane {

// The bar over the list while messages are picked: "取消", the count, "全选" or "全不选".
class ChatSelectBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    explicit ChatSelectBar(const OvixTheme &theme, QWidget *parent = nullptr);

    // `count` picked messages; `all`: every selectable one is picked; `any`: some message can
    // be picked at all; `busy`: a batch runs, so nothing may change the pick.
    void render(int count, bool all, bool any, bool busy);

    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *allButton() const { return all_; }
    QLabel *countLabel() const { return count_; }

Q_SIGNALS:
    void cancelRequested();
    // Picks every selectable message (true) or none.
    void selectAllRequested(bool all);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OvixTheme theme_;
    QPushButton *cancel_;
    QLabel *count_;
    QPushButton *all_;
    bool everything_ = false;
};

} // namespace orvane
