#pragma once
#include <QWidget>

#include <optional>

class QLabel;

// The title block at the top of a page: the title (18 px semibold) and an optional subtitle
// (12 px, muted) under it, hugging the leading edge, padded 24 left, right and top and 12 below.
// Both texts are shown as given (callers pass localised text) and never as rich text.
class PageHeader final : public QWidget {
    Q_OBJECT
public:
    explicit PageHeader(const QString &title, std::optional<QString> subtitle = std::nullopt, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    // None while no subtitle is shown.
    QLabel *subtitleLabel() const { return m_subtitle; }

private:
    QLabel *m_title;
    QLabel *m_subtitle = nullptr;
};
