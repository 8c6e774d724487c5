/*
 * Shows the user's teams as a searchable list and offers ways to reach other teams. Each change of
 * the search text first runs render(), which filters rows_ into the model and swaps the list for
 * the empty label when nothing passes, and then followSearch(), which acts on a join link. A row's
 * key travels from the model through the list's click handler to onOpen_, while the delegate
 * paints the row from the same model's entry. The optional entries decide at construction whether
 * the header and the lookup line exist, so render() checks lookup_ for null.
 */
#include "desktop/panes/social/dsk_social_teams.h"
#include "ui/kit/row_list.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"
#include "desktop/live/dsk_conversation_model.h"
#include "desktop/panes/social/dsk_social_entries.h"
#include "desktop/shell/dsk_list_column_row.h"
#include "desktop/shell/dsk_pictures.h"
#include "desktop/shell/dsk_shell_glyph.h"
#include "core/base/ovix_qr.h"
#include "teams/directory/team_directory_rules.h"
#include "ui/kit/ovix_button.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvane {
namespace {
// The title's left edge follows from these: 12 of padding, a face of 40 and a gap of 10 put it 62
// from the row's left.
constexpr double kTeamPadLeft = 12;
constexpr double kTeamFaceSide = 40;

QFont dskSocialTeamFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setFamilies(ovixFontFamilies());
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// The search field's grey rounded box with its icon.
class DskSocialSearchBox final : public QWidget
{
public:
    // Keeps only a pointer to the palette, so the palette must outlive the widget. The field
    // becomes a child of the box through the layout.
    DskSocialSearchBox(const SkinPalette &palette, QWidget *field) : palette_(&palette)
    {
        setObjectName(QStringLiteral("dsk-social-teams-search-box"));
        setFixedHeight(32);
        auto *line = new QHBoxLayout(this);
        // The glyph spans 10 to 24 from the left, so a left margin of 32 leaves 8 between it and
        // the text.
        line->setContentsMargins(32, 0, 10, 0);
        line->addWidget(field);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette_->neutralFill);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        paintDskGlyph(painter, DskGlyph::kSearch, QRectF(10, (height() - 14) / 2.0, 14, 14), palette_->textHint);
    }

private:
    const SkinPalette *palette_;
};

// The line under the search that looks a typed team number up; a click runs it.
class DskSocialLookupLine final : public QWidget
{
public:
    // The pane makes the title label and keeps its own pointer to it, because the text follows the
    // search; the subtitle is fixed.
    DskSocialLookupLine(const SkinPalette &palette, QLabel *title, std::function<void()> action)
        : palette_(&palette), action_(std::move(action))
    {
        setObjectName(QStringLiteral("dsk-social-teams-lookup"));
        setFixedHeight(52);
        setCursor(Qt::PointingHandCursor);
        auto *column = new QVBoxLayout(this);
        // The glyph painted below spans 16 to 34, so the text column starts 10 to the right of it.
        column->setContentsMargins(44, 6, 12, 6);
        column->setSpacing(2);
        column->addWidget(title);
        auto *subtitle = new QLabel(QStringLiteral("按群号向云信查询，可申请加入"));
        subtitle->setTextFormat(Qt::PlainText);
        subtitle->setFont(dskSocialTeamFont(11));
        QPalette grey = subtitle->palette();
        grey.setColor(QPalette::WindowText, palette.textHint);
        subtitle->setPalette(grey);
        column->addWidget(subtitle);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintDskGlyph(painter, DskGlyph::kSearch, QRectF(16, (height() - 18) / 2.0, 18, 18), palette_->accent);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt sends the release to the widget that was pressed even when the pointer has left it,
        // so the position check lets the user drag off the line to cancel.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_)
            action_();
    }

private:
    const SkinPalette *palette_;
    std::function<void()> action_;
};

// The team rows; a click on a row opens it.
class DskSocialTeamList final : public QListView
{
public:
    DskSocialTeamList(std::function<void(const QString &)> onOpen) : onOpen_(std::move(onOpen)) {}

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The view finishes its own release handling before the callback runs, and nothing of the
        // list is touched after the callback.
        QListView::mouseReleaseEvent(event);
        if (event->button() != Qt::LeftButton || !onOpen_)
            return;
        // A release below the last row gives an invalid index and opens nothing.
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid())
            onOpen_(index.data(DskConversationModel::KeyRole).toString());
    }

private:
    std::function<void(const QString &)> onOpen_;
};

} // namespace

