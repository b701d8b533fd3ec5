#pragma once
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

// The white rounded card that groups content on a page: an optional title (13 px semibold), 16
// between title and content (0 without a title; an empty title still counts as a title), 24 of
// padding, the full available width, corner radius 16 and a soft shadow drawn outside its bounds.
//
//   auto *card = new SectionCard(L("settings.audio.title"));
//   card->contentLayout()->addWidget(row);
class SectionCard final : public QWidget {
    Q_OBJECT
public:
    explicit SectionCard(std::optional<QString> title = std::nullopt, QWidget *parent = nullptr);

    // Where the content goes: a vertical layout with no spacing of its own.
    QVBoxLayout *contentLayout() const { return m_content; }
    // Convenience for a card holding one widget.
    void setContent(QWidget *content);

    // None without a title.
    QLabel *titleLabel() const { return m_title; }

    static constexpr int padding = 24;
    static constexpr int titleGap = 16;
    static constexpr qreal cornerRadius = 16;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title = nullptr;
    QVBoxLayout *m_content;
};
