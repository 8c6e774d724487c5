/*
 * Shows which of three steps is current by restyling three labels of equal stretch. The
 * constructor builds the row and the marker and calls setStep() last, because that method touches
 * all of them and is the one place that sets their weight, colour and number. The stored step
 * starts at -1, so this first call is not taken for a repeat and skipped.
 */
#include "desktop/signin/flows/auth_step_header.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

AuthStepHeader::AuthStepHeader(const OvixTheme &theme, int step, QWidget *parent)
    : QWidget(parent), hint_(theme.colours().textHint)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, kTopInset, 0, kBottomInset);
    outer->setSpacing(0);
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("authStepIndicator"));
    auto *cells = new QHBoxLayout(row);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(0);
    const QString labels[3] = {QStringLiteral("①资料"), QStringLiteral("②验证"), QStringLiteral("③完成")};
    const QFont font = theme.font(OvixTextRole::bodySmall);
    for (int i = 0; i < 3; ++i) {
        cells_[i] = new QLabel(labels[i], row);
        cells_[i]->setTextFormat(Qt::PlainText);
        cells_[i]->setAlignment(Qt::AlignCenter);
        cells_[i]->setFont(font);
        cells_[i]->setObjectName(QStringLiteral("authStepCell%1").arg(i));
        cells->addWidget(cells_[i], 1);
    }
    outer->addWidget(row);

    // Read by tools, never seen: a one-pixel text in the row's corner, drawn in no colour (even
    // at one pixel its glyph showed as a stray dot above the form).
    marker_ = new QLabel(row);
    marker_->setObjectName(QStringLiteral("authStepIndex"));
    marker_->setTextFormat(Qt::PlainText);
    QFont tiny = font;
    tiny.setPixelSize(1);
    marker_->setFont(tiny);
    marker_->setContentsMargins(0, 0, 0, 0);
    QPalette clear = marker_->palette();
    clear.setColor(QPalette::WindowText, Qt::transparent);
    marker_->setPalette(clear);
    // Placed by hand and kept out of the layout, so it takes no width from the cells.
    marker_->move(0, 0);
    marker_->resize(2, 1);
    setStep(step);
}

void AuthStepHeader::setStep(int step)
{
    if (step == step_)
        return;
    step_ = step;
    for (int i = 0; i < 3; ++i) {
        // Each cell is set either way, so the one left behind loses its accent: for step 1, cell 1
        // turns semibold and cells 0 and 2 go back to normal.
        const bool current = i == step;
        QFont font = cells_[i]->font();
        font.setWeight(current ? QFont::DemiBold : QFont::Normal);
        cells_[i]->setFont(font);
        QPalette palette = cells_[i]->palette();
        palette.setColor(QPalette::WindowText, current ? OvixColors::accent() : hint_);
        cells_[i]->setPalette(palette);
    }
    // Steps count from 0 but the marker counts from 1, so step 2 reads "3".
    marker_->setText(QString::number(step + 1));
    marker_->raise();
}

} // namespace orvane
