#pragma once

#include "signin/signin_controller.h"

#include <QPointer>
#include <QSize>
#include <QWidget>
#include <memory>

class QLabel;
class QScrollArea;

namespace orvane {

class AuthFieldRow;
class OvixButton;
class OvixTheme;
class QrLoginView;

// The desktop card's size for the space it is centred in: 48 narrower and 72 lower than the
// space, kept within 280..440 by 240..600.
QSize winLoginCardSize(QSize available);

// The home's sign-in page of the phone layout: renders its controller and forwards input. With
// `desktopCard` the same column sits in a centred card on the desktop skin's background.
class LoginPage : public QWidget
{
    Q_OBJECT
public:
    LoginPage(const OvixTheme &theme, SignInArgs args, bool desktopCard = false, QWidget *parent = nullptr);
    ~LoginPage() override;

    SignInController &controller() { return *controller_; }
    QWidget *card() const { return card_; }

    // "注册" and "找回密码": the flows open above the page on its window's stack.
    QCoro::Task<void> openRegister();
    QCoro::Task<void> openForgot();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildColumn(QWidget *parent);
    QWidget *buildLoginBody(QWidget *parent);
    QWidget *buildPanel(QWidget *parent);
    QWidget *buildActions(QWidget *parent);
    void render();
    void fitCard();

    std::unique_ptr<OvixTheme> theme_;
    SignInArgs args_;
    SignInController *controller_;
    bool desktopCard_;
    QWidget *column_ = nullptr;
    QWidget *card_ = nullptr;
    QLabel *skinLabel_ = nullptr;
    QWidget *loginBody_ = nullptr;
    QWidget *qrBody_ = nullptr;
    QPointer<QrLoginView> qr_;
    AuthFieldRow *emailRow_ = nullptr;
    AuthFieldRow *passwordRow_ = nullptr;
    QWidget *panel_ = nullptr;
    QLabel *panelHint_ = nullptr;
    AuthFieldRow *codeRow_ = nullptr;
    OvixButton *resend_ = nullptr;
    QLabel *error_ = nullptr;
    QLabel *info_ = nullptr;
    QWidget *actions_ = nullptr;
    QLabel *emptyHint_ = nullptr;
    OvixButton *primary_ = nullptr;
    QWidget *links_ = nullptr;
    OvixButton *register_ = nullptr;
    OvixButton *forgot_ = nullptr;
    OvixButton *toPassword_ = nullptr;
};

} // namespace orvane
