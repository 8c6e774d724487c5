#pragma once

#include "ui/theme/ovix_theme.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace orvane {

class AboutDownloadArea;
class AboutMarkButton;
class AboutPageModel;
class LumetUpdateBadge;
class OvixButton;
class OvixTopBar;
class PageRoute;
class UpdateThemeBinding;
class UrlOpener;

// The about page, which is also the update page: the product mark, the running version, the
// copyright line and either the manual check or the found update with its way to get it. It
// finds the update controller through the scope it is placed in (and works without one), and
// cannot be left by back while an update is required.
class AboutPage : public QWidget
{
public:
    static constexpr int kColumnMaxWidth = 420;
    static constexpr int kLockupSize = 72;

    explicit AboutPage(QWidget *parent = nullptr);
    ~AboutPage() override;

    AboutPageModel &model() const { return *model_; }
    // A theme of the host's own (the desktop about pane shows the page dark).
    void setTheme(const OvixTheme &theme);
    // Where links go without a controller (tests).
    void setUrlOpener(std::shared_ptr<UrlOpener> opener);
    const OvixTheme &theme() const { return theme_; }

protected:
    bool event(QEvent *event) override;

private:
    void build(const OvixTheme &theme);
    void refresh();
    void rebuildTopBar();
    void findController();
    void guardRoute();

    std::unique_ptr<AboutPageModel> model_;
    OvixTheme theme_;
    UpdateThemeBinding *binding_ = nullptr;
    QVBoxLayout *frame_ = nullptr;
    QPointer<OvixTopBar> topBar_;
    QString topBarTitle_;
    bool topBarBack_ = false;
    QPointer<QWidget> body_;
    LumetUpdateBadge *badge_ = nullptr;
    AboutMarkButton *versionMarket_ = nullptr;
    QLabel *openError_ = nullptr;
    QWidget *section_ = nullptr;
    QLabel *updateLine_ = nullptr;
    QLabel *notes_ = nullptr;
    QLabel *installNote_ = nullptr;
    OvixButton *download_ = nullptr;
    AboutDownloadArea *downloadArea_ = nullptr;
    QWidget *checkArea_ = nullptr;
    OvixButton *check_ = nullptr;
    QLabel *status_ = nullptr;
    OvixButton *retry_ = nullptr;
    QPointer<PageRoute> guarded_;
    int guardId_ = 0;
};

} // namespace orvane
