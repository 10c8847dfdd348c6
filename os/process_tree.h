// Stopping a child program together with everything it started.
#pragma once

namespace os {

// For a freshly forked child, before it runs its program: makes it the leader of a
// process group of its own. Only async-signal-safe calls.
void enter_own_process_group();

// Kills the process `pid` and every process below it with SIGKILL: its descendants by
// parent, and the members of their process groups that were left behind by a parent
// that ended. A group is not enough by itself: build tools such as ninja start each
// command in a group of its own. The tree is frozen with SIGSTOP first, so nothing in
// it can start a process that the kill would miss. Never touches the caller's own
// process group. Returns at once; the caller reaps its own child.
void kill_process_tree(int pid);

}  // namespace os
