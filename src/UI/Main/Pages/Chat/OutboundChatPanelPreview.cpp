/*
 * Reaches the model's private append and typing setter as its friend, so views receive the same
 * signals a real reply emits.
 */
#include "UI/Main/Pages/Chat/OutboundChatPanelPreview.h"

#include "UI/Main/Pages/Chat/OutboundChatPanelModel.h"

void OutboundChatPanelPreview::append(OutboundChatPanelModel &model, const ChatItem &item) { model.append(item); }

void OutboundChatPanelPreview::setTyping(OutboundChatPanelModel &model, bool typing) { model.setIsAITyping(typing); }