DskSocialTeamDelegate::DskSocialTeamDelegate(const SkinPalette &palette, QObject *parent)
    : QStyledItemDelegate(parent), palette_(&palette)
{
}

// Takes the width from the view and ignores the index, so rows share one height, which the list's
// uniform item sizes rely on.
QSize DskSocialTeamDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), kDskSocialTeamHeight);
}

// Draws without calling the base class, so hover is the one item state that shows here; selection
// and focus leave no mark.
void DskSocialTeamDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    const DskEntry entry = index.data(DskConversationModel::EntryRole).value<DskEntry>();
    if (!entry)
        return;
    const QRectF row = option.rect;
    // The view hands the same painter on from row to row, so pen, font and render hint are put
    // back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(row, palette_->neutralFill);
    // Centred in height: in a row of 58 the face starts (58 - 40) / 2 = 9 below the top.
    const QRectF face(row.left() + kTeamPadLeft, row.top() + (row.height() - kTeamFaceSide) / 2, kTeamFaceSide,
                      kTeamFaceSide);
    paintDskTeamFace(*painter, face, dskSessionGroupFaces(*entry));
    const QFont font = dskSocialTeamFont(14, QFont::DemiBold);
    // In a row from 0 to 300 the face ends at 52, so the title is 300 - 12 - 52 - 10 = 226 wide
    // and runs from 62 to 288. In a very narrow row the width stops at 0 instead of turning
    // negative.
    const QRectF title(face.right() + 10, row.top(), qMax(0.0, row.right() - 12 - face.right() - 10), row.height());
    painter->setFont(font);
    painter->setPen(palette_->textPrimary);
    painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(font).elidedText(entry->title, Qt::ElideRight, title.width()));
    painter->restore();
}

// Builds the pane from top to bottom: optional header, search, optional lookup line, then the list
// and the empty label stacked in the space that is left. render() comes last because it needs
// these widgets.
DskSocialTeams::DskSocialTeams(const SkinPalette &palette, QList<DskListEntry> rows,
                               std::function<void(const QString &)> onOpen, std::optional<DskTeamEntries> entries,
                               QWidget *parent)
    : QWidget(parent), rows_(std::move(rows)), onOpen_(std::move(onOpen)), entries_(std::move(entries))
{
    setObjectName(QStringLiteral("dsk-social-teams-pane"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (entries_ && (entries_->openCreate || entries_->openDirectory)) {
        auto *header = new QWidget;
        header->setObjectName(QStringLiteral("dsk-social-teams-header"));
        auto *line = new QHBoxLayout(header);
        line->setContentsMargins(12, 8, 12, 0);
        line->setSpacing(8);
        const OvixTheme theme = ovixSnowTheme();
        // The references captured here are used only while the constructor runs. The button's
        // action outlives it and so holds its own copy of open.
        const auto entryButton = [&](const QString &label, const QString &key, std::function<void(QWidget *)> open) {
            auto *button = new OvixButton(theme, label, OvixButtonLook{.variant = OvixButtonVariant::tonal,
                                                                       .size = OvixButtonSize::small});
            button->setKey(key);
            button->setAction([this, open] { open(this); });
            line->addWidget(button);
        };
        if (entries_->openCreate)
            entryButton(QStringLiteral("发起群聊"), QStringLiteral("dsk-social-teams-create"), entries_->openCreate);
        if (entries_->openDirectory)
            entryButton(QStringLiteral("全部群聊"), QStringLiteral("dsk-social-teams-all"), entries_->openDirectory);
        line->addStretch(1);
        column->addWidget(header);
    }

    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("dsk-social-teams-search"));
    search_->setPlaceholderText(QStringLiteral("搜索"));
    search_->setFrame(false);
    search_->setFont(dskSocialTeamFont(12));
    search_->setAccessibleName(QStringLiteral("搜索"));
    QPalette field = search_->palette();
    // With no frame and a transparent base the field leaves the background to the search box
    // around it.
    field.setColor(QPalette::Base, Qt::transparent);
    field.setColor(QPalette::Text, palette.textPrimary);
    field.setColor(QPalette::PlaceholderText, palette.textHint);
    search_->setPalette(field);
    // The list is brought up to date before a link can open anything. render() also uses the
    // model, the stack and the empty label, which are made further down, so the search text must
    // not be set before they exist.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) {
        render();
        followSearch(text);
    });
    auto *searchRow = new QWidget;
    auto *searchLine = new QHBoxLayout(searchRow);
    searchLine->setContentsMargins(12, 8, 12, 8);
    searchLine->addWidget(new DskSocialSearchBox(palette, search_));
    column->addWidget(searchRow);
    if (entries_ && entries_->openLookup) {
        lookupTitle_ = new QLabel;
        lookupTitle_->setObjectName(QStringLiteral("dsk-social-teams-lookup-title"));
        lookupTitle_->setTextFormat(Qt::PlainText);
        lookupTitle_->setFont(dskSocialTeamFont(13, QFont::DemiBold));
        // The number is read and checked again at the click, so the lookup runs for what the field
        // holds then, without surrounding spaces.
        lookup_ = new DskSocialLookupLine(palette, lookupTitle_, [this] {
            if (looksLikeTeamId(search_->text()) && entries_ && entries_->openLookup)
                entries_->openLookup(this, search_->text().trimmed());
        });
        lookup_->hide();
        column->addWidget(lookup_);
    }

    auto *bodyHost = new QWidget;
    body_ = new QStackedLayout(bodyHost);
    // The closure reads the pane's onOpen_ at click time, so a callback replaced through
    // setOnOpen() takes effect without rebuilding the list.
    auto *list = new DskSocialTeamList([this](const QString &key) {
        if (onOpen_)
            onOpen_(key);
    });
    list_ = list;
    list_->setObjectName(QStringLiteral("dsk-social-teams"));
    // A view does not take ownership of its model or delegate, so both get the list as parent and
    // are deleted with it.
    model_ = new DskConversationModel(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new DskSocialTeamDelegate(palette, list_));
    dskRepaintOnPictures(list_->viewport());
    list_->setUniformItemSizes(true);
    setupRowList(list_, palette.pageBg);
    list_->setCursor(Qt::PointingHandCursor);
    empty_ = new QLabel;
    empty_->setObjectName(QStringLiteral("dsk-social-teams-empty"));
    empty_->setTextFormat(Qt::PlainText);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setFont(dskSocialTeamFont(12));
    QPalette grey = empty_->palette();
    grey.setColor(QPalette::WindowText, palette.textHint);
    empty_->setPalette(grey);
    body_->addWidget(list_);
    body_->addWidget(empty_);
    column->addWidget(bodyHost, 1);
    render();
}

