/*
 * Finds a shared object in a short list of folders, opens it and asks its entry point for an
 * interface. load() collects a reason for each file it has to reject and throws them together when
 * no folder gives a usable module. Once keeps the first interface it gets, so later calls need
 * only an atomic read.
 */
#include "JournalCore/Modules/LoadableModule.h"

#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"

#include <dlfcn.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef JG_MODULE_FROM_BIN
#error "the build defines JG_MODULE_FROM_BIN and JG_MODULE_BUILD_DIR"
#endif

namespace jg {

namespace {

QString executableFolder()
{
    // Read from the kernel, so it holds before (and without) a QCoreApplication.
    const QString executable = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    // An empty result makes searchFolders() leave out both folders that depend on the executable.
    return executable.isEmpty() ? QString() : QFileInfo(executable).absolutePath();
}

} // namespace

QStringList LoadableModule::searchFolders()
{
    QStringList folders;
    if (const QString folder = executableFolder(); !folder.isEmpty()) {
        folders << folder << QDir::cleanPath(folder + QStringLiteral("/" JG_MODULE_FROM_BIN));
    }
    folders << QStringLiteral(JG_MODULE_BUILD_DIR);
    // The build folder can be the executable's own; without this a bad module there would be tried
    // and reported twice.
    folders.removeDuplicates();
    return folders;
}

void* LoadableModule::load(const QString& kind, const QString& fileName, const char* entryPoint,
                           const Opener& open)
{
    QStringList reasons;
    for (const QString& folder : searchFolders()) {
        const QString path = QDir(folder).filePath(fileName);
        if (!QFileInfo::exists(path)) {
            // An absent file gives no reason, so the error lists real load failures when there are
            // any.
            continue;
        }
        void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            reasons << QString::fromLocal8Bit(::dlerror());
            continue;
        }
        void* entry = ::dlsym(handle, entryPoint);
        void* interface = entry != nullptr ? open(entry) : nullptr;
        if (interface == nullptr) {
            reasons << path + QStringLiteral(": not a %1 module of this version").arg(kind);
            ::dlclose(handle);
            continue;
        }
        log(QStringLiteral("%1: loaded ").arg(kind) + path);
        return interface;
    }
    if (reasons.isEmpty()) {
        reasons << QStringLiteral("not found in ") + searchFolders().join(QStringLiteral(", "));
    }
    const QString why = QStringLiteral("The %1 module %2 could not be loaded: %3")
                            .arg(kind, fileName, reasons.join(QStringLiteral("; ")));
    log(kind + QStringLiteral(": ") + why);
    throw JournalError::storage(why);
}

LoadableModule::Once::Once(QString kind, QString fileName, const char* entryPoint, Opener open)
    : m_kind(std::move(kind)), m_fileName(std::move(fileName)), m_entryPoint(entryPoint),
      m_open(std::move(open))
{
}

void* LoadableModule::Once::get()
{
    if (void* interface = m_interface.load(std::memory_order_acquire)) {
        return interface;
    }
    const std::lock_guard lock(m_mutex);
    // Another thread may have finished loading while this one waited for the mutex.
    if (void* interface = m_interface.load(std::memory_order_acquire)) {
        return interface;
    }
    // When load() throws, m_interface stays null, so the next get() tries again.
    void* interface = load(m_kind, m_fileName, m_entryPoint, m_open);
    m_interface.store(interface, std::memory_order_release);
    return interface;
}

} // namespace jg
