#pragma once
#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// Small pieces the settings page and its sheets share.
namespace SettingsWidgets {

// A symbol image of `pixelSize` in one colour.
QLabel *symbol(const QString &name, int pixelSize, const QColor &color, QWidget *parent);
// A horizontal line in `color`, with `margin` of space above and below.
QWidget *divider(const QColor &color, int margin, QWidget *parent);
// The title over a description: 13 semibold and 11 muted, two apart.
QWidget *twoLineLabel(const QString &title, const QString &description, QWidget *parent, QLabel **second = nullptr);

} // namespace SettingsWidgets
