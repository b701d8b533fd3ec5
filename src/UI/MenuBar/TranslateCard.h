#pragma once
#include "UI/MenuBar/CardFrame.h"

#include <QColor>

#include <optional>

class QLabel;
class QMenu;
class QToolButton;

// The card of the translate mode: a select area like a mode card's, and a menu of the target
// languages. Choosing a language only reports it; it does not select the mode.
class TranslateCard final : public CardFrame {
    Q_OBJECT
public:
    explicit TranslateCard(QColor modeColor, QWidget *parent = nullptr);

    void setRemainingText(const std::optional<QString> &text);
    std::optional<QString> remainingText() const { return m_remaining; }
    void setTargetLanguage(const QString &code);
    QString targetLanguage() const { return m_targetLanguage; }

    QWidget *selectArea() const { return m_selectArea; }
    QToolButton *languageButton() const { return m_languageButton; }
    QMenu *languageMenu() const { return m_menu; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *remainingLabel() const { return m_remainingLabel; }
    QString statusSymbol() const;

Q_SIGNALS:
    // The select area was clicked, or the card pressed from the keyboard or by assistive technology.
    void activated();
    void targetLanguageChosen(const QString &code);

protected:
    // Only the select area answers the pointer; the menu button is a button of its own.
    bool hitButton(const QPoint &pos) const override;
    void selectionChanged() override;
    void changeEvent(QEvent *event) override;

private:
    void buildMenu();
    void updateMenuChecks();
    void openMenu();
    void updateStatusIcon();

    QColor m_modeColor;
    QString m_targetLanguage;
    std::optional<QString> m_remaining;
    QWidget *m_selectArea;
    QLabel *m_status;
    QLabel *m_title;
    QLabel *m_remainingLabel;
    QLabel *m_description;
    QToolButton *m_languageButton;
    QMenu *m_menu;
};
