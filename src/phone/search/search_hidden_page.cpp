/*
 * Builds the page that searches messages, contacts and groups and shows what comes back. Text from
 * the field goes to a SearchHiddenState, whose changed signal leads to render(); that picks one of
 * four stacked pages and has renderResults() rebuild the list when the snapshot version is new. A
 * tapped row hands a copy of its hit to the caller's callback. hiddenSearchRunner() wraps the
 * search as a function of the query alone, the form the page takes it in. While inactive the page
 * shows a blank body but keeps its state and its last list.
 */
#include "phone/search/search_hidden_page.h"

#include "core/api/core_client.h"
#include "core/base/time_source.h"
#include "im/read/nim_read_port.h"
#include "phone/search/highlighted_text.h"
#include "search/hidden_search.h"
#include "search/highlight.h"
#include "ui/kit/ovix_loading.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QAbstractButton>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {

namespace {

// The parameters are taken by value so that the coroutine's frame owns them: both shared pointers
// keep their objects alive across each suspension, while runHiddenSearch() works on plain
// references to them.
QCoro::Task<SearchSnapshot> searchHidden(std::shared_ptr<CoreClient> client, std::shared_ptr<NimReadPort> readPort,
                                         QString token, QString accid, QString query)
{
    // Thrown inside a coroutine, this does not reach the code that starts the search; it surfaces
    // where the task is awaited.
    if (!client || !readPort)
        throw std::runtime_error("search unavailable");
    co_return co_await runHiddenSearch(token, *client, *readPort, query, accid);
}

// One tappable result row.
class SearchHitRow final : public QWidget
{
public:
    SearchHitRow(const QString &key, std::function<void()> onTap, QWidget *parent = nullptr)
        : QWidget(parent), onTap_(std::move(onTap))
    {
        setObjectName(key);
        setCursor(Qt::PointingHandCursor);
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(16, 10, 16, 10);
        column_->setSpacing(4);
    }
    QVBoxLayout *column() const { return column_; }

protected:
    // The tap counts on release and only inside the row, so pressing and then sliding off cancels
    // it. Labels and highlighted texts in the row leave mouse events unhandled by default, which
    // lets a tap on the text arrive here.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }

private:
    std::function<void()> onTap_;
    QVBoxLayout *column_;
};

// The title bar's back control: a painted chevron in a 40 px square.
class BackChevron final : public QAbstractButton
{
public:
    explicit BackChevron(QColor colour) : colour_(colour)
    {
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colour_, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Two strokes meeting at (15, 20): the arrow is 8 pixels wide and 16 high, centred
        // vertically in the 40-pixel square.
        painter.drawPolyline(QPolygonF({QPointF(23, 12), QPointF(15, 20), QPointF(23, 28)}));
    }

private:
    QColor colour_;
};

// Plain text is set explicitly because QLabel otherwise guesses the format, and a conversation
// title that looks like markup would be rendered as such. An empty key leaves the label without an
// object name.
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &colour, const QString &key = {})
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    if (!key.isEmpty())
        label->setObjectName(key);
    return label;
}

} // namespace

HiddenSearchRun hiddenSearchRunner(std::shared_ptr<CoreClient> client, std::shared_ptr<NimReadPort> readPort,
                                   QString token, QString accid)
{
    // This lambda is not a coroutine itself. A coroutine lambda would reach its captures through
    // the closure, which can be destroyed while the search is suspended; here they are copied into
    // searchHidden()'s frame before it starts.
    return [client, readPort, token, accid](QString query) {
        return searchHidden(client, readPort, token, accid, std::move(query));
    };
}

