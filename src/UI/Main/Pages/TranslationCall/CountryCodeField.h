#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>

class MenuFaceButton;
class QMenu;

// The dialling prefix: a 110×52 menu face showing the prefix, its menu the given prefixes.
class CountryCodeField final : public QWidget {
    Q_OBJECT
public:
    explicit CountryCodeField(QStringList codes, QWidget *parent = nullptr);

    void setCode(const QString &code);
    const QString &code() const { return m_code; }
    MenuFaceButton *face() const { return m_face; }
    QMenu *menu() const { return m_menu; }

Q_SIGNALS:
    void codePicked(const QString &code);

private:
    QString m_code;
    MenuFaceButton *m_face;
    QMenu *m_menu;
};
