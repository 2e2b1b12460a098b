/*
 * Draws the blurred shadow of a rounded card and keeps the image for later calls. shadow() packs
 * its arguments into a Key and asks the shared cache, handing it rendered() as the way to make a
 * new image. There the card's shape is drawn as a coverage mask, blurred as floats along the rows
 * and then the columns, and turned into black of varying alpha. rendered() takes its margin from
 * spread(), which callers use to place the image, so size and placement change together.
 */
#include "JournalGlimm/Style/ShadowCache.h"

#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/ImageCache.h"

#include <algorithm>
#include <cmath>
#include <QHashFunctions>
#include <QPainter>
#include <vector>

namespace jg::ShadowCache {

namespace {

// Holds every input rendered() reads, so two requests count as the same only if all six are equal.
// The doubles are compared exactly: widths 100 and 100.5 are different keys.
struct Key {
    double width, height, radius, blur, opacity, devicePixelRatio;

    bool operator==(const Key&) const = default;
};

// A field added to Key joins operator== by itself but has to be listed here by hand to count in
// the hash.
size_t qHash(const Key& key, size_t seed = 0)
{
    return qHashMulti(seed, key.width, key.height, key.radius, key.blur, key.opacity, key.devicePixelRatio);
}

// Shadows of a window's worth of differently sized cards fit many times over.
constexpr qsizetype cacheBytes = 32 * 1024 * 1024;

ImageCache<Key>& cache()
{
    // Never destroyed: painting may still happen while statics are torn down.
    static ImageCache<Key>* const images = new ImageCache<Key>(cacheBytes);
    return *images;
}

// A line blurred with a sampled Gaussian; exact for the small deviations
// where a box approximation has no room.
void gaussianLine(const float* in, float* out, int length, double sigma)
{
    const int reach = int(std::ceil(3 * sigma));
    std::vector<float> weights(std::size_t(2 * reach + 1));
    float total = 0;
    for (int k = -reach; k <= reach; ++k) {
        const float weight = float(std::exp(-double(k * k) / (2 * sigma * sigma)));
        weights[std::size_t(k + reach)] = weight;
        total += weight;
    }
    // The sampled weights do not add up to 1 by themselves; dividing by their sum makes them do
    // so, and the inside of a wide shape keeps its full strength.
    for (float& weight : weights) {
        weight /= total;
    }
    for (int i = 0; i < length; ++i) {
        float sum = 0;
        for (int k = std::max(-reach, -i); k <= std::min(reach, length - 1 - i); ++k) {
            sum += in[i + k] * weights[std::size_t(k + reach)];
        }
        out[i] = sum;
    }
}

// A line blurred by a running mean over 2 × reach + 1 values; outside the
// line counts as empty.
void boxLine(const float* in, float* out, int length, int reach)
{
    const float scale = 1.0f / float(2 * reach + 1);
    float sum = 0;
    for (int j = 0; j <= std::min(reach, length - 1); ++j) {
        sum += in[j];
    }
    for (int i = 0; i < length; ++i) {
        out[i] = sum * scale;
        if (i + reach + 1 < length) {
            sum += in[i + reach + 1];
        }
        if (i - reach >= 0) {
            sum -= in[i - reach];
        }
    }
}

// Three running means whose widths together match a Gaussian of `sigma`:
// linear time whatever the blur, so resizing a window full of cards stays
// smooth.
std::array<int, 3> boxReaches(double sigma)
{
    constexpr int passes = 3;
    // Each width must be odd to have a centre. For sigma 3 the ideal is the root of 37, about
    // 6.08, so lower is 5 and upper 7; lowerCount is 1.5 rounded to 2, giving widths 5, 5, 7 and
    // reaches 2, 2, 3.
    int lower = int(std::floor(std::sqrt(12 * sigma * sigma / passes + 1)));
    if (lower % 2 == 0) {
        --lower;
    }
    const int upper = lower + 2;
    const int lowerCount =
        int(std::lround((12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) /
                        (-4.0 * lower - 4)));
    std::array<int, 3> reaches{};
    for (int i = 0; i < passes; ++i) {
        reaches[std::size_t(i)] = ((i < lowerCount ? lower : upper) - 1) / 2;
    }
    return reaches;
}

void blurLine(std::vector<float>& line, std::vector<float>& scratch, double sigma)
{
    const int length = int(line.size());
    scratch.resize(line.size());
    if (sigma < 2) {
        gaussianLine(line.data(), scratch.data(), length, sigma);
        line.swap(scratch);
        return;
    }
    for (const int reach : boxReaches(sigma)) {
        boxLine(line.data(), scratch.data(), length, reach);
        // The result of each pass becomes the input of the next, and the last one ends up in line.
        line.swap(scratch);
    }
}

// Blurs the rows, then the columns, of a width × height field.
void blur(std::vector<float>& field, int width, int height, double sigma)
{
    std::vector<float> line(static_cast<std::size_t>(width));
    std::vector<float> scratch;
    for (int y = 0; y < height; ++y) {
        line.resize(std::size_t(width));
        std::copy_n(field.begin() + std::ptrdiff_t(y) * width, width, line.begin());
        blurLine(line, scratch, sigma);
        std::copy_n(line.begin(), width, field.begin() + std::ptrdiff_t(y) * width);
    }
    for (int x = 0; x < width; ++x) {
        line.resize(std::size_t(height));
        for (int y = 0; y < height; ++y) {
            line[std::size_t(y)] = field[std::size_t(y) * std::size_t(width) + std::size_t(x)];
        }
        blurLine(line, scratch, sigma);
        for (int y = 0; y < height; ++y) {
            field[std::size_t(y) * std::size_t(width) + std::size_t(x)] = line[std::size_t(y)];
        }
    }
}

QImage rendered(const Key& key)
{
    const double ratio = key.devicePixelRatio;
    // In device pixels: blur 10 at ratio 2 spreads 15, so the margin is 30 and a card 100 wide
    // gives an image 260 wide. The blur's tail, 3 × sigma = 30, just fits.
    const int margin = int(std::ceil(spread(key.blur) * ratio));
    const int width = int(std::ceil(key.width * ratio)) + 2 * margin;
    const int height = int(std::ceil(key.height * ratio)) + 2 * margin;

    QImage mask(width, height, QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The painter lives in its own block so that painting has ended before the mask is read.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(margin, margin);
        painter.scale(ratio, ratio);
        painter.fillPath(ContinuousCorners::roundedRect(QRectF(0, 0, key.width, key.height), key.radius),
                         Qt::black);
    }
    std::vector<float> field(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const uchar* row = mask.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            field[std::size_t(y) * std::size_t(width) + std::size_t(x)] = float(row[x]);
        }
    }
    blur(field, width, height, key.blur / 2 * ratio);

    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Full coverage of 255 at opacity 0.2 gives alpha 51.
            const double alpha = field[std::size_t(y) * std::size_t(width) + std::size_t(x)] * key.opacity;
            // Premultiplied black: only the alpha byte is set.
            row[x] = QRgb(std::clamp(int(alpha + 0.5), 0, 255)) << 24;
        }
    }
    shadow.setDevicePixelRatio(ratio);
    return shadow;
}

} // namespace

double spread(double blur)
{
    return std::ceil(1.5 * blur);
}

QImage shadow(const QSizeF& size, double radius, double blur, double opacity, double devicePixelRatio)
{
    const Key key{size.width(), size.height(), radius, blur, opacity, devicePixelRatio};
    return cache().image(key, [&] { return rendered(key); });
}

std::uint64_t blurCount()
{
    return cache().madeCount();
}

} // namespace jg::ShadowCache
