#pragma once
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QComboBox;
class QLineEdit;

// The phone input of the proposed-call card: a dialling-code menu and a digits field editing one
// text "<code> <digits>" that the owner keeps. The input reads the owner's number once, when it is
// first shown; from then on the menu and the field are the truth and every change is written back
// (only when the text differs). A number whose "+" code is not in the table is held as it is: the
// menu shows that code as given, selects no entry, and the number stays international until it
// begins with a table code or the user picks one. The static part holds the fixed knowledge of dialling codes that the chat, the
// card and the input share.
class PhoneNumberInput final : public QWidget {
    Q_OBJECT
public:
    using Read = std::function<QString()>;
    using Write = std::function<void(const QString &)>;

    // `read` gives the owner's current number, `write` receives each new one.
    PhoneNumberInput(Read read, Write write, QWidget *parent = nullptr);

    // Whose number it is (the heading above it): two inputs on one card are told apart by it.
    void setSubject(const QString &subject);

    QComboBox *codeMenu() const { return m_menu; }
    QLineEdit *digitsField() const { return m_digitsField; }
    // The code selected, absent while the number is held for an unknown code.
    std::optional<QString> countryCode() const { return m_code; }
    // The code of a held number as it was given ("+358"), empty when none can be told.
    QString heldCode() const { return m_heldCode; }
    // What the closed menu shows: flag and code of a table code, a held code as given.
    static QString closedCodeText(const std::optional<QString> &code, const QString &heldCode);
    QString digits() const { return m_digits; }
    bool isInitialized() const { return m_initialized; }

    struct DialCode {
        QString code; // with its "+"
        QString flag;
        QString name;

        bool operator==(const DialCode &) const = default;
    };

    // The codes offered, in menu order; a number's code is found by trying them in this order.
    // None is a prefix of another, so the first match is the only one.
    static const QList<DialCode> &codes();
    // Region identifier (two letters) → dialling code; every code is one of codes().
    static const std::map<QString, QString> &regionDialCodes();

    // The code of the user's current region, read at every call: "+1" when the locale names no
    // region (taken as "US") or a region outside regionDialCodes().
    static QString localeDefaultCode();

    // The region of the current locale ("" for none). Qt reads it from LC_ALL, LC_MESSAGES and
    // even LANGUAGE before LANG, and only once per process, so tests that need another region
    // set it here; an empty function puts the locale's own back.
    using RegionSource = std::function<QString()>;
    static void setRegionSourceForTesting(RegionSource source);
    static QString currentRegion();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void initializeFromFullPhone();
    void pushFullPhone();
    void onDigitsEdited(const QString &edited);
    void onCodeChosen(int index);
    // A held number whose text now begins with a table code takes that code.
    void leaveHoldIfCoded();
    void showCode();
    void showDigits(int cursor);

    Read m_read;
    Write m_write;
    QComboBox *m_menu;
    QLineEdit *m_digitsField;
    std::optional<QString> m_code;
    QString m_heldCode;
    QString m_digits;
    bool m_initialized = false;
};
