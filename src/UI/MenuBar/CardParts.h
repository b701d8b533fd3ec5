/*
 * Declares helpers that build and update the labels of the cards. Each make function creates a
 * label under the given parent, and the show functions restyle an existing label.
 */
#pragma once
#include <QColor>
#include <QString>

#include <optional>

class QLabel;
class QWidget;

// Pieces shared by the two cards' content.
namespace CardParts {

QLabel *makeStatusIcon(QWidget *parent);
void showStatus(QLabel *icon, bool isSelected, const QColor &modeColor);
QLabel *makeTitle(const QString &text, QWidget *parent);
QLabel *makeDescription(const QString &text, QWidget *parent);
QLabel *makeRemaining(QWidget *parent);
void showRemaining(QLabel *label, const std::optional<QString> &text);

} // namespace CardParts