// The state is created first because the field's connections use it, and render() is called last
// because it touches the field, the stack and its four pages.
SearchHiddenPage::SearchHiddenPage(SearchHiddenPageArgs args, bool active, OvixTheme theme, QWidget *parent)
    : QWidget(parent), args_(std::move(args)), theme_(std::move(theme)), active_(active)
{
    setObjectName(QStringLiteral("searchHiddenChrome"));
    const SkinPalette &colours = theme_.colours();
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme_.pageBg);
    setPalette(palette);
    state_ = new SearchHiddenState(args_.run, args_.timers ? *args_.timers : systemTimers(), this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget;
    bar->setFixedHeight(56);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 0, 16, 0);
    auto *back = new BackChevron(colours.textPrimary);
    back->setObjectName(QStringLiteral("searchHiddenBack"));
    back->setToolTip(QStringLiteral("返回"));
    back->setAccessibleName(QStringLiteral("返回"));
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (args_.onBack)
            args_.onBack();
    });
    barRow->addWidget(back);
    // The fixed text, not the caller's: the face always names itself the same.
    const QString title = QStringLiteral("搜索（含隐藏会话）");
    auto *titleLabel = plainLabel(title, theme_.font(OvixTextRole::titleMedium), colours.textPrimary,
                                  QStringLiteral("searchHiddenTitle"));
    titleLabel->setMinimumWidth(40);
    // With the horizontal size hint ignored, a long title cannot force the page wider; the label
    // takes what the back button leaves, down to 40 pixels.
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    barRow->addWidget(titleLabel, 1);
    column->addWidget(bar);

    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("searchHiddenField"));
    field_->setPlaceholderText(QStringLiteral("消息、联系人、群，含隐藏会话"));
    field_->setClearButtonEnabled(true);
    field_->setFixedHeight(40);
    auto *fieldHost = new QWidget;
    auto *fieldRow = new QHBoxLayout(fieldHost);
    fieldRow->setContentsMargins(16, 4, 16, 8);
    fieldRow->addWidget(field_);
    column->addWidget(fieldHost);
    connect(field_, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The clear button and programmatic changes count as typing too.
        if (text != state_->text())
            state_->onChanged(text);
    });
    // Return skips the comparison made for typing, so the same text can be submitted again.
    connect(field_, &QLineEdit::returnPressed, this, [this] { state_->submit(field_->text()); });

    body_ = new QStackedWidget;
    blank_ = new QWidget;
    hint_ = new QWidget;
    hint_->setObjectName(QStringLiteral("searchScopeHint"));
    auto *hintColumn = new QVBoxLayout(hint_);
    hintColumn->setContentsMargins(0, 48, 0, 0);
    hintColumn->setSpacing(10);
    for (const QString &line : {QStringLiteral("消息"), QStringLiteral("联系人"), QStringLiteral("群")}) {
        auto *label = plainLabel(line, theme_.font(OvixTextRole::bodyLarge), colours.textSecondary);
        label->setAlignment(Qt::AlignHCenter);
        hintColumn->addWidget(label);
    }
    auto *hiddenLine = plainLabel(QStringLiteral("含隐藏会话"), theme_.font(OvixTextRole::bodySmall), colours.textHint,
                                  QStringLiteral("searchScopeHidden"));
    hiddenLine->setAlignment(Qt::AlignHCenter);
    hintColumn->addWidget(hiddenLine);
    hintColumn->addStretch(1);
    loading_ = new QWidget;
    loading_->setObjectName(QStringLiteral("searchHiddenLoading"));
    auto *loadingColumn = new QVBoxLayout(loading_);
    auto *spinner = new OvixLoading(colours, OvixLoadingSize::large);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    auto *loadingLabel = plainLabel(QStringLiteral("加载中"), theme_.font(OvixTextRole::bodySmall), colours.textHint);
    loadingColumn->addWidget(loadingLabel, 0, Qt::AlignHCenter);
    // Stretches of 1 above and 2 below put the spinner in the upper part: of 300 spare pixels, 100
    // go above it and 200 below.
    loadingColumn->addStretch(2);
    results_ = new QScrollArea;
    results_->setObjectName(QStringLiteral("searchHiddenResults"));
    // The list follows the viewport's width, so the highlighted texts wrap to it and no sideways
    // scrolling is needed.
    results_->setWidgetResizable(true);
    results_->setFrameShape(QFrame::NoFrame);
    results_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The cast gives the braced list a single element type; without it QWidget and QScrollArea
    // pointers would not deduce.
    for (QWidget *page : {blank_, hint_, loading_, static_cast<QWidget *>(results_)})
        body_->addWidget(page);
    column->addWidget(body_, 1);

    connect(state_, &SearchHiddenState::changed, this, &SearchHiddenPage::render);
    render();
    if (active_)
        focusSoon();
}

