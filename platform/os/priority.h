// A thread's scheduling priority: a loop whose lateness matters more than the other work on the
// machine can go ahead of it.
#pragma once

#include <string>

namespace os {

// Gives the calling thread the nice value `nice` (-20 to 19, lower goes first); the process's
// other threads keep theirs, and threads it starts later take it over. Empty, or why the system
// refused: going below 0 needs CAP_SYS_NICE or an RLIMIT_NICE that allows it.
std::string SetThreadNice(int nice);
// The calling thread's nice value.
int ThreadNice();

}  // namespace os
