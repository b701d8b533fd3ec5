#pragma once
#include <functional>

// Whether a compositing manager draws the desktop. Without one, the transparent parts of a
// translucent window come out black, so the floating surfaces cut their outline with a shape mask
// instead. Asked again each time a surface is shown: a compositor can start or stop at any time.
namespace CompositingManager {

bool isRunning();

// Replaces the question (the snapshot tool renders both looks; tests pin one). An empty function
// restores the desktop's own answer.
void setProbe(std::function<bool()> probe);
// The X11 desktop's own answer, which the composition root installs; without one, an X11 desktop
// counts as having no compositor.
void installDesktopProbe(std::function<bool()> probe);

} // namespace CompositingManager
