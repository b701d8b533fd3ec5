// The direct mode's typing example on a virtual clock.
#include "UI/Main/Pages/VoiceInput/DirectStreamingDemo.h"
#include "UI/Main/Pages/VoiceInput/VoiceInputPresentation.h"

#include "support/VirtualTimerSource.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

using namespace std::chrono_literals;

class DirectStreamingDemoTest : public ::testing::Test {
protected:
    std::shared_ptr<VirtualTimerSource> clock = std::make_shared<VirtualTimerSource>();
    DirectStreamingDemo demo{VoiceInputPresentation::directDemoTarget(), clock};

    void expectAt(std::chrono::milliseconds at, const QString &text, bool cursor)
    {
        clock->advance(at - std::chrono::duration_cast<std::chrono::milliseconds>(clock->now()));
        EXPECT_EQ(demo.visibleText(), text) << at.count() << " ms";
        EXPECT_EQ(demo.showsCursor(), cursor) << at.count() << " ms";
    }
};

TEST_F(DirectStreamingDemoTest, TypesTheSentenceHoldsItAndStartsAgain)
{
    const QString sentence = QStringLiteral("Email me when you're free");
    ASSERT_EQ(demo.target(), sentence);
    EXPECT_EQ(demo.visibleText(), QString());
    EXPECT_TRUE(demo.showsCursor());
    EXPECT_FALSE(demo.isStreaming()); // nothing types before the demo is on screen

    demo.show();
    EXPECT_TRUE(demo.isStreaming());
    expectAt(0ms, QStringLiteral("E"), true);
    expectAt(69ms, QStringLiteral("E"), true);
    expectAt(70ms, QStringLiteral("Em"), true);
    expectAt(1610ms, sentence.left(24), true);
    expectAt(1680ms, sentence, false);
    expectAt(3549ms, sentence, false);
    expectAt(3550ms, QStringLiteral("E"), true);
    expectAt(3620ms, QStringLiteral("Em"), true);
    expectAt(3550ms + 1680ms, sentence, false);
    EXPECT_EQ(clock->pendingCount(), 1u); // one loop, never two
}

TEST_F(DirectStreamingDemoTest, LeavingStopsAndComingBackStartsFromTheFirstCharacter)
{
    demo.show();
    clock->advance(350ms);
    const QString typed = demo.visibleText();
    EXPECT_EQ(typed, QStringLiteral("Email "));

    demo.hide();
    EXPECT_FALSE(demo.isStreaming());
    EXPECT_EQ(clock->pendingCount(), 0u);
    clock->advance(10s);
    EXPECT_EQ(demo.visibleText(), typed); // the text stays as it was

    demo.show();
    EXPECT_EQ(demo.visibleText(), QStringLiteral("E"));
    EXPECT_TRUE(demo.showsCursor());
    clock->advance(70ms);
    EXPECT_EQ(demo.visibleText(), QStringLiteral("Em"));

    // Starting again by hand replaces the running loop.
    demo.startStreaming();
    EXPECT_EQ(demo.visibleText(), QStringLiteral("E"));
    EXPECT_EQ(clock->pendingCount(), 1u);
}

TEST(DirectStreamingDemoCharacters, AreUserPerceivedCharacters)
{
    auto clock = std::make_shared<VirtualTimerSource>();
    // "é" as e + combining acute, a family emoji of seven code units, then a CJK character.
    const QString target = QStringLiteral("e\u0301\U0001F468\u200D\U0001F469\u200D\U0001F467中");
    DirectStreamingDemo demo(target, clock);
    QSignalSpy changes(&demo, &DirectStreamingDemo::visibleTextChanged);
    demo.show();
    EXPECT_EQ(demo.visibleText(), QStringLiteral("e\u0301"));
    clock->advance(70ms);
    EXPECT_EQ(demo.visibleText(), QStringLiteral("e\u0301\U0001F468\u200D\U0001F469\u200D\U0001F467"));
    EXPECT_TRUE(demo.showsCursor());
    clock->advance(70ms);
    EXPECT_EQ(demo.visibleText(), target);
    EXPECT_FALSE(demo.showsCursor());
    // Never half a character: every text shown was a whole number of characters.
    EXPECT_EQ(changes.count(), 4); // "", then three characters
}

TEST(DirectStreamingDemoCharacters, AnEmptySentenceOnlyWaits)
{
    auto clock = std::make_shared<VirtualTimerSource>();
    DirectStreamingDemo demo(QString(), clock);
    demo.show();
    EXPECT_EQ(demo.visibleText(), QString());
    EXPECT_FALSE(demo.showsCursor());
    clock->advance(10s);
    EXPECT_EQ(clock->pendingCount(), 1u);
}

} // namespace
