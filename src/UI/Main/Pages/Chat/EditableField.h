#pragma once
#include <QWidget>

class GrowingTextEdit;

// An inline text field of the proposed-call card: it reads like plain semibold text until it is
// focused, then shows a light box to type in. It grows from one to four lines. Whenever it loses
// the focus (Return, Tab, a click elsewhere, the window going to the background) it commits its
// text trimmed at both ends, even when nothing changed and even when the result is empty; what an
// empty value means is the card's business. A popup menu of its own taking the focus for a moment
// is not leaving the field.
class EditableField final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaximumLines = 4;

    EditableField(const QString &text, const QString &placeholder, QWidget *parent = nullptr);
    ~EditableField() override;

    // The value from outside. While the user edits, it is ignored: the user's text stays.
    void setText(const QString &text);
    QString text() const { return m_text; }
    // What the field holds now.
    QString draft() const;
    bool isEditing() const { return m_focused; }
    GrowingTextEdit *editor() const { return m_editor; }

Q_SIGNALS:
    void committed(const QString &trimmed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setFocused(bool focused);

    GrowingTextEdit *m_editor;
    QString m_text;
    bool m_focused = false;
};
