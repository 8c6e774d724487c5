// The IM service reading a signed-in client's frames (one per line of the input), "ov1" with
// friends "ov2" and "ov3" and their team "t1": whatever
// the frames, it answers with frames a client can read, and ends the connection at most once.
#include "fuzz_target.h"

#include "core/base/time_source.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_teams.h"
#include "imsdk_service/wire_session.h"
#include "imsdk_wire/wire_codec.h"
#include "imsdk_wire/wire_frame.h"

namespace {

// Moves a millisecond on at every reading, from the same start for every input.
class SteppingClock final : public orvane::Clock
{
public:
    orvane::Instant nowMicros() const override { return now_ += 1000; }

private:
    mutable orvane::Instant now_ = 1'750'000'000'000'000;
};

constexpr char kImFuzzAppKey[] = "fuzz-app-key";

struct ImPeer
{
    std::unique_ptr<orvane::WireSession> session;
    int closes = 0;
    bool sentAfterClose = false;
};

void connectPeer(ImPeer &peer, const std::shared_ptr<orvane::ImServiceSide> &service)
{
    orvane::WireSession::Output output;
    output.send = [&peer](QByteArray text) {
        FUZZ_CHECK(orvane::parseWireFrame(text).has_value());
        peer.sentAfterClose = peer.sentAfterClose || peer.closes > 0;
    };
    output.close = [&peer](QString) { ++peer.closes; };
    peer.session = std::make_unique<orvane::WireSession>(service, output);
}

} // namespace

ORVANE_FUZZ_TARGET(im_service, orvane::fuzz::App::Core)(const uint8_t *data, size_t size)
{
    using orvane::Json;
    SteppingClock clock;
    auto service = std::make_shared<orvane::ImServiceSide>(QString::fromLatin1(kImFuzzAppKey), clock,
                                                          orvane::permissiveServiceRules());
    for (int i = 1; i <= 3; ++i)
        service->accounts().add(QStringLiteral("ov%1").arg(i), QStringLiteral("tok-%1").arg(i));
    orvane::NimTeam team;
    team.teamId = QStringLiteral("t1");
    team.name = QStringLiteral("演示群");
    team.ownerAccountId = QStringLiteral("ov1");
    service->teams().create(team, {QStringLiteral("ov2"), QStringLiteral("ov3")});
    ImPeer peer;
    ImPeer other; // a second account's client, so that pushes have somewhere to go
    connectPeer(peer, service);
    connectPeer(other, service);
    orvane::NimLoginClient client;
    client.type = orvane::NimLoginClientType::Pc;
    for (auto [who, account] : {std::pair{&peer, "ov1"}, std::pair{&other, "ov2"}}) {
        who->session->receive(orvane::wireRequestText(1, QStringLiteral("hello"), Json{{"version", orvane::kWireProtocolVersion}}));
        who->session->receive(orvane::wireRequestText(
            2, QStringLiteral("login"),
            Json{{"appKey", kImFuzzAppKey}, {"account", account}, {"token", std::string("tok-") + (account + 2)},
                 {"client", orvane::toWire(client)}}));
    }
    FUZZ_CHECK(peer.session->account() == QLatin1String("ov1"));

    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QByteArray &frame : input.split('\n')) {
        if (peer.closes > 0)
            break;
        peer.session->receive(frame);
    }
    FUZZ_CHECK(peer.closes <= 1 && !peer.sentAfterClose);
    FUZZ_CHECK(other.closes <= 1 && !other.sentAfterClose);
    return 0;
}
