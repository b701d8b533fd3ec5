#pragma once

// The way out of the process, between the end of the event loop and the application object's
// destruction. Destroying the application object deletes its children (the network session among
// them) without finishing them: a request still running would never tell its caller, and a
// wake-up already queued for a sleeping coroutine would never be delivered.
namespace AppShutdown {

// Aborts the requests still running (each awaiting caller resumes with a cancellation) and
// delivers the queued wake-ups and deferred deletions, a few rounds, since what resumes may queue
// more. Called before the objects that own the work go, and once more after them.
void finishPendingWork();

// Ends the process with `code` once everything of ours is finished, saved and destroyed, without
// running the libraries' own finalisers: Qt Multimedia closes its sound-server connection from
// one while that connection's thread still runs, and a server event at that instant (another
// program's stream coming or going) crashes the process on its way out. Standard output is
// flushed first; a build with LeakSanitizer checks for leaks here, as it would at exit.
[[noreturn]] void endProcess(int code);

} // namespace AppShutdown
