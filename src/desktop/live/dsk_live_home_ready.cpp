/*
 * Ties the live home's loading to the IM sign-in. Login and sync signals lead to onImReady(),
 * which loads at once or, during a running load, leaves a flag that endLoad() turns into one more
 * load. waitsForIm() tells a load that merely came too early from a real failure.
 */
#include "desktop/live/dsk_live_home.h"

#include "im/session/nim_session.h"
#include "im/session/nim_session_support.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_login_service.h"
#include "imsdk/nim_sdk.h"

namespace orvane {

void DskLiveHome::listenImReadiness()
{
    QList<NimConversationService *> streams = deps_.conversationStreams;
    if (args_.nim) {
        NimSdk &sdk = args_.nim->sdk();
        // Streams given in the deps win; only without them are both SDK services watched.
        if (streams.isEmpty())
            streams = {&sdk.conversationService(), &sdk.localConversationService()};
        connect(&sdk.loginService(), &NimLoginService::loginStatusChanged, this, [this](NimLoginStatus status) {
            if (status == NimLoginStatus::Logined)
                onImReady();
        });
    }
    // A sign-in's data arrives with its sync; a failed sync still leaves what the SDK holds.
    for (NimConversationService *stream : std::as_const(streams)) {
        connect(stream, &NimConversationService::syncFinished, this, &DskLiveHome::onImReady);
        connect(stream, &NimConversationService::syncFailed, this, &DskLiveHome::onImReady);
    }
}

void DskLiveHome::onImReady()
{
    // Once rows show, the regular reloads keep them current.
    if (!mounted() || !rows_.isEmpty())
        return;
    if (busy_) {
        // A flag, not a count: three signals during one load lead to one reload.
        reloadAgain_ = true;
        return;
    }
    load();
}

bool DskLiveHome::waitsForIm(const std::exception_ptr &failure) const
{
    if (!rows_.isEmpty() || !isNimNotReadyError(failure))
        return false;
    // The limit is inclusive: a wait of exactly kImStartWait still counts.
    const Instant waited = clock_.nowMicros() - startedAt_;
    return waited <= std::chrono::duration_cast<std::chrono::microseconds>(kImStartWait).count();
}

void DskLiveHome::endLoad()
{
    busy_ = false;
    if (!reloadAgain_)
        return;
    // Cleared before load(), so a signal during the new load can ask for another.
    reloadAgain_ = false;
    if (mounted())
        load();
}

} // namespace orvane