SearchHiddenPage::~SearchHiddenPage() = default;

// A repeated value does nothing, so it does not steal the focus again. render() comes before the
// focus request because it makes the field visible, and a hidden field cannot take the focus.
void SearchHiddenPage::setActive(bool active)
{
    if (active == active_)
        return;
    active_ = active;
    render();
    if (active_)
        focusSoon();
}

// If the page is activated and deactivated again before the event loop runs, the queued call finds
// active_ false and leaves the focus where it is.
void SearchHiddenPage::focusSoon()
{
    // After the next frame, and only if the face is still in front then.
    QPointer<SearchHiddenPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->active_)
            self->field_->setFocus(Qt::OtherFocusReason);
    });
}

// Read from the page actually on show, not from the state. Empty and filled results share one
// page, so the kept snapshot tells them apart; the blank page gives an empty key.
QString SearchHiddenPage::bodyKey() const
{
    QWidget *shown = body_->currentWidget();
    if (shown == hint_)
        return QStringLiteral("searchScopeHint");
    if (shown == loading_)
        return QStringLiteral("loading");
    if (shown == results_) {
        return rendered_ && rendered_->isEmpty() ? QStringLiteral("searchEmpty") : QStringLiteral("results");
    }
    return {};
}

void SearchHiddenPage::render()
{
    // Hides the field's host rather than the field alone, so its margins take no space either.
    field_->parentWidget()->setVisible(active_);
    if (!active_) {
        // Returning here leaves renderedVersion_ untouched: a snapshot that arrives while the page
        // is inactive is built at the first render after it becomes active.
        body_->setCurrentWidget(blank_);
        return;
    }
    const std::optional<SearchSnapshot> &snapshot = state_->snapshot();
    // The empty query is tested first, so the hint wins even over a snapshot still held. With a
    // query and a snapshot, the results stay on show even while loading() is true.
    if (state_->query().isEmpty()) {
        body_->setCurrentWidget(hint_);
    } else if (!snapshot) {
        body_->setCurrentWidget(state_->loading() ? loading_ : hint_);
    } else {
        // The changed signal can come without a new snapshot, and rebuilding then would throw away
        // the rows for nothing. With version 3 built, further signals at 3 only select the page;
        // version 4 rebuilds once. Before the first build the optional is empty and differs from
        // any version.
        if (renderedVersion_ != state_->snapshotVersion()) {
            renderedVersion_ = state_->snapshotVersion();
            renderResults(*snapshot);
        }
        body_->setCurrentWidget(results_);
    }
}

