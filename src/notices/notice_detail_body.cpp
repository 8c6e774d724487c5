/*
 * Builds the widget for one notice once, in its constructor, from top to bottom: the text or the
 * html, then the picture grid if there is something to show. The child widgets belong to this
 * widget, and the accessors return null for parts that were not made.
 */
#include "notices/notice_detail_body.h"

#include "notices/notice_rich_text.h"
#include "ui/theme/ovix_theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

NoticeDetailBody::NoticeDetailBody(const NoticeBodyContent &content, const OvixTheme &theme,
                                   NoticeBodyServices services, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("noticeDetailBody"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // Html of only spaces makes isPlain() false yet shows nothing, so the trimmed copy is tested
    // as well and the plain text is used.
    const QString html = content.html.trimmed();
    if (content.isPlain() || html.isEmpty()) {
        // Outside text: never read as markup.
        plain_ = new QLabel(content.text, this);
        plain_->setObjectName(QStringLiteral("noticePlainText"));
        plain_->setTextFormat(Qt::PlainText);
        plain_->setWordWrap(true);
        plain_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont font = theme.font(OvixTextRole::bodyMedium);
        font.setPixelSize(14);
        plain_->setFont(font);
        QPalette palette = plain_->palette();
        palette.setColor(QPalette::WindowText, theme.colours().textPrimary);
        plain_->setPalette(palette);
        column->addWidget(plain_);
    } else {
        rich_ = new NoticeRichText(html, theme, services.opener, this);
        column->addWidget(rich_);
    }
    if (!content.isPlain() && !content.images.isEmpty()) {
        grid_ = new NoticeImageGrid(content.images, theme, std::move(services.loadImage),
                                    std::move(services.openImage), this, services.apiBase);
        // The grid may keep none of the addresses it was given. It is then deleted before joining
        // the layout, and the pointer is reset so that imageGrid() reports it absent.
        if (grid_->addresses().isEmpty()) {
            delete grid_;
            grid_ = nullptr;
        } else {
            column->addWidget(grid_);
        }
    }
    // Takes up spare height so the parts stay at the top.
    column->addStretch(1);
}

} // namespace orvane

#include "moc_notice_detail_body.cpp"
