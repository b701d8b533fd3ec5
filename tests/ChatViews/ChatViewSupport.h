#pragma once
// The planning chat's views over a real chat model: the panel against the fake call backend on
// loopback, the model's pause and the typing dots on virtual clocks.
#include "Chat/ChatSupport.h"

#include "UI/Common/Theme.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Main/Pages/Chat/ChatBubble.h"
#include "UI/Main/Pages/Chat/ChatComposer.h"
#include "UI/Main/Pages/Chat/EditableField.h"
#include "UI/Main/Pages/Chat/GrowingTextEdit.h"
#include "UI/Main/Pages/Chat/InlineTaskCard.h"
#include "UI/Main/Pages/Chat/OutboundChatPanel.h"
#include "UI/Main/Pages/Chat/OutboundChatPanelPreview.h"
#include "UI/Main/Pages/Chat/TaskCreatedRow.h"
#include "UI/Main/Pages/Chat/TypingIndicator.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

namespace chat_test {

class ChatPanelTest : public ChatModelTest {
protected:
    void SetUp() override
    {
        ChatModelTest::SetUp();
        // The panel brings its own conversation.
        delete model.data();
        panel = new OutboundChatPanel(*store, *appState, panelEnvironment(), typingClock);
        panel->resize(700, 700);
        model = panel->model();
        QObject::connect(model, &OutboundChatPanelModel::itemAppended, model,
                         [this](int index, const QUuid &id) { appended.append({index, id}); });
        QObject::connect(model, &OutboundChatPanelModel::itemReplaced, model,
                         [this](int index, const QUuid &id) { replaced.append({index, id}); });
    }

    void TearDown() override
    {
        delete panel.data();
        ChatModelTest::TearDown();
    }

    OutboundChatPanelModel::Environment panelEnvironment()
    {
        OutboundChatPanelModel::Environment environment;
        environment.timers = pauseClock;
        return environment;
    }

    void showPanel()
    {
        panel->show();
        // Focus moves (and so commits) only inside the active window.
        QApplication::setActiveWindow(panel);
        settle();
    }

    // Lets the coalesced row update, the layout and a scroll start run.
    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    bool rowsMatchModel() const
    {
        const QList<QWidget *> views = panel->rowViews();
        if (views.size() != model->items().size())
            return false;
        for (qsizetype i = 0; i < views.size(); ++i) {
            if (views.at(i) != panel->rowView(chatItemId(model->items().at(i))))
                return false;
        }
        return true;
    }

    InlineTaskCard *cardView(const QUuid &id) const { return qobject_cast<InlineTaskCard *>(panel->rowView(id)); }

    QScrollBar *scrollBar() const { return panel->messageList()->verticalScrollBar(); }

    std::shared_ptr<VirtualTimerSource> typingClock = std::make_shared<VirtualTimerSource>();
    QPointer<OutboundChatPanel> panel;
};

inline MessageItem message(MessageItem::Sender sender, const QString &text)
{
    return MessageItem{QUuid::createUuid(), sender, text};
}

} // namespace chat_test
