#pragma once

#include "chat/photos/photo_grid_options.h"
#include "ui/theme/ovix_theme.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>
#include <memory>

class QLabel;
class QListView;
class QStackedLayout;

namespace orvane {

class OvixButton;
class PhotoGridDelegate;
class PhotoGridModel;
class PhotoGridState;
class PhotoLibrary;

// "最近照片": the library's recent photos as a grid of 4 columns; a tap picks one (single
// selection) or numbers it (multiple selection, confirmed by the floating button). Popped with
// the picked ids as a QStringList; closed otherwise with no result.
class PhotoGridPage final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kColumns = 4;
    static constexpr int kSpacing = 1;
    // Room under the grid for the floating button in multiple selection.
    static constexpr int kSendRoom = 88;

    PhotoGridPage(std::shared_ptr<PhotoLibrary> library, PhotoGridOptions options, OvixTheme theme,
                  QWidget *parent = nullptr);
    ~PhotoGridPage() override;

    PhotoGridState &state() const { return *state_; }
    QListView *grid() const { return grid_; }
    PhotoGridModel *model() const { return model_; }
    // The cell of photo `row` in the grid's viewport.
    QRect cellRect(int row) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void askWhileNotFilled();
    void layOutGrid();
    void finish(const QStringList &ids);
    QWidget *buildDenied();

    OvixTheme theme_;
    PhotoGridState *state_;
    PhotoGridModel *model_;
    PhotoGridDelegate *delegate_;
    QStackedLayout *body_;
    QWidget *denied_;
    QWidget *loading_;
    QLabel *message_;
    QWidget *gridPanel_;
    QLabel *error_;
    QListView *grid_;
    OvixButton *send_;
};

// Pushes the grid over the stack that holds `from` and gives the picked ids in pick order;
// empty when it closed without (or there is no stack).
QCoro::Task<QStringList> pushPhotoGrid(QWidget *from, std::shared_ptr<PhotoLibrary> library, PhotoGridOptions options,
                                       OvixTheme theme);

} // namespace orvane
