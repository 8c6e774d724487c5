#pragma once

#include "desktop/signin/dsk_source_pick_controller.h"

#include <QWidget>

namespace orvane {

class DskSourceOption;
class OvixButton;
class OvixTheme;

// The data-source pick's screen: a 320-wide column with the title, the local and the cloud
// option and "继续".
class DskSourcePick : public QWidget
{
public:
    static constexpr int kWidth = 320;
    static constexpr int kButtonWidth = 180;

    DskSourcePick(const OvixTheme &theme, OvixDataSource selected, std::optional<int> cloudDays,
                  DskSourcePickActions actions, QWidget *parent = nullptr);

    DskSourcePickController &controller() { return *controller_; }

private:
    void render();

    DskSourcePickController *controller_;
    DskSourceOption *local_;
    DskSourceOption *cloud_;
    OvixButton *confirm_;
};

} // namespace orvane
