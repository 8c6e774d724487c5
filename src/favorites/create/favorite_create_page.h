#pragma once

#include "favorites/create/favorite_create_state.h"
#include "ui/theme/ovix_scaffold.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QStackedWidget;
class QTabBar;

namespace orvane {

class FriendPageBar;
class OvixButton;

// "新增收藏": four tabs (text, link, picture, file), the error line and the save button. It
// closes with true once the favourite was made; leaving it otherwise gives no result.
class FavoriteCreatePage final : public OvixScaffold
{
public:
    FavoriteCreatePage(FavoriteCreatePorts ports, const OvixTheme &theme, QWidget *parent = nullptr);
    ~FavoriteCreatePage() override;

    FavoriteCreateState *state() const { return state_; }

private:
    // The controls of the picture or the file tab.
    struct MediaTab
    {
        QString kind;
        OvixButton *pick = nullptr;
        QProgressBar *progress = nullptr;
        QLabel *uploading = nullptr;
        QWidget *uploaded = nullptr;
        QLabel *picked = nullptr;
        QLabel *size = nullptr;
        QLineEdit *title = nullptr;
        QLabel *titleCount = nullptr;
    };

    QWidget *textTab();
    QWidget *linkTab();
    QWidget *mediaTab(MediaTab &tab, const QString &kind, const QString &label);
    void render();
    void renderMedia(MediaTab &tab);
    void close();

    OvixTheme theme_;
    FavoriteCreateState *state_;
    FriendPageBar *bar_;
    QTabBar *tabs_;
    QStackedWidget *pages_;
    QPlainTextEdit *text_ = nullptr;
    QLabel *textCount_ = nullptr;
    QLineEdit *url_ = nullptr;
    QLineEdit *linkTitle_ = nullptr;
    QLabel *linkTitleCount_ = nullptr;
    MediaTab image_;
    MediaTab file_;
    QLabel *error_;
    OvixButton *save_;
};

} // namespace orvane
