/*
 * Tests the chat panel widget over the model from the shared chat fixture. It covers one row view
 * per model item by kind, and a card that keeps its typed digits when its item is replaced. It
 * checks scrolling only when a row is added, the typing dots on a virtual clock, the composer's
 * key rules and growth, outside text shown as plain characters, bubble geometry and accessible
 * text. It also covers a reply that arrives after the panel is gone, and clipping at the rounded
 * corners. Tests call settle or waitUntil so queued layout and model work runs before each check.
 * OutboundChatPanelPreview puts rows or the typing state into the model without the planner.
 */
#include "ChatViews/ChatViewSupport.h"

#include "Network/OutboundEndpoint.h"

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace chat_test {
namespace {

using Sender = MessageItem::Sender;

TEST_F(ChatPanelTest, AFreshPanelShowsOnlyTheGreetingAndDoesNotScroll)
{
    showPanel();
    // A new model holds only the greeting, so there is exactly one row view and no typing row.
    ASSERT_EQ(panel->rowViews().size(), 1);
    auto *greeting = qobject_cast<ChatBubble *>(panel->rowViews().first());
    ASSERT_NE(greeting, nullptr);
    EXPECT_EQ(greeting->message().text, OutboundChatPanelModel::kGreeting);
    EXPECT_EQ(greeting->message().sender, Sender::assistant);
    EXPECT_EQ(panel->typingIndicator(), nullptr);
    EXPECT_FALSE(panel->isScrolling());
    // Scroll value 0 with no animation: the first row does not trigger the scroll that later new
    // rows do.
    EXPECT_EQ(scrollBar()->value(), 0);
    // A second panel is a new conversation: its own greeting, nothing of the first.
    model->setDraft(QStringLiteral("left behind"));
    // Built on the same store and app state, yet with a model and rows of its own.
    OutboundChatPanel second(*store, *appState, panelEnvironment(), typingClock);
    ASSERT_EQ(second.rowViews().size(), 1);
    EXPECT_NE(second.rowViews().first(), greeting);
    EXPECT_TRUE(second.composer()->text().isEmpty());
}

TEST_F(ChatPanelTest, RowsFollowTheModelOneWidgetPerItem)
{
    showPanel();
    const PlanItem card = proposeCard();
    // Rows are built on a later turn of the event loop, so the test waits for the counts to agree
    // before walking both lists with one index.
    ASSERT_TRUE(waitUntil([&] { return rowsMatchModel(); }));
    // user message, card, and the assistant rows around it: each row has the view of its kind.
    for (qsizetype i = 0; i < model->items().size(); ++i) {
        const ChatItem &item = model->items().at(i);
        QWidget *view = panel->rowViews().at(i);
        if (std::holds_alternative<MessageItem>(item))
            EXPECT_NE(qobject_cast<ChatBubble *>(view), nullptr) << i;
        else if (std::holds_alternative<PlanItem>(item))
            EXPECT_NE(qobject_cast<InlineTaskCard *>(view), nullptr) << i;
        else
            EXPECT_NE(qobject_cast<TaskCreatedRow *>(view), nullptr) << i;
    }
    ASSERT_NE(cardView(card.id), nullptr);
    // The card view holds an item equal to the model's current one.
    EXPECT_EQ(cardView(card.id)->item(), *model->planItem(card.id));
}

TEST_F(ChatPanelTest, CommittingARowReplacesThePlanButKeepsTheCardAndItsTypedDigits)
{
    showPanel();
    const PlanItem card = proposeCard();
    // A new row is shown on the next turn of the event loop; its inputs read the item then.
    ASSERT_TRUE(waitUntil([&] { return cardView(card.id) && cardView(card.id)->phoneInput()->isVisible(); }));
    InlineTaskCard *view = cardView(card.id);

    // With the fixture's region US, "812" typed into the digits gives "+1 812": the locale code, a
    // space, then the digits.
    QLineEdit *digits = view->phoneInput()->digitsField();
    digits->setFocus();
    QTest::keyClicks(digits, QStringLiteral("812"));
    settle();
    EXPECT_EQ(model->planItem(card.id)->phoneNumber, QStringLiteral("+1 812"));

    // Return in the calling field commits the new target into the plan, which replaces the model's
    // item.
    GrowingTextEdit *calling = view->callingField()->editor();
    calling->setFocus();
    calling->selectAll();
    QTest::keyClicks(calling, QStringLiteral("Dr. Roth"));
    QTest::keyClick(calling, Qt::Key_Return);
    settle();

    EXPECT_EQ(model->planItem(card.id)->plan.target, std::optional<QString>(QStringLiteral("Dr. Roth")));
    // A replaced item, but the same view pointer and field texts, shows that the card widget is
    // updated in place, not rebuilt.
    EXPECT_FALSE(replaced.isEmpty());
    EXPECT_EQ(cardView(card.id), view);
    EXPECT_EQ(view->phoneInput()->digitsField()->text(), QStringLiteral("812"));
    EXPECT_EQ(view->callingField()->draft(), QStringLiteral("Dr. Roth"));
    EXPECT_EQ(view->item(), *model->planItem(card.id));
}

TEST_F(ChatPanelTest, ANewRowScrollsToTheBottomButTypingAndEditsDoNot)
{
    // At 700 by 400, the 14 rows below are taller than the view, so the scroll bar has a positive
    // maximum.
    panel->resize(700, 400);
    showPanel();
    for (int i = 0; i < 12; ++i)
        OutboundChatPanelPreview::append(*model, message(i % 2 ? Sender::assistant : Sender::user,
                                                          QStringLiteral("message %1").arg(i)));
    PlanItem card;
    // A card built by hand, holding only the locale code and the fixture's start time, appended
    // without the planner.
    card.id = QUuid::createUuid();
    card.phoneNumber = QStringLiteral("+1 ");
    card.scheduledAt = kStart;
    OutboundChatPanelPreview::append(*model, card);
    OutboundChatPanelPreview::append(*model, message(Sender::assistant, QStringLiteral("after the card")));
    settle();
    ASSERT_TRUE(waitUntil([&] { return !panel->isScrolling(); }));
    ASSERT_GT(scrollBar()->maximum(), 0);

    // Scrolled up, a new row brings the list back down to it, eased over a short animation.
    scrollBar()->setValue(0);
    OutboundChatPanelPreview::append(*model, message(Sender::assistant, QStringLiteral("newest")));
    settle();
    // The scroll is animated, so it is still running right after the row arrives; the test waits
    // for it to end before measuring.
    EXPECT_TRUE(panel->isScrolling());
    ASSERT_TRUE(waitUntil([&] { return !panel->isScrolling(); }));
    // The newest row's bottom meets the bottom of the view (the list's own margin stays below).
    QWidget *newest = panel->rowViews().last();
    const QPoint bottom = newest->mapTo(panel->messageList()->viewport(), QPoint(0, newest->height()));
    EXPECT_EQ(bottom.y(), panel->messageList()->viewport()->height());
    // The value stops 16 short of the maximum, which leaves that bottom margin out of view.
    EXPECT_EQ(scrollBar()->value(), scrollBar()->maximum() - 16);

    // The typing row and an edit of a card change no row count: the list stays where the user put it.
    const struct {
        const char *name;
        std::function<void()> change;
    } quiet[] = {
        {"typing shown", [&] { OutboundChatPanelPreview::setTyping(*model, true); }},
        {"typing hidden", [&] { OutboundChatPanelPreview::setTyping(*model, false); }},
        {"card edited", [&] { model->updatePhone(card.id, QStringLiteral("+1 5550100")); }},
        {"card submitting", [&] { model->mutatePlanItem(card.id, [](PlanItem &c) { c.isSubmitting = true; }); }},
    };
    // Each change starts at 10, away from both ends, so any scroll would show as a changed value.
    for (const auto &c : quiet) {
        SCOPED_TRACE(c.name);
        scrollBar()->setValue(10);
        c.change();
        settle();
        EXPECT_FALSE(panel->isScrolling());
        EXPECT_EQ(scrollBar()->value(), 10);
    }
    // The edit still reached the existing card view, though it caused no scroll.
    EXPECT_EQ(cardView(card.id)->item().phoneNumber, QStringLiteral("+1 5550100"));
}

TEST_F(ChatPanelTest, TheTypingRowTicksOnlyWhileShownAndStartsAtTheFirstDot)
{
    showPanel();
    OutboundChatPanelPreview::setTyping(*model, true);
    settle();
    QPointer<TypingIndicator> first = panel->typingIndicator();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->phase(), 0);
    // Each 350 ms moves one dot, wrapping after three: 0 then 1, 2, 0, 1.
    const int expected[] = {1, 2, 0, 1};
    for (int phase : expected) {
        // Two steps that add up to one 350 ms tick.
        typingClock->advance(std::chrono::milliseconds(349));
        typingClock->advance(std::chrono::milliseconds(1));
        EXPECT_EQ(first->phase(), phase);
    }

    OutboundChatPanelPreview::setTyping(*model, false);
    settle();
    EXPECT_EQ(panel->typingIndicator(), nullptr);
    // No timer is left waiting on the clock once the row is hidden.
    EXPECT_EQ(typingClock->pendingCount(), 0u);
    // The QPointer turns null, so the row was deleted, not merely hidden.
    EXPECT_TRUE(first.isNull()) << "the hidden row is deleted";

    OutboundChatPanelPreview::setTyping(*model, true);
    settle();
    ASSERT_NE(panel->typingIndicator(), nullptr);
    // A new row starts at the first dot, with one timer pending.
    EXPECT_EQ(panel->typingIndicator()->phase(), 0);
    EXPECT_EQ(typingClock->pendingCount(), 1u);
    // A panel taken off the screen stops the dots as well.
    panel->hide();
    EXPECT_EQ(typingClock->pendingCount(), 0u);
}

TEST_F(ChatPanelTest, TheIndicatorItselfStopsWhenHiddenAndRestartsAtTheFirstDot)
{
    // Not shown yet, so nothing is scheduled on the clock.
    TypingIndicator indicator(typingClock);
    EXPECT_EQ(typingClock->pendingCount(), 0u) << "nothing ticks before it is shown";
    indicator.show();
    // 700 ms is two 350 ms ticks, so phase 2.
    typingClock->advance(std::chrono::milliseconds(700));
    EXPECT_EQ(indicator.phase(), 2);
    indicator.hide();
    EXPECT_FALSE(indicator.isTicking());
    EXPECT_EQ(typingClock->pendingCount(), 0u);
    indicator.show();
    // Showing it again restarts at the first dot rather than resuming at 2.
    EXPECT_EQ(indicator.phase(), 0);
}

TEST_F(ChatPanelTest, TheComposerSendsOnReturnAndCtrlReturnAsTheRulesSay)
{
    showPanel();
    ChatComposer *composer = panel->composer();
    GrowingTextEdit *field = composer->textField();
    field->setFocus();

    struct Case {
        const char *name;
        QString text;
        bool replyPending;
        QKeyCombination key;
        bool buttonEnabled;
        bool sends;
    };
    // Blank text never sends and leaves the button off. Text sends on Return, keypad Enter or
    // Ctrl+Return. While a reply is pending, the button is off and plain Return still sends, but
    // Ctrl+Return does not.
    const QList<Case> cases{
        {"blank, Return", QStringLiteral("  \n \t "), false, Qt::Key_Return, false, false},
        {"blank, Ctrl+Return", QStringLiteral("   "), false, Qt::CTRL | Qt::Key_Return, false, false},
        {"text, Return", QStringLiteral("Call my dentist"), false, Qt::Key_Return, true, true},
        {"text, keypad Enter", QStringLiteral("Call my dentist"), false, Qt::KeypadModifier | Qt::Key_Enter, true, true},
        {"text, Ctrl+Return", QStringLiteral("Call my dentist"), false, Qt::CTRL | Qt::Key_Return, true, true},
        {"reply pending, Return", QStringLiteral("and tomorrow"), true, Qt::Key_Return, false, true},
        {"reply pending, Ctrl+Return", QStringLiteral("and tomorrow"), true, Qt::CTRL | Qt::Key_Return, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OutboundChatPanelPreview::setTyping(*model, c.replyPending);
        // Setting the field's text writes the model's draft; that is checked before the key press.
        field->setPlainText(c.text);
        settle();
        EXPECT_EQ(model->draft(), c.text);
        EXPECT_EQ(composer->sendButton()->isEnabled(), c.buttonEnabled);
        const qsizetype before = model->items().size();
        // The combination is split into key and modifiers for QTest.
        QTest::keyClick(field, c.key.key(), c.key.keyboardModifiers());
        settle();
        if (c.sends) {
            // The planner's answer may already have followed it.
            ASSERT_GT(model->items().size(), before);
            const auto *sent = std::get_if<MessageItem>(&model->items().at(before));
            ASSERT_NE(sent, nullptr);
            // The sent message is the draft with surrounding blanks trimmed.
            EXPECT_EQ(sent->text, c.text.trimmed());
            EXPECT_EQ(sent->sender, Sender::user);
            EXPECT_TRUE(field->toPlainText().isEmpty());
            // Waiting out this reply keeps the next case's pending state set only by setTyping.
            ASSERT_TRUE(waitUntil([&] { return !model->isAITyping(); }));
        } else {
            EXPECT_EQ(model->items().size(), before);
            EXPECT_EQ(field->toPlainText(), c.text) << "the text stays, no line break added";
        }
    }
    OutboundChatPanelPreview::setTyping(*model, false);

    // Shift+Return breaks the line instead.
    field->setPlainText(QStringLiteral("first"));
    // The cursor goes to the end, so the line break and "second" follow "first".
    field->moveCursor(QTextCursor::End);
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(field, QStringLiteral("second"));
    EXPECT_EQ(model->draft(), QStringLiteral("first\nsecond"));

    // The send button sends the draft.
    const qsizetype before = model->items().size();
    // The count is checked without settling, so the click adds the user's message at once.
    QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
    ASSERT_GT(model->items().size(), before);
    EXPECT_EQ(std::get<MessageItem>(model->items().at(before)).text, QStringLiteral("first\nsecond"));
}

TEST_F(ChatPanelTest, TheComposerGrowsToTwelveLinesAndThenScrolls)
{
    showPanel();
    GrowingTextEdit *field = panel->composer()->textField();
    // The height of one line, the baseline for the growth check at the end.
    const int oneLine = field->height();
    EXPECT_EQ(field->shownLineCount(), 1);
    QStringList lines;
    for (int count = 1; count <= 13; ++count) {
        lines.append(QStringLiteral("line %1").arg(count));
        field->setPlainText(lines.join(QLatin1Char('\n')));
        settle();
        SCOPED_TRACE(count);
        // The shown lines follow the count up to 12, and stay at 12 for the 13th line, when the
        // scroll bar first gets a positive maximum.
        EXPECT_EQ(field->shownLineCount(), qMin(count, 12));
        EXPECT_EQ(field->height(), field->heightForLines(qMin(count, 12)));
        EXPECT_EQ(field->verticalScrollBar()->maximum() > 0, count > 12);
    }
    EXPECT_GT(field->height(), 11 * oneLine);
    // One long paragraph wraps into lines of its own.
    field->setPlainText(QString(400, QLatin1Char('w')).replace(QLatin1Char('w'), QStringLiteral("word ")));
    settle();
    EXPECT_GT(field->shownLineCount(), 1);
}

TEST_F(ChatPanelTest, OutsideTextIsShownAsPlainCharacters)
{
    showPanel();
    const QString markup = QStringLiteral("<b>x</b><img src=\"file:x.png\">");
    QJsonObject plan = dentistPlan();
    // Markup in the plan's target, to check the calling field shows it verbatim.
    plan.insert(QStringLiteral("target"), QStringLiteral("<a href=\"https://example.com\">link</a>"));
    // The planner's whole reply is raw markup, so it becomes one assistant bubble.
    backend.setPlanReply(markup);
    send(QStringLiteral("hello"));
    settle();
    auto *reply = qobject_cast<ChatBubble *>(panel->rowViews().last());
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->message().text, markup);
    // The bubble is as wide as the markup's characters, not as a bold "x".
    const int literalWidth = QFontMetrics(reply->font()).horizontalAdvance(markup);
    // The text may be no wider than the bubble limit less the 24 pixels of padding measured in the
    // width test.
    EXPECT_GE(reply->bubbleRect().width(), qMin(literalWidth, ChatBubble::kMaxBubbleWidth - 24));

    backend.setPlanReply(readyPlanReply(plan));
    send(QStringLiteral("Call them"));
    const auto card = lastCard();
    ASSERT_TRUE(card.has_value());
    // After the planner's own narrative has come.
    ASSERT_TRUE(waitUntil([&] { return model->planItem(card->id)->narrative.has_value(); }));
    model->mutatePlanItem(card->id, [&](PlanItem &c) {
        c.errorText = markup;
        c.narrative = markup;
    });
    settle();
    // Every label in the panel is checked: plain text format and no link activation, so markup
    // shows as typed.
    for (QLabel *label : panel->findChildren<QLabel *>()) {
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_FALSE(label->openExternalLinks());
        EXPECT_FALSE(label->textInteractionFlags() & Qt::LinksAccessibleByMouse);
    }
    InlineTaskCard *view = cardView(card->id);
    EXPECT_EQ(view->errorLabel()->text(), markup);
    EXPECT_EQ(view->narrativeLabel()->text(), markup);
    EXPECT_EQ(view->callingField()->draft(), QStringLiteral("<a href=\"https://example.com\">link</a>"));
}

TEST_F(ChatPanelTest, BubblesAreAsWideAsTheirTextAndWrapAt480)
{
    // The font the bubble text is expected to use; the widths below are measured with it.
    const QFont font = Theme::bodyMd();
    const struct {
        Sender sender;
        QString text;
    } words[] = {{Sender::user, QStringLiteral("Hi")}, {Sender::assistant, QStringLiteral("Okay")}};
    for (const auto &w : words) {
        ChatBubble bubble(message(w.sender, w.text));
        bubble.resize(700, bubble.heightForWidth(700));
        const QRect rect = bubble.bubbleRect();
        const int textWidth = int(std::ceil(QFontMetricsF(font).horizontalAdvance(w.text)));
        // Width is the text's advance rounded up plus 24 of padding, within one pixel.
        EXPECT_NEAR(rect.width(), textWidth + 24, 1) << w.text.toStdString();
        if (w.sender == Sender::user) {
            // User bubbles sit right: 16 of margin, a 28-wide avatar and an 8 gap in from the
            // edge. The extra 1 is because QRect::right() is left + width - 1.
            EXPECT_EQ(rect.right(), 700 - 16 - 28 - 8 - 1);
            EXPECT_EQ(bubble.avatarRect().right(), 700 - 16 - 1);
        } else {
            // Assistant bubbles mirror this, starting at 16 + 28 + 8 = 52.
            EXPECT_EQ(rect.left(), 16 + 28 + 8);
            EXPECT_EQ(bubble.avatarRect().left(), 16);
        }
    }

    const QString longText = QStringLiteral("Please call the dentist tomorrow morning and ask whether they have any "
                                            "appointment free next week, preferably on Tuesday or Thursday afternoon, "
                                            "and tell them it is for a regular check-up.");
    ChatBubble bubble(message(Sender::assistant, longText));
    bubble.resize(700, bubble.heightForWidth(700));
    // As wide as its longest wrapped line, within the limit.
    EXPECT_LE(bubble.bubbleRect().width(), ChatBubble::kMaxBubbleWidth);
    EXPECT_GT(bubble.bubbleRect().width(), ChatBubble::kMaxBubbleWidth - 60);
    EXPECT_GE(bubble.height(), 3 * QFontMetrics(font).lineSpacing() + 20);
    // Narrower than the bubble's limit, it wraps within the room left and only grows taller.
    EXPECT_GT(bubble.heightForWidth(300), bubble.heightForWidth(700));
    // A word longer than a line breaks inside the word rather than being cut off.
    ChatBubble unbroken(message(Sender::user, QString(200, QLatin1Char('x'))));
    unbroken.resize(400, unbroken.heightForWidth(400));
    // 400 less margin, avatar, gap and 16 on the far side leaves at most 332.
    EXPECT_LE(unbroken.bubbleRect().width(), 400 - 16 - 28 - 8 - 16);
    EXPECT_GT(unbroken.height(), 2 * QFontMetrics(font).lineSpacing());
}

// A screen reader reads a message as text: its characters, a part of a long one, a selection
// within it, and the new words of a replaced message.
TEST_F(ChatPanelTest, ABubbleIsTextToAScreenReader)
{
    ChatBubble bubble(message(Sender::assistant, QStringLiteral("Call the dentist tomorrow")));
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(&bubble);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->role(), QAccessible::StaticText);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Call the dentist tomorrow"));
    QAccessibleTextInterface *text = node->textInterface();
    ASSERT_TRUE(text);
    // "Call the dentist tomorrow" has 25 characters; 9 to 16, end excluded, is "dentist".
    EXPECT_EQ(text->characterCount(), 25);
    EXPECT_EQ(text->text(9, 16), QStringLiteral("dentist"));
    EXPECT_EQ(text->selectionCount(), 0);
    text->setSelection(0, 9, 16);
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(9, 16));
    // A selection past the end stops at the end.
    text->setSelection(0, 17, 400);
    text->selection(0, &start, &end);
    // The requested end of 400 comes back as 25, so the span is "tomorrow".
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(17, 25));
    EXPECT_EQ(text->text(start, end), QStringLiteral("tomorrow"));

    // After setMessage, the name and count follow the new text, and a selection no longer reaches
    // past its 4 characters.
    bubble.setMessage(message(Sender::assistant, QStringLiteral("Done")));
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Done"));
    EXPECT_EQ(text->characterCount(), 4);
    text->selection(0, &start, &end);
    EXPECT_LE(end, 4);
}

