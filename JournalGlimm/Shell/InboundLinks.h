#pragma once

#include <functional>
#include <QString>

namespace jg {

// Where "journalglimm:" links go once the shell received them, whether given
// to this process or forwarded by a later launch. One process-wide hook, so
// that whoever handles links installs itself without reaching the shell.
// GUI thread only.
namespace InboundLinks {

// Receives the link as it was written on the command line.
using Hook = std::function<void(const QString& link)>;

// Makes `hook` the one that receives links; an empty hook removes it.
void install(Hook hook);
// Hands the link to the installed hook; false when none is installed.
bool deliver(const QString& link);

} // namespace InboundLinks

} // namespace jg
