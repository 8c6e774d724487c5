#pragma once

#include "core/records/auth_records.h"
#include "core/records/ops_notice_records.h"
#include "notices/notice_detail_body.h"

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
};

} // namespace orvane
