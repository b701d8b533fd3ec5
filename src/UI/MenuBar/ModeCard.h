#pragma once
#include "UI/MenuBar/CardFrame.h"

#include <optional>

class QLabel;

// The card of the polish or direct mode: status symbol, title with the time left for the mode,
// and a description. The whole card is one button.
class ModeCard final : public CardFrame {
    Q_OBJECT
public:
    explicit ModeCard(TranscriptionMode mode, QWidget *parent = nullptr);

    void setRemainingText(const std::optional<QString> &text);
    std::optional<QString> remainingText() const { return m_remaining; }

    QLabel *titleLabel() const { return m_title; }
    QLabel *remainingLabel() const { return m_remainingLabel; }
    QLabel *descriptionLabel() const { return m_description; }
    QString statusSymbol() const;

Q_SIGNALS:
    // The card was clicked or pressed from the keyboard or by assistive technology.
    void activated();

protected:
    void selectionChanged() override;
    void changeEvent(QEvent *event) override;

private:
    void updateStatusIcon();

    std::optional<QString> m_remaining;
    QLabel *m_status;
    QLabel *m_title;
    QLabel *m_remainingLabel;
    QLabel *m_description;
};
