#pragma once
#include <QString>
#include <QWidget>

class MenuFaceButton;
class QLabel;
class QMenu;

// A labelled menu of the call languages; shows the current language's name (its code in upper
// case when the list has none) and reports the code the user picks.
class LanguageField final : public QWidget {
    Q_OBJECT
public:
    explicit LanguageField(const QString &label, QWidget *parent = nullptr);

    void setCode(const QString &code);
    const QString &code() const { return m_code; }
    QString currentName() const;

    QLabel *label() const { return m_label; }
    MenuFaceButton *face() const { return m_face; }
    QMenu *menu() const { return m_menu; }

Q_SIGNALS:
    // The user picked a language.
    void codePicked(const QString &code);

private:
    void rebuildMenu();

    QString m_code;
    QLabel *m_label;
    MenuFaceButton *m_face;
    QMenu *m_menu;
};
