#include "JournalCore/Media/MediaModule.h"

#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"

#include <atomic>
#include <dlfcn.h>
#include <mutex>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef JG_MEDIA_MODULE_NAME
#error "the build defines JG_MEDIA_MODULE_NAME, JG_MEDIA_MODULE_FROM_BIN and JG_MEDIA_MODULE_BUILD_DIR"
#endif

namespace jg {

namespace {

using EntryPoint = MediaCodecs* (*)(int version);

std::mutex loadMutex;
std::atomic<MediaCodecs*> loaded = nullptr;

void forwardLog(const QString& line)
{
    log(line);
}

QString executableFolder()
{
    // Read from the kernel, so it holds before (and without) a QCoreApplication.
    const QString executable = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return executable.isEmpty() ? QString() : QFileInfo(executable).absolutePath();
}

} // namespace

QString MediaModule::fileName()
{
    return QStringLiteral(JG_MEDIA_MODULE_NAME);
}

QStringList MediaModule::searchFolders()
{
    QStringList folders;
    if (const QString folder = executableFolder(); !folder.isEmpty()) {
        folders << folder << QDir::cleanPath(folder + QStringLiteral("/" JG_MEDIA_MODULE_FROM_BIN));
    }
    folders << QStringLiteral(JG_MEDIA_MODULE_BUILD_DIR);
    folders.removeDuplicates();
    return folders;
}

const MediaCodecs& MediaModule::codecs()
{
    if (MediaCodecs* codecs = loaded.load(std::memory_order_acquire)) {
        return *codecs;
    }
    const std::lock_guard lock(loadMutex);
    if (MediaCodecs* codecs = loaded.load(std::memory_order_acquire)) {
        return *codecs;
    }
    QStringList reasons;
    for (const QString& folder : searchFolders()) {
        const QString path = QDir(folder).filePath(fileName());
        if (!QFileInfo::exists(path)) {
            continue;
        }
        // Bound at once, so a missing library shows here and not as a crash
        // at some later first call; kept to itself, so its libraries' symbols
        // never stand in for anyone else's.
        void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            reasons << QString::fromLocal8Bit(::dlerror());
            continue;
        }
        const auto entry = reinterpret_cast<EntryPoint>(::dlsym(handle, "jg_media_codecs"));
        MediaCodecs* codecs = entry != nullptr ? entry(MediaCodecs::interfaceVersion) : nullptr;
        if (codecs == nullptr) {
            reasons << path + QStringLiteral(": not a media module of this version");
            ::dlclose(handle);
            continue;
        }
        // Never unloaded: codec objects and FFmpeg's log callback live on.
        codecs->setLog(forwardLog);
        log(QStringLiteral("media: loaded ") + path);
        loaded.store(codecs, std::memory_order_release);
        return *codecs;
    }
    if (reasons.isEmpty()) {
        reasons << QStringLiteral("not found in ") + searchFolders().join(QStringLiteral(", "));
    }
    const QString why = QStringLiteral("The media module ") + fileName() +
                        QStringLiteral(" could not be loaded: ") + reasons.join(QStringLiteral("; "));
    log(QStringLiteral("media: ") + why);
    throw JournalError::storage(why);
}

bool MediaModule::isLoaded()
{
    return loaded.load(std::memory_order_acquire) != nullptr;
}

} // namespace jg
