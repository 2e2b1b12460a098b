#include "JournalMedia/LibavHandles.h"

#include <QFile>

namespace jg {

namespace {

// Demuxers an audio file may be read with. Playlists, concatenation lists and
// image or network formats are refused, so a hostile file cannot make the
// reader open other files or URLs.
constexpr const char* audioFormats = "aac,mov,mp4,m4a,caf,mp3,wav,flac,ogg,aiff,w64,matroska,webm";

} // namespace

QByteArray LibavHandles::fileURL(const QString& path)
{
    return QByteArrayLiteral("file:") + QFile::encodeName(path);
}

LibavHandles::Input LibavHandles::openAudioFile(const QString& path, bool adts)
{
    AVDictionary* rawOptions = nullptr;
    av_dict_set(&rawOptions, "protocol_whitelist", "file", 0);
    av_dict_set(&rawOptions, "format_whitelist", audioFormats, 0);
    std::unique_ptr<AVDictionary*, void (*)(AVDictionary**)> options(&rawOptions, av_dict_free);
    const AVInputFormat* format = adts ? av_find_input_format("aac") : nullptr;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, fileURL(path).constData(), format, &rawOptions) < 0) {
        return nullptr;
    }
    Input input(context);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) {
        return nullptr;
    }
    return input;
}

} // namespace jg
