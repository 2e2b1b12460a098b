/*
 * Builds an opened libavcodec AAC encoder from the caller's settings, throwing at the first step
 * that fails, and turns libav status codes into readable text.
 */
#include "JournalMedia/AacEncoding.h"

#include <cerrno>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

namespace jg::AacEncoding {

Encoder openEncoder(int sampleRate, int channels, qint64 bitRate, Configuration configuration)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (codec == nullptr) {
        throw OpenFailed("no aac encoder", AVERROR_ENCODER_NOT_FOUND);
    }
    Encoder encoder(avcodec_alloc_context3(codec));
    if (!encoder) {
        throw OpenFailed("allocation", AVERROR(ENOMEM));
    }
    // The native encoder takes planar float only.
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->sample_rate = sampleRate;
    av_channel_layout_default(&encoder->ch_layout, channels);
    encoder->bit_rate = bitRate;
    encoder->profile = FF_PROFILE_AAC_LOW;
    encoder->time_base = AVRational{1, sampleRate};
    if (configuration == Configuration::inContainer) {
        // MP4-style files keep the decoder configuration in their header, so the encoder must put
        // it in extradata; avcodec_open2 acts on this flag, so it is set beforehand.
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    // Nothing above checks the arguments: a rate or channel layout the encoder refuses surfaces
    // here as a negative status.
    if (const int status = avcodec_open2(encoder.get(), codec, nullptr); status < 0) {
        throw OpenFailed("open", status);
    }
    return encoder;
}

QString errorText(int status)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(status, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace jg::AacEncoding
