#pragma once

#include "core/records/auth_records.h"
#include "core/records/ops_notice_records.h"
#include "notices/notice_detail_body.h"
#include "ui/theme/ovix_theme.h"

#include <QWidget>
#include <functional>
#include <memory>

namespace orvane {

class RadarNoticeFeedbackApi;

// What the notice pages are handed by their host.
struct OpsNoticePagesInputs
{
    std::shared_ptr<RadarNoticeFeedbackApi> client;
    SessionInfo session;
    NoticeBodyServices body;
    // Opens a notice's detail (the host's page stack or stage); the library's page pushed on
    // the window's page stack when none.
    std::function<void(QWidget *from, OpsNoticeSummary summary)> openDetail;
    OvixTheme theme = ovixSnowTheme();
    // A page embedded in a pane of a larger screen has nothing to go back to: no back control
    // in its title bar even when the window's stack holds pages beneath.
    bool backButton = true;
};

} // namespace orvane
