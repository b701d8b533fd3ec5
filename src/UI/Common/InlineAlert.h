#pragma once
#include <QWidget>

// A question asked in place, with the buttons that answer it (the sign-out confirmation of the
// profile popover). The owner lays out the question and the buttons inside it; to assistive
// technology it is an alert named by its question, so the button that takes the focus is heard
// with the question it answers.
//
//   auto *confirm = new InlineAlert(L("sidebar.profile.signout_confirm"), body);
//   ... question label and buttons as children of `confirm`
class InlineAlert final : public QWidget {
    Q_OBJECT
public:
    explicit InlineAlert(const QString &question, QWidget *parent = nullptr);

    QString question() const { return m_question; }

private:
    QString m_question;
};