// Builds a complete new list off screen and swaps it in at the end. The copy in rendered_ is what
// bodyKey() consults.
void SearchHiddenPage::renderResults(const SearchSnapshot &snapshot)
{
    rendered_ = snapshot;
    const SkinPalette &colours = theme_.colours();
    const HighlightInks inks{colours.textSecondary, colours.accentText, colours.accentSoft};
    const QString q = state_->query();
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("searchHiddenList"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    // Both flags are needed: a search to which the cloud does not apply shows no notice, whatever
    // the other flag says.
    const bool cloudLine = snapshot.cloudApplicable && snapshot.cloudUnavailable;
    auto addCloudLine = [&] {
        auto *line = plainLabel(QStringLiteral("云端检索暂不可用"), theme_.font(OvixTextRole::bodySmall), colours.textHint,
                                QStringLiteral("searchCloudUnavailable"));
        line->setContentsMargins(16, 8, 16, 8);
        column->addWidget(line);
    };
    auto addHeader = [&](const QString &title, const QString &key) {
        auto *header = plainLabel(title, theme_.font(OvixTextRole::labelLarge), colours.textHint, key);
        header->setContentsMargins(16, 14, 16, 6);
        column->addWidget(header);
    };
    QPointer<SearchHiddenPage> self(this);
    if (snapshot.isEmpty()) {
        auto *empty = plainLabel(QStringLiteral("未找到相关内容"), theme_.font(OvixTextRole::bodyMedium),
                                 colours.textSecondary, QStringLiteral("searchEmpty"));
        empty->setAlignment(Qt::AlignHCenter);
        empty->setContentsMargins(16, 32, 16, 8);
        column->addWidget(empty);
        if (cloudLine)
            addCloudLine();
    } else {
        // The notice sits in the messages section, so the section appears for it even without
        // message hits, as when only contacts were found.
        if (!snapshot.messages.isEmpty() || cloudLine) {
            addHeader(QStringLiteral("消息"), QStringLiteral("searchGroup-messages"));
            for (qsizetype i = 0; i < snapshot.messages.size(); ++i) {
                // Copied, then captured by value: the snapshot is only a reference here, and the
                // tap comes long after this call has returned.
                const MessageSearchHit hit = snapshot.messages.at(i);
                // Numbering restarts in each section, so the prefix keeps keys apart: the first
                // message is searchHit-message-0, the first contact searchHit-contact-0.
                auto *row = new SearchHitRow(QStringLiteral("searchHit-message-%1").arg(i), [self, hit] {
                    if (self && self->args_.onOpenMessage)
                        self->args_.onOpenMessage(hit);
                });
                auto *title = plainLabel(hit.conversationTitle, theme_.font(OvixTextRole::bodyLarge), colours.textPrimary);
                row->column()->addWidget(title);
                auto *text = new HighlightedText(highlightSlices(hit.text, q), inks, 2);
                text->setFont(theme_.font(OvixTextRole::bodySmall));
                row->column()->addWidget(text);
                column->addWidget(row);
            }
            if (cloudLine)
                addCloudLine();
        }
        if (!snapshot.friends.isEmpty()) {
            addHeader(QStringLiteral("联系人"), QStringLiteral("searchGroup-contacts"));
            for (qsizetype i = 0; i < snapshot.friends.size(); ++i) {
                const ContactSearchHit hit = snapshot.friends.at(i);
                auto *row = new SearchHitRow(QStringLiteral("searchHit-contact-%1").arg(i), [self, hit] {
                    if (self && self->args_.onOpenContact)
                        self->args_.onOpenContact(hit);
                });
                auto *title = new HighlightedText(highlightSlices(hit.title(), q), inks, 2);
                title->setFont(theme_.font(OvixTextRole::bodyLarge));
                row->column()->addWidget(title);
                column->addWidget(row);
            }
        }
        if (!snapshot.groups.isEmpty()) {
            addHeader(QStringLiteral("群"), QStringLiteral("searchGroup-groups"));
            for (qsizetype i = 0; i < snapshot.groups.size(); ++i) {
                const GroupSearchHit hit = snapshot.groups.at(i);
                auto *row = new SearchHitRow(QStringLiteral("searchHit-group-%1").arg(i), [self, hit] {
                    if (self && self->args_.onOpenGroup)
                        self->args_.onOpenGroup(hit);
                });
                auto *title = new HighlightedText(highlightSlices(hit.title(), q), inks, 2);
                title->setFont(theme_.font(OvixTextRole::bodyLarge));
                row->column()->addWidget(title);
                // The team id is marked as well, so a group whose number contains the query shows
                // where it matched.
                auto *id = new HighlightedText(highlightSlices(hit.teamId, q), inks, 2);
                id->setFont(theme_.font(OvixTextRole::bodySmall));
                row->column()->addWidget(id);
                column->addWidget(row);
            }
        }
    }
    // The list is stretched to at least the viewport's height; this spacer takes the surplus and
    // keeps a few rows at the top.
    column->addStretch(1);
    // The old list goes with its rows; a tap that is still being delivered finishes first.
    if (QWidget *old = results_->takeWidget())
        old->deleteLater();
    // QScrollArea deletes a widget it still holds as soon as another is set, so the old list has
    // to be taken out beforehand. The area owns the new list from here on.
    results_->setWidget(list);
}

} // namespace orvane

#include "moc_search_hidden_page.cpp"
