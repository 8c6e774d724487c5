#pragma once

#include "ui/theme/ovix_theme.h"

#include <QWidget>

class QLabel;

namespace orvane {

class AboutPageModel;
class OvixButton;

// A thin bar of how much has come; without a fraction a short piece runs back and forth.
class AboutProgressBar final : public QWidget
{
public:
    AboutProgressBar(QColor track, QColor fill, QWidget *parent = nullptr);

    // None: indeterminate.
    void setFraction(std::optional<double> fraction);
    const std::optional<double> &fraction() const { return fraction_; }
    QSize sizeHint() const override { return {240, 4}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    QColor track_;
    QColor fill_;
    std::optional<double> fraction_;
    int phase_ = 0;
    int timer_ = 0;
};

// The about page's download area: the download of the available package with its progress,
// pause, resume, cancel and retry, and "安装" once it is verified. Renders the page model.
class AboutDownloadArea final : public QWidget
{
public:
    AboutDownloadArea(AboutPageModel &model, const OvixTheme &theme, QWidget *parent = nullptr);

    void refresh();

private:
    AboutPageModel &model_;
    OvixTheme theme_;
    AboutProgressBar *progress_;
    QLabel *phase_;
    QLabel *detail_;
    QLabel *error_;
    QLabel *hint_;
    OvixButton *download_;
    OvixButton *pause_;
    OvixButton *resume_;
    OvixButton *cancel_;
    OvixButton *install_;
    OvixButton *retry_;
};

} // namespace orvane