// Runs render() but not followSearch(), so fresh rows arriving while a join link stands in the
// field do not open that team again.
void DskSocialTeams::setRows(QList<DskListEntry> rows)
{
    rows_ = std::move(rows);
    render();
}

// Opens a join link once. A link to team 123 opens it and is remembered; typing a space after it
// changes nothing, since the text is trimmed and the id is the same. Once the field holds
// something else, the memory is cleared, and pasting the link again opens the team again.
void DskSocialTeams::followSearch(const QString &text)
{
    if (!entries_ || !entries_->joinByLink)
        return;
    const std::optional<OvixQr> link = parseOvixQr(text.trimmed());
    if (!link || link->kind != OvixQr::Kind::JoinQr) {
        linkedTeam_.clear();
        return;
    }
    // A link with an empty id also stops here as long as no team is remembered, because
    // linkedTeam_ is then empty too.
    if (link->id == linkedTeam_)
        return;
    // Remembered before the call, so a text change during the callback that leaves the same link
    // in place does not open it twice.
    linkedTeam_ = link->id;
    entries_->joinByLink(this, link->id);
}

// Rebuilds what is shown from rows_ and the current search text, so it can be called again at any
// time after construction.
void DskSocialTeams::render()
{
    const QString query = search_->text();
    if (lookup_) {
        const bool number = looksLikeTeamId(query);
        lookup_->setVisible(number);
        if (number)
            lookupTitle_->setText(QStringLiteral("查找群 ") + query.trimmed());
    }
    QList<DskEntry> shown;
    // Each shown entry is a shared copy, so the model does not point into rows_, which setRows()
    // replaces.
    for (const DskListEntry &row : dskSocialTeamsPassing(rows_, query))
        shown.append(std::make_shared<const DskListEntry>(row));
    // Taken before the move below, after which the list can no longer be asked.
    const bool none = shown.isEmpty();
    model_->setEntries(std::move(shown));
    empty_->setText(dskSocialTeamsEmptyText(query));
    body_->setCurrentWidget(none ? static_cast<QWidget *>(empty_) : list_);
}

} // namespace orvane

#include "moc_dsk_social_teams.cpp"
