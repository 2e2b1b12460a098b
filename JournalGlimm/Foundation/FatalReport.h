#pragma once

namespace jg::FatalReport {

// Makes a crash say why on standard error before the process ends as it
// would have: an uncaught exception's text, and for a fatal signal (an
// abort among them) the signal and the stack of the thread that took it.
// The process still ends by the same signal, with the same exit status.
// Nothing of the journal is written: only names and addresses of code.
void install();

} // namespace jg::FatalReport
