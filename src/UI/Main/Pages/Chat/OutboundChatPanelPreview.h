#pragma once
#include "UI/Main/Pages/Chat/ChatItem.h"

class OutboundChatPanelModel;

// Puts a planning chat into a chosen state without the planner: rows appended as if replies had
// come, the typing row shown. For the snapshot tool and view tests only.
class OutboundChatPanelPreview {
public:
    static void append(OutboundChatPanelModel &model, const ChatItem &item);
    static void setTyping(OutboundChatPanelModel &model, bool typing);
};
