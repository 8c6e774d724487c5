/*
 * Builds the page for a new favourite, with tabs for text, link, picture and file over one error
 * line and one save button. User input goes to FavoriteCreateState, its changed signal calls
 * render(), and render() writes the state back into the widgets. That loop is broken by writing an
 * input field only when its value differs and, for the single-line fields, by listening to user
 * edits alone. When the state reports saved, the page takes itself off its stack with a true
 * result.
 */
#include "favorites/create/favorite_create_page.h"

#include "friends/friend_page_kit.h"
#include "ui/kit/ovix_button.h"
#include "ui/nav/page_stack.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace orvane {
namespace {

// The side margin shared by the tab pages, the error line and the save button, so their edges line
// up.
constexpr int kFieldSide = 16;

// The picture mark of "选择图片": a frame with a hill and a sun; the page mark of "选择文件":
// a sheet with a folded corner. Drawn large, shown at 20.
QIcon favoriteCreatePickIcon(bool image, const QColor &colour)
{
    constexpr int kSide = 40;
    QPixmap picture(kSide, kSide);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // A pen 3 wide on the 40 square is 1.5 wide at the shown size of 20.
    painter.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    if (image) {
        painter.drawRoundedRect(QRectF(5, 8, 30, 24), 4, 4);
        painter.drawPolyline(QPolygonF({QPointF(8, 29), QPointF(17, 19), QPointF(24, 26), QPointF(28, 22),
                                        QPointF(33, 27)}));
        painter.drawEllipse(QPointF(27, 15), 2.5, 2.5);
    } else {
        painter.drawPolygon(QPolygonF({QPointF(9, 5), QPointF(24, 5), QPointF(31, 12), QPointF(31, 35),
                                       QPointF(9, 35)}));
        painter.drawPolyline(QPolygonF({QPointF(24, 5), QPointF(24, 12), QPointF(31, 12)}));
        painter.drawLine(QPointF(14, 21), QPointF(26, 21));
        painter.drawLine(QPointF(14, 27), QPointF(23, 27));
    }
    return QIcon(picture);
}

// A field's caption over it.
QLabel *favoriteCreateCaption(const OvixTheme &theme, const QString &text)
{
    return friendLabel(theme, text, 13, theme.colours().textSecondary);
}

QLabel *favoriteCreateCounter(const OvixTheme &theme, const QString &key)
{
    QLabel *counter = friendLabel(theme, QString(), 12, theme.colours().textHint, key);
    counter->setAlignment(Qt::AlignRight);
    return counter;
}

// size() counts UTF-16 units, so an emoji outside the basic plane counts as two: "ab" plus one
// such emoji with a limit of 100 gives "4/100".
QString favoriteCreateCount(const QString &text, int max)
{
    return QString::number(text.size()) + QLatin1Char('/') + QString::number(max);
}

// setText() moves the cursor to the end and clears the undo history, so writing an equal text back
// during typing would throw the user's cursor out of place.
void favoriteCreateSetText(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

QVBoxLayout *favoriteCreateColumn(QWidget *page)
{
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(kFieldSide, 16, kFieldSide, 8);
    column->setSpacing(8);
    return column;
}

} // namespace

// The order matters: the state comes first because the tab builders connect their fields to it,
// and render() comes last because it touches the widgets made in between.
FavoriteCreatePage::FavoriteCreatePage(FavoriteCreatePorts ports, const OvixTheme &theme, QWidget *parent)
    : OvixScaffold(theme, parent), theme_(theme)
{
    setObjectName(QStringLiteral("favoriteCreatePage"));
    state_ = new FavoriteCreateState(std::move(ports), this);
    bar_ = new FriendPageBar(theme_, QStringLiteral("新增收藏"), QStringLiteral("favCreate-title"));
    setAppBar(bar_);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    tabs_ = new QTabBar;
    tabs_->setObjectName(QStringLiteral("favCreate-tabs"));
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(true);
    tabs_->setDrawBase(false);
    tabs_->setFont(theme_.font(OvixTextRole::bodyMedium));
    // The labels, the pages added below and the values of FavoriteCreateTab must keep one order,
    // since the tab index picks the page and is cast to the enum. A new tab also needs the upper
    // bound of 3 in the handler below raised.
    for (const QString &label : {QStringLiteral("文本"), QStringLiteral("链接"), QStringLiteral("图片"),
                                 QStringLiteral("文件")})
        tabs_->addTab(label);
    column->addWidget(tabs_);

    pages_ = new QStackedWidget;
    pages_->addWidget(textTab());
    pages_->addWidget(linkTab());
    pages_->addWidget(mediaTab(image_, QStringLiteral("image"), QStringLiteral("选择图片")));
    pages_->addWidget(mediaTab(file_, QStringLiteral("file"), QStringLiteral("选择文件")));
    column->addWidget(pages_, 1);

    error_ = friendErrorLine(theme_, QString(), QStringLiteral("favCreate-error"));
    error_->setContentsMargins(kFieldSide, 4, kFieldSide, 8);
    column->addWidget(error_);

    OvixButtonLook look;
    look.expand = true;
    save_ = new OvixButton(theme_, QStringLiteral("保存收藏"), look);
    save_->setKey(QStringLiteral("favCreate-save"));
    auto *saveRow = new QHBoxLayout;
    saveRow->setContentsMargins(kFieldSide, 0, kFieldSide, 0);
    saveRow->addWidget(save_);
    column->addLayout(saveRow);
    setBody(body);

    // Connected after the tabs are added: the first addTab() makes a tab current and emits
    // currentChanged, which would reach the state during building. QTabBar uses -1 for no tab,
    // which the clamp turns into 0.
    connect(tabs_, &QTabBar::currentChanged, this,
            [this](int index) { state_->setTab(FavoriteCreateTab(std::clamp(index, 0, 3))); });
    connect(state_, &FavoriteCreateState::changed, this, [this] { render(); });
    connect(state_, &FavoriteCreateState::saved, this, [this] { close(); });
    render();
}

FavoriteCreatePage::~FavoriteCreatePage() = default;

QWidget *FavoriteCreatePage::textTab()
{
    auto *page = new QWidget;
    QVBoxLayout *column = favoriteCreateColumn(page);
    column->addWidget(favoriteCreateCaption(theme_, QStringLiteral("文本内容")));
    text_ = new QPlainTextEdit;
    text_->setObjectName(QStringLiteral("favCreate-text"));
    text_->setAccessibleName(QStringLiteral("文本内容"));
    text_->setFont(theme_.font(OvixTextRole::bodyLarge));
    // Measured after the font is set. The height may range from six to sixteen lines plus 12: at a
    // line spacing of 20 that is 132 to 332 pixels.
    const int line = text_->fontMetrics().lineSpacing();
    text_->setMinimumHeight(line * 6 + 12);
    text_->setMaximumHeight(line * 16 + 12);
    column->addWidget(text_);
    textCount_ = favoriteCreateCounter(theme_, QStringLiteral("favCreate-text-count"));
    column->addWidget(textCount_);
    column->addStretch(1);
    // textChanged also fires when render() sets the text, unlike textEdited on the single-line
    // fields. The comparison drops that echo.
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        if (text_->toPlainText() != state_->text())
            state_->setText(text_->toPlainText());
    });
    return page;
}