TEST_F(ChatPanelTest, AReplyArrivingAfterThePanelIsGoneTouchesNothing)
{
    // /plan answers only after 100 ms, which leaves time to delete the panel while the request is
    // in flight.
    backend.route("POST", "/plan",
                  fakes::ScriptedResponse::json(200, QJsonObject{{"reply", readyPlanReply(dentistPlan())}})
                      .after(std::chrono::milliseconds(100)));
    showPanel();
    panel->composer()->textField()->setPlainText(QStringLiteral("Call my dentist"));
    QTest::keyClick(panel->composer()->textField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return backend.planRequests().size() == 1; }));
    delete panel.data();
    // Deleting the panel takes the model with it, as the null QPointer shows.
    EXPECT_TRUE(model.isNull());
    // The answer still comes back; the ended conversation drops it.
    QTest::qWait(0);
    // A later request through the same endpoint must still finish without throwing.
    OutboundEndpoint::PlanRequest request;
    request.messages = {{QStringLiteral("user"), QStringLiteral("sentinel")}};
    request.timezone = QStringLiteral("Etc/UTC");
    EXPECT_NO_THROW(runSync(OutboundEndpoint::requestPlan(request)));
    settle();
}

TEST_F(ChatPanelTest, NothingInsideReachesPastTheRoundedCorners)
{
    // The panel on a host of a colour it never paints, with enough rows for the scroll bar.
    QWidget host;
    // The host fills with a vivid colour the panel never paints, so finding it at a corner means
    // the panel left that pixel uncovered.
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    const QColor vivid(255, 0, 255);
    palette.setColor(QPalette::Window, vivid);
    host.setPalette(palette);
    host.resize(740, 440);
    // The panel goes into the host 20 pixels in from each side, at 700 by 400.
    panel->setParent(&host);
    panel->setGeometry(20, 20, 700, 400);
    host.show();
    for (int i = 0; i < 12; ++i)
        OutboundChatPanelPreview::append(*model, message(i % 2 ? MessageItem::Sender::assistant : MessageItem::Sender::user,
                                                          QStringLiteral("message %1").arg(i)));
    settle();
    ASSERT_TRUE(waitUntil([&] { return !panel->isScrolling(); }));
    ASSERT_TRUE(scrollBar()->isVisible());
    scrollBar()->setValue(0);
    settle();

    QImage picture(host.size(), QImage::Format_ARGB32);
    // Black first, so any pixel not rendered differs from the host colour.
    picture.fill(Qt::black);
    host.render(&picture);
    const QRect box = panel->geometry();
    const struct {
        const char *name;
        QPoint point;
    } corners[] = {
        {"top left", box.topLeft() + QPoint(1, 1)},
        {"top right (scroll bar)", box.topRight() + QPoint(-1, 1)},
        {"bottom left", box.bottomLeft() + QPoint(1, -1)},
        {"bottom right", box.bottomRight() + QPoint(-1, -1)},
    };
    // One pixel inside each corner, rounding must leave the host's colour showing, even where the
    // scroll bar runs.
    for (const auto &c : corners)
        EXPECT_EQ(QColor(picture.pixel(c.point)), vivid) << c.name;
    // The scroll bar itself is still drawn below the corner.
    const QPoint barMiddle = scrollBar()->mapTo(&host, scrollBar()->rect().center());
    // The bar's centre lies away from the corners, so there it must be painted.
    EXPECT_NE(QColor(picture.pixel(barMiddle)), vivid);
    // The host is a local, and a parent deletes its children, so the panel is detached before the
    // host goes out of scope.
    panel->setParent(nullptr);
}

} // namespace
} // namespace chat_test
