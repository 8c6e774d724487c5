#pragma once

#include "core/records/auth_records.h"
#include "phone/feedback/feedback_controller.h"
#include "ui/theme/ovix_theme.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <memory>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;

namespace orvane {

struct ChatRunServices;
class CoreClient;
class FeedbackThumb;
class OvixButton;
class PhotoLibrary;

// What the me page hands over to open the feedback page.
struct FeedbackPageArgs
{
    std::shared_ptr<CoreClient> core;
    SessionInfo session; // its token is the bearer, its e-mail the default contact
    std::shared_ptr<PhotoLibrary> photos;
    // The run's image cache loads the history's pictures; none shows their placeholders.
    std::shared_ptr<ChatRunServices> chat;
    OvixTheme theme;
};

// "反馈建议": text, pictures and a contact address sent to the product server.
class FeedbackPage final : public QWidget
{
    Q_OBJECT
public:
    // `ports.pickPhotos` is filled in with the photo grid over this page's stack unless set.
    FeedbackPage(FeedbackPorts ports, std::shared_ptr<ChatRunServices> chat, OvixTheme theme,
                 QWidget *parent = nullptr);

    FeedbackController &controller() const { return *controller_; }
    // The thumbnails as shown, in list order.
    QList<FeedbackThumb *> thumbs() const;

private:
    void render();
    void renderThumbs();
    void wantThumb(qint64 serial, const QByteArray &bytes);
    void openHistory();

    OvixTheme theme_;
    std::shared_ptr<CoreClient> core_;
    QString token_;
    std::shared_ptr<ChatRunServices> chat_;
    FeedbackController *controller_;
    QPlainTextEdit *content_;
    QLabel *count_;
    QLabel *limit_;
    QWidget *thumbBox_;
    QGridLayout *thumbGrid_;
    OvixButton *add_;
    QProgressBar *progress_;
    QLabel *uploadLabel_;
    QLineEdit *contact_;
    OvixButton *history_;
    OvixButton *submit_;
    QHash<qint64, QImage> decoded_;
    QSet<qint64> failed_;
    QSet<qint64> decoding_;
    QList<qint64> shownSerials_;
    bool shownEnabled_ = true;
};

// Pushes the feedback page over the stack that holds `from`.
void pushFeedbackPage(QWidget *from, FeedbackPageArgs args);

} // namespace orvane
