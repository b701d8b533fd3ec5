#pragma once
#include <QWidget>

#include <functional>

class QAbstractButton;

// What signed-out users see on the meeting page: why to sign in, and the button that does it.
class MeetingAnonGate final : public QWidget {
    Q_OBJECT
public:
    explicit MeetingAnonGate(std::function<void()> onSignIn, QWidget *parent = nullptr);
    QAbstractButton *signInButton() const { return m_signIn; }

private:
    QAbstractButton *m_signIn;
};