QWidget *FavoriteCreatePage::linkTab()
{
    auto *page = new QWidget;
    QVBoxLayout *column = favoriteCreateColumn(page);
    column->addWidget(favoriteCreateCaption(theme_, QStringLiteral("URL（http/https）")));
    url_ = new QLineEdit;
    url_->setObjectName(QStringLiteral("favCreate-url"));
    url_->setAccessibleName(QStringLiteral("URL（http/https）"));
    url_->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    column->addWidget(url_);
    column->addSpacing(8);
    column->addWidget(favoriteCreateCaption(theme_, QStringLiteral("标题（可选）")));
    linkTitle_ = new QLineEdit;
    linkTitle_->setObjectName(QStringLiteral("favCreate-linkTitle"));
    linkTitle_->setAccessibleName(QStringLiteral("标题（可选）"));
    linkTitle_->setMaxLength(FavoriteCreateState::kTitleMax);
    column->addWidget(linkTitle_);
    linkTitleCount_ = favoriteCreateCounter(theme_, QStringLiteral("favCreate-linkTitle-count"));
    column->addWidget(linkTitleCount_);
    column->addStretch(1);
    // textEdited fires for the user's edits and not for setText(), so what render() writes does
    // not come back as input.
    connect(url_, &QLineEdit::textEdited, state_, &FavoriteCreateState::setLinkUrl);
    connect(linkTitle_, &QLineEdit::textEdited, state_, &FavoriteCreateState::setLinkTitle);
    return page;
}

