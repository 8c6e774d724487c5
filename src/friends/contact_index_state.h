#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace orvane {

class Timer;
class TimerSource;

// The letter under a point of the index bar: floor(y / height × count), clamped to the
// letters, so a drag past either end picks the first or the last one. -1 when the bar has no
// height or no letters.
int contactIndexAt(double y, double height, int count);

// The index bar's own state: shown while it is used or the list scrolls, hidden 2 s after the
// last touch or scroll; the bubble letter while a finger is on the bar.
class ContactIndexState final : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kHideAfter{2000};

    explicit ContactIndexState(TimerSource *timers = nullptr, QObject *parent = nullptr);
    ~ContactIndexState() override;

    bool visible() const { return visible_; }
    const std::optional<QString> &bubble() const { return bubble_; }
    bool hideArmed() const;

    // A letter chosen on the bar: reveals the bar and, with the bubble, shows the letter over
    // the list. The caller scrolls to the letter's section.
    void select(const QString &letter, bool withBubble);
    // Shows the bar and starts its 2 s again.
    void reveal();
    // The finger left the bar: the bubble goes, the bar hides 2 s later.
    void release();

Q_SIGNALS:
    void changed();

private:
    void armHide();
    void hide();

    std::unique_ptr<Timer> hideTimer_;
    bool visible_ = false;
    std::optional<QString> bubble_;
};

} // namespace orvane
