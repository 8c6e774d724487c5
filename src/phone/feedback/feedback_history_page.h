#pragma once

#include "core/records/feedback_records.h"
#include "ui/theme/ovix_theme.h"

#include <QWidget>
#include <memory>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace orvane {

struct ChatRunServices;
class CoreClient;
class FeedbackHistoryController;
class OvixButton;
class OvixPullRefresh;

// "反馈记录": the user's earlier feedback with its handling status and the operators' note.
class FeedbackHistoryPage final : public QWidget
{
    Q_OBJECT
public:
    // `chat`: the run's image cache loads the pictures; none leaves their placeholders.
    FeedbackHistoryPage(std::shared_ptr<CoreClient> core, QString token, std::shared_ptr<ChatRunServices> chat,
                        OvixTheme theme, QWidget *parent = nullptr);

    FeedbackHistoryController &controller() const { return *controller_; }
    QScrollArea *list() const { return list_; }

private:
    void render();
    QWidget *buildCard(const FeedbackMineItem &item);
    void loadPicture(QWidget *picture, QString key, QString url);

    OvixTheme theme_;
    std::shared_ptr<ChatRunServices> chat_;
    FeedbackHistoryController *controller_;
    QScrollArea *list_;
    OvixPullRefresh *refresh_;
    QVBoxLayout *rows_;
    QWidget *loading_;
    QLabel *centre_;
    QLabel *error_;
    OvixButton *more_;
    QList<QWidget *> cards_;
};

} // namespace orvane
