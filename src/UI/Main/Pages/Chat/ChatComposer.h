#pragma once
#include <QAbstractButton>
#include <QWidget>

class GrowingTextEdit;

// The round send button of the chat's composer: an up arrow on a blue disc, pale and disabled
// while nothing can be sent.
class ChatSendButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ChatSendButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// The bottom bar of the planning chat: a text field that grows from one to twelve lines and then
// scrolls, and the send button. Return asks to send whatever the send button says (the owner
// decides; a blank text sends nothing), Shift+Return starts a new line, Ctrl+Return presses the
// send button when it is enabled.
class ChatComposer final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaximumLines = 12;
    static constexpr int kPanelCornerRadius = 16;

    explicit ChatComposer(QWidget *parent = nullptr);

    GrowingTextEdit *textField() const { return m_field; }
    ChatSendButton *sendButton() const { return m_send; }

    QString text() const;
    // The owner's draft; the field keeps its cursor when the text is already the same.
    void setText(const QString &text);
    void setCanSend(bool canSend);

Q_SIGNALS:
    void textEdited(const QString &text);
    // Return in the field.
    void submitted();
    // The send button, or its shortcut.
    void sendClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    GrowingTextEdit *m_field;
    ChatSendButton *m_send;
    bool m_settingText = false;
};
