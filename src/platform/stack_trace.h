// Stack traces of the running program: the current thread's, and every thread's at once (the watchdog's
// dump), which works while a thread is blocked in a system call: each thread is interrupted by a signal
// whose handler records its return addresses.
//
// Trace text, per frame two lines: the function, then a tab, the source file's full path, ":", the line
// and " +0x" with the code address. Frames without source (system libraries) are left out.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace lw {

// The calling thread's trace, innermost frame first, without this function's own frames.
std::string currentStackTrace(int skipFrames = 0);

// Names the calling thread in dumps (otherwise the kernel's thread name is used).
void setThreadDumpName(std::string_view name);

// Every thread of the process, one block each ("thread <tid> \"<name>\":" then the trace). A thread that
// does not answer within the timeout is listed as such.
std::string dumpAllThreadStacks(std::chrono::milliseconds perThreadTimeout = std::chrono::milliseconds(500));

}  // namespace lw
