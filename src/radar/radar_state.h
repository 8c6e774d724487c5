#pragma once

#include "core/base/time_source.h"
#include "core/records/auth_records.h"
#include "core/records/chat_location.h"
#include "core/records/profile_records.h"
#include "core/records/radar_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;

// A nearby query on its way, shared with the withdrawals that wait for it: a presence
// withdrawn while a query is in flight would be put back when the query lands.
struct RadarQueryFlight;
// Counts the times the radar page became active; a withdrawal waiting on a query is dropped
// when the page became active again meanwhile.
struct RadarActivity
{
    quint64 epoch = 0;
};

// One person on the disc: the latest record for their account and whether they are leaving
// (gone from the last reply, removed shortly after).
struct RadarDot
{
    RadarPerson person;
    bool leaving = false;

    bool operator==(const RadarDot &) const = default;
};

// Where the radar takes the position and its time from; tests hand in their own.
struct RadarPorts
{
    std::shared_ptr<CoreClient> client;
    SessionInfo session;
    // One position of the device; locateCurrentPosition when none.
    std::function<QCoro::Task<ChatLocation>()> locate;
    // The query period and the leave delay; the system's when none.
    TimerSource *timers = nullptr;
};

inline constexpr std::chrono::milliseconds kRadarQueryPeriod{5000};
inline constexpr std::chrono::milliseconds kRadarLeaveDelay{200};
inline constexpr int kRadarMaxMessage = 150; // code points of a request's note

inline const QString kRadarApproximateHint = QStringLiteral("当前仅大致位置，需要精确位置请到系统设置开启");
inline const QString kRadarLocateFailed = QStringLiteral("定位失败，请稍后重试");
inline const QString kRadarRequestSent = QStringLiteral("申请已发送");

// The nearby-people radar: takes the position once, then, while active, asks every 5 s who is
// near it and keeps the people as dots (new ones appended, missing ones leaving for 200 ms).
// Going to the background stops the queries and withdraws the presence the queries left on
// the server; so does the end of the state. Answers that a newer boot or the end overtook
// change nothing.
class RadarState final : public QObject
{
    Q_OBJECT
public:
    explicit RadarState(RadarPorts ports, bool foreground = true, QObject *parent = nullptr);
    // Withdraws the presence (on its own, after this is gone, and after a query in flight).
    ~RadarState() override;

    bool active() const { return active_; }
    bool locating() const { return locating_; }
    bool querying() const { return querying_; }
    bool sending() const { return sending_; }
    const std::optional<ChatLocation> &position() const { return position_; }
    const std::optional<ProfileInfo> &me() const { return me_; }
    const QList<RadarDot> &dots() const { return dots_; }
    const QSet<QString> &friends() const { return friends_; }
    const QSet<QString> &asked() const { return asked_; }
    const std::optional<QString> &selected() const { return selected_; }
    const QString &message() const { return message_; }

    // The dots that are not leaving: the "n" of "100 米内 · n 人".
    int presentCount() const;
    const RadarDot *dot(const QString &accid) const;
    // The selected person while they are on the disc.
    const RadarDot *selectedDot() const;
    bool isFriend(const QString &accid) const { return friends_.contains(accid); }
    bool isAsked(const QString &accid) const { return asked_.contains(accid); }

    // Profile, friends and one position, then the first query and the period.
    QCoro::Task<void> boot();
    // "重试" after a failed position: ignored while locating.
    void retryLocate();
    // The application came to the foreground or left it.
    void setForeground(bool foreground);
    // A tap on a blip.
    void select(const QString &accid);
    // Takes the typed note, cut to kRadarMaxMessage code points.
    void setMessage(const QString &message);
    // Sends the selected person a friend request with the note.
    QCoro::Task<void> apply();
    // One nearby query (the timer's, and the one on coming back).
    QCoro::Task<void> tick();

Q_SIGNALS:
    void changed();
    // A short message for the page ("申请已发送", a locating failure).
    void snack(const QString &text);
    // The position was refused: the page explains with the message.
    void locateDenied(const QString &message);

private:
    QCoro::Task<void> loadMe();
    QCoro::Task<void> loadFriends();
    void arm();
    void merge(const QList<RadarPerson> &people);
    void removeLeaving();
    void dropPresence();

    RadarPorts ports_;
    TimerSource *timers_;
    std::shared_ptr<RadarQueryFlight> flight_;
    std::shared_ptr<RadarActivity> activity_ = std::make_shared<RadarActivity>();
    bool active_ = true;
    bool locating_ = true;
    bool querying_ = false;
    bool sending_ = false;
    quint64 generation_ = 0;
    std::optional<ChatLocation> position_;
    std::optional<ProfileInfo> me_;
    QList<RadarDot> dots_;
    QSet<QString> friends_;
    QSet<QString> asked_;
    std::optional<QString> selected_;
    QString message_;
    std::unique_ptr<Timer> queryTimer_;
    std::unique_ptr<Timer> leaveTimer_;
    quint64 leaveGeneration_ = 0;
};

// The people of one reply the disc keeps: a repeated account id takes its later record, and of
// a crowded reply only the nearest (ties by account id) up to the number the disc places; reply
// order is kept.
QList<RadarPerson> radarKeptPeople(const QList<RadarPerson> &people);

// A person's shown name: the trimmed name, or "用户" when blank.
QString radarPersonName(const RadarPerson &person);

// The person's avatar address when it is an http or https URL; none otherwise (the reply is
// outside input: no file, data or other scheme is ever fetched).
std::optional<QString> radarAvatarUrl(const RadarPerson &person);

} // namespace orvane
