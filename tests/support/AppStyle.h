#pragma once
// The application's own style and palette (the kit's), as the program installs them at start, for
// the tests that look at how stock widgets are drawn; the previous style and palette come back after.
#include "UI/Common/Theme.h"

#include <QApplication>
#include <QPalette>
#include <QString>
#include <QStyle>

namespace testing_support {

class AppStyle {
public:
    AppStyle()
        : m_styleBefore(QApplication::style()->name())
        , m_paletteBefore(QApplication::palette())
    {
        Theme::applyApplicationStyle();
    }
    ~AppStyle()
    {
        QApplication::setStyle(m_styleBefore.isEmpty() ? QStringLiteral("Fusion") : m_styleBefore);
        QApplication::setPalette(m_paletteBefore);
    }
    AppStyle(const AppStyle &) = delete;
    AppStyle &operator=(const AppStyle &) = delete;

private:
    QString m_styleBefore;
    QPalette m_paletteBefore;
};

} // namespace testing_support
