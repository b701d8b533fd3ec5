// The window's sheet layer: sizes, the stack, Escape, the scrim, alerts and flag bindings.
#include "UI/Common/SheetHost.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

namespace {

// A flag with a change signal, like the AppState fields sheets are bound to.
class Flag : public QObject {
    Q_OBJECT
public:
    bool value() const { return m_value; }
    void set(bool value)
    {
        if (value == m_value)
            return;
        m_value = value;
        Q_EMIT changed();
    }
Q_SIGNALS:
    void changed();

private:
    bool m_value = false;
};

struct Window {
    QWidget root;
    SheetHost *host;
    Window()
    {
        root.resize(1000, 700);
        host = new SheetHost(&root);
        root.show();
    }
};

QWidget *sheet(const QString &name)
{
    auto *w = new QLabel(name);
    w->setObjectName(name);
    return w;
}

void sendEscape(QWidget *target)
{
    QTest::keyClick(target, Qt::Key_Escape);
}

TEST(SheetHost, CardIsCentredAtTheSheetSizeClampedToTheWindow)
{
    const struct {
        QSize wanted;
        QSize window;
        QSize card;
    } cases[] = {
        {{380, 460}, {1180, 760}, {380, 460}},
        {{460, 520}, {960, 640}, {460, 520}},
        {{1100, 720}, {960, 640}, {960 - 48, 640 - 48}},
        {{300, 900}, {800, 600}, {300, 552}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SheetHost::clampedSize(c.wanted, c.window), c.card);

    Window w;
    QWidget *s = sheet(QStringLiteral("a"));
    w.host->present(s, QSize(380, 460));
    EXPECT_TRUE(w.host->isVisible());
    EXPECT_EQ(w.host->geometry(), w.root.rect());
    EXPECT_EQ(w.host->cardOf(s)->geometry(), QRect(QPoint((1000 - 380) / 2, (700 - 460) / 2), QSize(380, 460)));

    // Following the window: smaller window, clamped card.
    w.root.resize(600, 400);
    EXPECT_EQ(w.host->cardOf(s)->size(), QSize(380, 400 - 48));

    // A zero height takes the sheet's own height.
    QWidget *hinted = sheet(QStringLiteral("hinted"));
    w.host->present(hinted, QSize(300, 0));
    EXPECT_EQ(w.host->cardOf(hinted)->size(), QSize(300, hinted->sizeHint().height()));
}

TEST(SheetHost, SheetsStackAndEscapeActsOnTheTopOne)
{
    Window w;
    int bottomRequests = 0;
    QPointer<QWidget> bottom = sheet(QStringLiteral("bottom"));
    w.host->present(bottom, QSize(400, 300), [&] { ++bottomRequests; });
    QPointer<QWidget> top = sheet(QStringLiteral("top"));
    w.host->present(top, QSize(200, 100)); // no request handler: Escape closes it
    EXPECT_EQ(w.host->sheets(), (QList<QWidget *>{bottom, top}));
    EXPECT_EQ(w.host->topSheet(), top);

    sendEscape(w.host);
    EXPECT_FALSE(w.host->isPresenting(top));
    EXPECT_EQ(w.host->topSheet(), bottom);
    EXPECT_EQ(bottomRequests, 0);

    // The bottom sheet has a handler: Escape asks, and the sheet stays until its owner closes it.
    sendEscape(w.host);
    EXPECT_EQ(bottomRequests, 1);
    EXPECT_TRUE(w.host->isPresenting(bottom));
    w.host->close(bottom);
    EXPECT_FALSE(w.host->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(top.isNull());
    EXPECT_TRUE(bottom.isNull());
}

TEST(SheetHost, AClickOnTheScrimDoesNothing)
{
    Window w;
    int requests = 0;
    QWidget *s = sheet(QStringLiteral("s"));
    w.host->present(s, QSize(200, 100), [&] { ++requests; });
    QTest::mouseClick(w.host, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(requests, 0);
    EXPECT_TRUE(w.host->isPresenting(s));
}

// An alert over a sheet dims the sheet as the first sheet dims the window: the pixels of the sheet
// beside the alert are darker than with the sheet alone, the alert's own are not, and closing the
// alert brings the sheet back to full light.
TEST(SheetHost, AnAlertOverASheetDimsTheSheet)
{
    Window w;
    auto *form = new QWidget;
    form->setAutoFillBackground(true);
    QPalette white = form->palette();
    white.setColor(QPalette::Window, Qt::white);
    form->setPalette(white);
    w.host->present(form, QSize(600, 500));
    QCoreApplication::processEvents();
    const auto lightness = [&w](QPoint at) { return w.root.grab().toImage().pixelColor(at).lightness(); };
    const QRect sheetArea(w.host->cardOf(form)->geometry());
    // Beside the alert, still on the sheet: left of the centre, and above the centre.
    const QPoint besideLeft(sheetArea.left() + 20, sheetArea.center().y());
    const QPoint besideTop(sheetArea.center().x(), sheetArea.top() + 20);
    const QPoint window(5, 5);
    const int sheetAlone = lightness(besideLeft);
    const int windowUnderSheet = lightness(window);
    EXPECT_EQ(sheetAlone, 255);

    QWidget *alert = w.host->alert(QStringLiteral("Number already registered"), QStringLiteral("Use another number."),
                                   {{QStringLiteral("OK"), SheetHost::AlertButton::Role::cancel, {}}});
    QCoreApplication::processEvents();
    const QRect alertArea = w.host->cardOf(alert)->geometry();
    ASSERT_FALSE(alertArea.contains(besideLeft));
    ASSERT_FALSE(alertArea.contains(besideTop));
    EXPECT_LT(lightness(besideLeft), sheetAlone - 30);
    EXPECT_LT(lightness(besideTop), sheetAlone - 30);
    EXPECT_LT(lightness(window), windowUnderSheet - 20) << "the window is dimmed twice";
    EXPECT_EQ(lightness(alertArea.center() + QPoint(0, -alertArea.height() / 2 + 6)), 255) << "the alert is not dimmed";

    // A click on the veil does nothing.
    QTest::mouseClick(w.host, Qt::LeftButton, {}, besideLeft);
    EXPECT_TRUE(w.host->isPresenting(alert));

    sendEscape(w.host);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.host->isPresenting(alert));
    QTest::qWait(0);
    EXPECT_EQ(lightness(besideLeft), sheetAlone);
    EXPECT_EQ(lightness(window), windowUnderSheet);

    // The sheet below closes first: the alert left on its own dims the window once.
    alert = w.host->alert(QStringLiteral("Number already registered"), QStringLiteral("Use another number."),
                          {{QStringLiteral("OK"), SheetHost::AlertButton::Role::cancel, {}}});
    QCoreApplication::processEvents();
    w.host->close(form);
    QTest::qWait(0);
    ASSERT_TRUE(w.host->isPresenting(alert));
    EXPECT_EQ(lightness(window), windowUnderSheet);
}

TEST(SheetHost, AlertButtonsCloseTheAlertThenActAndEscapeCancels)
{
    Window w;
    QStringList ran;
    using Role = SheetHost::AlertButton::Role;
    QWidget *alert = w.host->alert(QStringLiteral("Remove?"), QStringLiteral("<b>plain</b>"),
                                   {{QStringLiteral("Cancel"), Role::cancel, [&] { ran << QStringLiteral("cancel"); }},
                                    {QStringLiteral("Remove"), Role::destructive, [&] {
                                         ran << QStringLiteral("remove");
                                         EXPECT_FALSE(w.host->isPresenting(alert));
                                     }}});
    for (QLabel *label : alert->findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    QAbstractButton *remove = nullptr;
    for (QAbstractButton *b : alert->findChildren<QAbstractButton *>())
        if (b->text() == QStringLiteral("Remove"))
            remove = b;
    ASSERT_NE(remove, nullptr);
    remove->click();
    EXPECT_EQ(ran, QStringList{QStringLiteral("remove")});

    w.host->alert(QStringLiteral("Leave?"), QString(), {{QStringLiteral("Stay"), Role::cancel, [&] { ran << QStringLiteral("stay"); }}});
    sendEscape(w.host);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("remove"), QStringLiteral("stay")}));
    EXPECT_FALSE(w.host->isVisible());
}

struct Bound {
    Flag flag;
    QString name;
    int built = 0;
};

void bind(SheetHost *host, Bound &b)
{
    host->bind(&b.flag, &Flag::changed,
               SheetHost::Binding{[&b] { return b.flag.value(); }, [&b] { b.flag.set(false); },
                                  [&b] {
                                      ++b.built;
                                      return sheet(b.name);
                                  },
                                  QSize(300, 200)});
}

QString topName(SheetHost *host)
{
    return host->topSheet() ? host->topSheet()->objectName() : QString();
}

TEST(SheetHost, BoundFlagsQueueInBindingOrderAndEscapeClearsTheFlag)
{
    Window w;
    Bound pro{{}, QStringLiteral("pro")}, usage{{}, QStringLiteral("usage")}, quota{{}, QStringLiteral("quota")};
    bind(w.host, pro);
    bind(w.host, usage);
    bind(w.host, quota);

    quota.flag.set(true);
    pro.flag.set(true); // set later, but bound first: waits for the quota sheet already shown
    EXPECT_EQ(topName(w.host), QStringLiteral("quota"));
    EXPECT_EQ(w.host->sheets().size(), 1);

    sendEscape(w.host);
    EXPECT_FALSE(quota.flag.value());
    EXPECT_EQ(topName(w.host), QStringLiteral("pro"));

    // The flag cleared by the sheet's own control closes it as well.
    pro.flag.set(false);
    EXPECT_FALSE(w.host->isVisible());

    // Set together (no sheet showing): declaration order.
    usage.flag.set(true);
    EXPECT_EQ(topName(w.host), QStringLiteral("usage"));
    w.host->close(w.host->topSheet()); // closing it by other means ...
    usage.flag.set(false);             // ... and then the flag: nothing breaks
    EXPECT_FALSE(w.host->isVisible());

    // A flag set again presents a new sheet.
    pro.flag.set(true);
    EXPECT_EQ(topName(w.host), QStringLiteral("pro"));
    EXPECT_EQ(pro.built, 2);
}

TEST(SheetHost, AChangedKeyRebuildsTheBoundSheet)
{
    Window w;
    Flag flag;
    QString key = QStringLiteral("voice");
    int built = 0;
    w.host->bind(&flag, &Flag::changed,
                 SheetHost::Binding{[&] { return flag.value(); }, [&] { flag.set(false); },
                                    [&] {
                                        ++built;
                                        return sheet(key);
                                    },
                                    QSize(360, 0), [&] { return key; }});
    flag.set(true);
    EXPECT_EQ(topName(w.host), QStringLiteral("voice"));
    key = QStringLiteral("meeting");
    w.host->syncBindings();
    EXPECT_EQ(topName(w.host), QStringLiteral("meeting"));
    EXPECT_EQ(w.host->sheets().size(), 1);
    EXPECT_EQ(built, 2);
}

TEST(SheetHost, FoundFromAnyWidgetOfItsWindow)
{
    Window w;
    auto *inner = new QWidget(&w.root);
    auto *deeper = new QLabel(inner);
    EXPECT_EQ(SheetHost::of(deeper), w.host);
    QWidget elsewhere;
    EXPECT_EQ(SheetHost::of(&elsewhere), nullptr);
}

} // namespace

#include "SheetHostTest.moc"
