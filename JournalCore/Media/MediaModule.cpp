#include "JournalCore/Media/MediaModule.h"

#include "JournalCore/Modules/LoadableModule.h"
#include "JournalCore/Support/Log.h"

#include <atomic>
#include <mutex>

#ifndef JG_MEDIA_MODULE_NAME
#error "the build defines JG_MEDIA_MODULE_NAME"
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

} // namespace

QString MediaModule::fileName()
{
    return QStringLiteral(JG_MEDIA_MODULE_NAME);
}

QStringList MediaModule::searchFolders()
{
    return LoadableModule::searchFolders();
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
    MediaCodecs* codecs = nullptr;
    LoadableModule::load(QStringLiteral("media"), fileName(), "jg_media_codecs", [&codecs](void* entry) {
        codecs = reinterpret_cast<EntryPoint>(entry)(MediaCodecs::interfaceVersion);
        return codecs != nullptr;
    });
    // Codec objects and FFmpeg's log callback live on: the module stays.
    codecs->setLog(forwardLog);
    loaded.store(codecs, std::memory_order_release);
    return *codecs;
}

bool MediaModule::isLoaded()
{
    return loaded.load(std::memory_order_acquire) != nullptr;
}

} // namespace jg
