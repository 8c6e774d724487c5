#pragma once

#include "desktop/panes/search/dsk_global_search.h"
#include "desktop/shell/dsk_shell_context.h"

#include <QList>
#include <QObject>
#include <QString>

namespace orvane {

class DskShellCards;
class DskShellList;

// The search box's state: its focus, its text with the range an input method is still
// composing, whether the search shows or its query only waits in the box (parked), the hit
// cursor, and what a hit does. The box reports its focus and its text; the search tells the box
// to drop its focus or text through changed() and to take the focus through focusRequested().
class DskShellSearch final : public QObject
{
    Q_OBJECT
public:
    // A hit opens its conversation through the list or shows its card on the stage.
    DskShellSearch(DskShellContext &context, DskShellList &list, DskShellCards &cards);

    bool searching() const { return searching_; }
    bool parked() const { return parked_; }
    bool focused() const { return focused_; }
    const QString &text() const { return text_; }
    int cursor() const { return cursor_; }
    // The committed text of the box, trimmed.
    QString query() const;
    // The rows (hidden ones too), contacts and teams that match, then the message search's
    // hits once it answered the query in the box.
    QList<DskSearchHit> hits() const;
    // Whether "云端检索暂不可用" shows under the hits.
    bool cloudLine() const;

    void onFocus(bool focused);
    void onEdited(const QString &text, int composingStart = -1, int composingEnd = -1);
    // The box's own keys, before the shell's bindings: true when consumed (Esc).
    bool onKey(int key);
    void clear();
    // Leaves the search and keeps the query in the box (the pane changed), without telling the
    // view: the caller's own change does.
    void leaveKeepQuery();
    // Empties the box and leaves the search, without telling the view.
    void reset();
    // The box gives up the keyboard focus (a card took the stage), without telling the view.
    void dropFocus() { focused_ = false; }
    // The box takes the keyboard focus.
    void requestFocus() { Q_EMIT focusRequested(); }

    void activate();
    void activateHit(const DskSearchHit &hit);
    void step(int delta, bool wrap);
    void setCursor(int index);
    // A click on a hit's avatar: the hit's card on the stage.
    void openHitAvatar(const DskSearchHit &hit);

Q_SIGNALS:
    void changed();
    void focusRequested();

private:
    const DskDesktopShell &inputs() const { return context_.inputs(); }
    // The message search's answer when it is the answer to the query in the box.
    const MessageSearchAnswer *currentAnswer() const;
    // Hands the committed query to the message search when it changed.
    void sendQuery();

    DskShellContext &context_;
    DskShellList &list_;
    DskShellCards &cards_;
    bool searching_ = false;
    bool parked_ = false;
    bool focused_ = false;
    int cursor_ = 0;
    QString text_;
    int composingStart_ = -1;
    int composingEnd_ = -1;
    QString sentQuery_;
};

} // namespace orvane