// Builds the tab for either kind and stores its widgets in the given MediaTab for renderMedia() to
// update. The kind goes into the object names, so "image" gives "favCreate-image-progress" and
// "file" gives "favCreate-file-progress".
QWidget *FavoriteCreatePage::mediaTab(MediaTab &tab, const QString &kind, const QString &label)
{
    const QString prefix = QStringLiteral("favCreate-") + kind;
    const SkinPalette &colours = theme_.colours();
    tab.kind = kind;
    auto *page = new QWidget;
    QVBoxLayout *column = favoriteCreateColumn(page);
    OvixButtonLook look;
    look.variant = OvixButtonVariant::outlined;
    look.expand = true;
    tab.pick = new OvixButton(theme_, label, look);
    tab.pick->setKey(prefix + QStringLiteral("-pick"));
    tab.pick->setIcon(favoriteCreatePickIcon(kind == QLatin1String("image"), colours.accentText));
    column->addWidget(tab.pick);

    tab.progress = new QProgressBar;
    tab.progress->setObjectName(prefix + QStringLiteral("-progress"));
    tab.progress->setTextVisible(false);
    tab.progress->setFixedHeight(4);
    column->addWidget(tab.progress);
    tab.uploading = friendLabel(theme_, QString(), 13, colours.textSecondary, prefix + QStringLiteral("-uploading"));
    column->addWidget(tab.uploading);

    // One parent for what is shown of an upload, so the name, size and title appear or hide
    // together.
    tab.uploaded = new QWidget;
    auto *uploaded = new QVBoxLayout(tab.uploaded);
    uploaded->setContentsMargins(0, 4, 0, 0);
    uploaded->setSpacing(6);
    tab.picked = friendLabel(theme_, QString(), 14, colours.textPrimary, prefix + QStringLiteral("-picked"));
    tab.picked->setWordWrap(true);
    uploaded->addWidget(tab.picked);
    tab.size = friendLabel(theme_, QString(), 13, colours.textSecondary, prefix + QStringLiteral("-size"));
    uploaded->addWidget(tab.size);
    uploaded->addWidget(favoriteCreateCaption(theme_, QStringLiteral("标题（可选，默认文件名）")));
    tab.title = new QLineEdit;
    tab.title->setObjectName(prefix + QStringLiteral("-title"));
    tab.title->setAccessibleName(QStringLiteral("标题（可选，默认文件名）"));
    tab.title->setMaxLength(FavoriteCreateState::kTitleMax);
    uploaded->addWidget(tab.title);
    tab.titleCount = favoriteCreateCounter(theme_, prefix + QStringLiteral("-title-count"));
    uploaded->addWidget(tab.titleCount);
    column->addWidget(tab.uploaded);
    column->addStretch(1);

    // Both media tabs write to the same title in the state, and render() shows that title in both
    // fields.
    connect(tab.title, &QLineEdit::textEdited, state_, &FavoriteCreateState::setMediaTitle);
    return page;
}

void FavoriteCreatePage::render()
{
    const FavoriteCreateState &state = *state_;
    const int index = int(state.tab());
    // Setting the index emits currentChanged and so calls setTab() again, but with the value the
    // state already holds.
    if (tabs_->currentIndex() != index)
        tabs_->setCurrentIndex(index);
    pages_->setCurrentIndex(index);

    const bool fields = state.fieldsEnabled();
    const bool actions = state.actionsEnabled();
    if (text_->toPlainText() != state.text())
        text_->setPlainText(state.text());
    text_->setEnabled(fields);
    textCount_->setText(favoriteCreateCount(state.text(), FavoriteCreateState::kTextMax));
    favoriteCreateSetText(url_, state.linkUrl());
    favoriteCreateSetText(linkTitle_, state.linkTitle());
    url_->setEnabled(fields);
    linkTitle_->setEnabled(fields);
    linkTitleCount_->setText(favoriteCreateCount(state.linkTitle(), FavoriteCreateState::kTitleMax));
    renderMedia(image_);
    renderMedia(file_);

    error_->setVisible(state.error().has_value());
    error_->setText(state.error().value_or(QString()));
    save_->setText(state.buttonText());
    // While actions are off the button gets an empty function, so no press can reach submit().
    save_->setAction(actions ? std::function<void()>([this] { state_->submit(); }) : std::function<void()>());
}

void FavoriteCreatePage::renderMedia(MediaTab &tab)
{
    const FavoriteCreateState &state = *state_;
    // Both parts are needed: without the kind, an image upload would show its progress in the file
    // tab too.
    const bool uploadingHere = state.uploading() && state.uploadedKind() == tab.kind;
    const QString kind = tab.kind;
    tab.pick->setAction(state.actionsEnabled() ? std::function<void()>([this, kind] { state_->pickAndUpload(kind); })
                                               : std::function<void()>());
    tab.progress->setVisible(uploadingHere);
    tab.uploading->setVisible(uploadingHere);
    if (uploadingHere) {
        // Indeterminate until the first share of the body went out.
        if (state.progress() > 0) {
            tab.progress->setRange(0, 1000);
            // A share of 0.25 becomes 250 of 1000, and a share above 1 stays at 1000.
            tab.progress->setValue(int(std::clamp(state.progress(), 0.0, 1.0) * 1000));
        } else {
            // QProgressBar shows a busy bar when both ends of its range are 0.
            tab.progress->setRange(0, 0);
        }
        tab.uploading->setText(FavoriteCreateState::uploadingText(state.progress()));
    }
    const bool shows = state.showsUpload(tab.kind);
    tab.uploaded->setVisible(shows);
    if (shows) {
        tab.picked->setText(QStringLiteral("已选：") + state.pickedName().value_or(QString()));
        tab.size->setText(QStringLiteral("大小：") + FavoriteCreateState::formatBytes(state.uploadedSize()));
    }
    // Written even while the group is hidden, so the field is already right when it appears.
    favoriteCreateSetText(tab.title, state.mediaTitle());
    tab.title->setEnabled(state.fieldsEnabled());
    tab.titleCount->setText(favoriteCreateCount(state.mediaTitle(), FavoriteCreateState::kTitleMax));
}

// The route is looked up at the moment of closing, and for a page without a route nothing happens.
// The true value goes with the removal as the page's result.
void FavoriteCreatePage::close()
{
    if (PageRoute *route = PageRoute::of(this))
        route->stack()->remove(route, QVariant(true));
}

} // namespace orvane
