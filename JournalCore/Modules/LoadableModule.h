#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <QString>
#include <QStringList>

namespace jg {

// The modules of our own that hold code whose libraries a start need not
// link (codecs, the HTTP transport, the keyring, zip archives, the login
// stack): each is a shared object
// loaded at its first use from beside the executable, from the
// installation's library folder (<prefix>/<libdir>/journalglimm) or from the
// build's own output folder, in that order.
namespace LoadableModule {

// The folders searched, in order.
QStringList searchFolders();

// Gets the module's interface from its exported entry point: the interface of
// the version the caller needs, or null when the module has another.
using Opener = std::function<void*(void* entryPoint)>;

// Loads `fileName` from the first folder that has it and returns what `open`
// made of its `entryPoint`. The module is bound at once and kept to itself,
// so a missing library shows here and its libraries' symbols never stand in
// for anyone else's; an accepted module is never unloaded. Throws
// JournalError::storage("The <kind> module <file> could not be loaded: …").
void* load(const QString& kind, const QString& fileName, const char* entryPoint, const Opener& open);

// Calls a module's exported entry point for the version of `Interface` this
// build was made with.
template <class Interface> Interface* callEntryPoint(void* entryPoint)
{
    using EntryPoint = Interface* (*)(int version);
    return reinterpret_cast<EntryPoint>(entryPoint)(Interface::interfaceVersion);
}

// The body of a module's entry point: its one `Implementation`, or null when
// the caller was built against another version of `Interface`.
template <class Interface, class Implementation> Interface* moduleInterface(int version)
{
    if (version != Interface::interfaceVersion) {
        return nullptr;
    }
    static Implementation implementation;
    return &implementation;
}

// One module of the process, loaded at the first get() on any thread; a
// failed load throws there and is tried again at the next get().
class Once {
public:
    Once(QString kind, QString fileName, const char* entryPoint, Opener open);
    Once(const Once&) = delete;
    Once& operator=(const Once&) = delete;

    // The module's interface, as its opener gave it.
    void* get();
    bool isLoaded() const { return m_interface.load(std::memory_order_acquire) != nullptr; }

private:
    const QString m_kind;
    const QString m_fileName;
    const char* const m_entryPoint;
    const Opener m_open;
    std::mutex m_mutex;
    std::atomic<void*> m_interface = nullptr;
};

} // namespace LoadableModule

} // namespace jg
