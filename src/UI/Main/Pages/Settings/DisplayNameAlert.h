#pragma once
#include <QWidget>

class QAbstractButton;
class QLineEdit;
class SettingsModel;

// The alert that edits the display name: a field that starts with the name shown now, and Save,
// Reset and Cancel, each of which closes it. Content for the window's sheet host.
class DisplayNameAlert final : public QWidget {
    Q_OBJECT
public:
    static constexpr int alertWidth = 340;

    explicit DisplayNameAlert(SettingsModel &model, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QAbstractButton *saveButton() const { return m_save; }
    QAbstractButton *resetButton() const { return m_reset; }
    QAbstractButton *cancelButton() const { return m_cancel; }

private:
    QLineEdit *m_field;
    QAbstractButton *m_save;
    QAbstractButton *m_reset;
    QAbstractButton *m_cancel;
};
