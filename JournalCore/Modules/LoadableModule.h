#pragma once

#include <functional>
#include <QString>
#include <QStringList>

namespace jg {

// The modules of our own that hold code whose libraries a start need not
// link (codecs, the HTTP transport, the keyring): each is a shared object
// loaded at its first use from beside the executable, from the
// installation's library folder (<prefix>/<libdir>/journalglimm) or from the
// build's own output folder, in that order.
namespace LoadableModule {

// The folders searched, in order.
QStringList searchFolders();

// Loads `fileName` from the first folder that has it and hands its exported
// `entryPoint` to `accept`, which returns false when the module is not of the
// version it needs. The module is bound at once and kept to itself, so a
// missing library shows here and its libraries' symbols never stand in for
// anyone else's; an accepted module is never unloaded. Throws
// JournalError::storage("The <kind> module <file> could not be loaded: …").
void load(const QString& kind, const QString& fileName, const char* entryPoint,
          const std::function<bool(void* entry)>& accept);

} // namespace LoadableModule

} // namespace jg
