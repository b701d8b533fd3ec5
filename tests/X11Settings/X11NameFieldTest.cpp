// The settings page's rename alert on the test desktop, in the application's style, read back
// from the X server: the name it starts with, selected, stands clear of the field's box.
#include "Settings/SettingsTestSupport.h"

#include "UI/Common/KitStyle.h"
#include "UI/Main/Pages/Settings/AccountCard.h"
#include "support/AppStyle.h"
#include "support/PaintedBlocks.h"

#include <QAbstractButton>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

namespace settings_testing {
namespace {

class X11NameField : public SettingsFixture {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs the test display";
    }
    testing_support::AppStyle style;
};

TEST_F(X11NameField, TheSelectedNameStandsClearOfTheFieldsBox)
{
    signIn(UserPlan::free, {}, QStringLiteral("ada@example.com"), QStringLiteral("林晓"));
    SettingsPage &view = build();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    view.accountCard()->editNameButton()->click();
    ASSERT_TRUE(view.nameAlert());
    QLineEdit *field = view.nameAlert()->field();
    ASSERT_EQ(field->selectedText(), QStringLiteral("林晓"));
    int inset = -1;
    QRect box;
    QImage shot;
    const bool painted = QTest::qWaitFor([&] {
        QCoreApplication::processEvents();
        box = QRect(field->mapTo(root.get(), QPoint(0, 0)), field->size());
        shot = root->screen()->grabWindow(root->winId()).toImage();
        return (inset = PaintedBlocks::textInset(shot, box, KitStyle::fieldRadius)) >= 0;
    }, 5000);
    if (const QString folder = qEnvironmentVariable("TALWEN_TEST_PICTURES"); !folder.isEmpty() && QDir().mkpath(folder))
        shot.copy(box.adjusted(-24, -24, 24, 24)).save(QDir(folder).filePath(QStringLiteral("settings-name-field-x11.png")));
    ASSERT_TRUE(painted) << "the field and its selected name are painted";
    // The selection (the name on the primary colour) starts where the text does.
    EXPECT_GE(inset, KitStyle::fieldPadding);
}

} // namespace
} // namespace settings_testing
