#pragma once
#include <QLineEdit>

// The national number: a large single-line field that keeps only digits (digits of any script
// become ASCII digits; every other character is dropped as it is typed or pasted). It takes the
// keyboard focus when shown, and draws a 2-pixel green border while it has it.
class PhoneNumberField final : public QLineEdit {
    Q_OBJECT
public:
    explicit PhoneNumberField(QWidget *parent = nullptr);

    void setDigits(const QString &digits);
    QString digits() const { return text(); }

Q_SIGNALS:
    // Every edit, with the filtered text.
    void digitsEdited(const QString &digits);

protected:
    void showEvent(QShowEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void filterEdit(const QString &text);
    bool m_focusRequested = false;
};
