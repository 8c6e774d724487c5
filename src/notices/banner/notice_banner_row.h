#pragma once

#include "ui/theme/ovix_theme.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <functional>

namespace orvane {

class NoticeBannerText;
struct NoticeEvent;

// The small round cross at a banner row's right end.
class NoticeBannerCloseButton : public QAbstractButton
{
public:
    static constexpr int kSide = 24;

    NoticeBannerCloseButton(const OvixTheme &theme, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor cross_, hover_;
};

// One notice in the banner: its text and its close button; a tap elsewhere on the row opens it.
class NoticeBannerRow : public QWidget
{
public:
    static constexpr QMargins kPadding{12, 8, 6, 8};

    NoticeBannerRow(const NoticeEvent &event, const OvixTheme &theme, std::function<void()> open,
                    std::function<void()> close, QWidget *parent = nullptr);

    NoticeBannerText *text() const { return text_; }
    NoticeBannerCloseButton *closeButton() const { return close_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QColor hoverFill_;
    NoticeBannerText *text_;
    NoticeBannerCloseButton *close_;
    std::function<void()> open_;
    bool hovered_ = false;
    bool pressed_ = false;
};

} // namespace orvane
