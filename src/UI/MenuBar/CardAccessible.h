#pragma once

// Makes the mode and translate cards readable to assistive technology: each card is a radio
// button named after its mode, with a press action that chooses it, and the card of the current
// mode is checked. (The platform's own checkable buttons would offer a toggle action instead,
// which could switch the current mode off.)
namespace CardAccessible {

// Registers the cards' accessible interface; runs once, later calls do nothing.
void install();

} // namespace CardAccessible
