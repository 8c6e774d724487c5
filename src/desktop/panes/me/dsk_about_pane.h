#pragma once

#include <QWidget>

namespace orvane {

class AboutPage;

// The about page on the me pane's stage, dark whatever the skin, exposed to accessibility as
// one container "检查更新". The page finds the update controller through the window's scope.
class DskAboutPane final : public QWidget {
public:
    explicit DskAboutPane(QWidget *parent = nullptr);
    AboutPage *page() const { return page_; }

private:
    AboutPage *page_;
};

} // namespace orvane
