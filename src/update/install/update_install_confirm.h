#pragma once

#include "ui/kit/scrim_dialog.h"
#include "ui/theme/ovix_theme.h"
#include "update/install/update_install_flow.h"

#include <QPointer>
#include <functional>

class QWidget;

namespace orvane {

class OvixButton;

// "安装新版本" over the whole window: the version and the package's file name, "取消" and
// "安装". A click beside the card or Esc is a no. Says its answer once, then goes.
class UpdateInstallConfirmDialog final : public OvixScrimDialog
{
    Q_OBJECT
public:
    static constexpr int kCornerRadius = 12;

    UpdateInstallConfirmDialog(QWidget *over, const QString &version, const QString &fileName, const OvixTheme &theme);

    OvixButton *yesButton() const { return yes_; }
    OvixButton *noButton() const { return no_; }

Q_SIGNALS:
    void answered(bool yes);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitCard(QSize over) override;
    void answer(bool yes);

    OvixButton *yes_ = nullptr;
    OvixButton *no_ = nullptr;
    bool answered_ = false;
};

// The question asked over the window `window()` answers at the time; no window is a no.
UpdateInstallConfirm updateInstallConfirmOver(std::function<QWidget *()> window);

} // namespace orvane
