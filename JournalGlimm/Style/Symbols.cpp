#include "JournalGlimm/Style/Symbols.h"

#include "JournalGlimm/Style/ImageCache.h"

#include <algorithm>
#include <cmath>
#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QSvgRenderer>

namespace jg::Symbols {

namespace {

// A symbol is named, never addressed by a path: the icon theme would load an
// absolute path as a file.
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/'));
}

QString resourcePath(const QString& name)
{
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

struct SymbolKey {
    QString name;
    int pixels; // the side in device pixels
    QRgb color;
    double devicePixelRatio;

    bool operator==(const SymbolKey&) const = default;
};

size_t qHash(const SymbolKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.pixels, key.color, key.devicePixelRatio);
}

// Symbols are small; a few hundred sizes and colours fit easily.
constexpr qsizetype symbolCacheBytes = 2 * 1024 * 1024;

ImageCache<SymbolKey>& symbolImages()
{
    // Never destroyed: painting may still happen while statics are torn down.
    static ImageCache<SymbolKey>* const images = new ImageCache<SymbolKey>(symbolCacheBytes);
    return *images;
}

// The symbol's shape in black (any opaque colour would do), or a null image.
QImage shape(const QString& name, int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (has(name)) {
        QSvgRenderer renderer(resourcePath(name));
        if (!renderer.isValid()) {
            return {};
        }
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        return image;
    }
    const QIcon themed = isPlainName(name) ? QIcon::fromTheme(name) : QIcon();
    if (themed.isNull()) {
        return {};
    }
    QPainter painter(&image);
    themed.paint(&painter, QRect(0, 0, pixels, pixels));
    return image;
}

QImage tinted(QImage image, const QColor& color)
{
    QPainter painter(&image);
    // Keeps the shape's coverage and replaces its colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

} // namespace

bool has(const QString& name)
{
    return isPlainName(name) && QFile::exists(resourcePath(name));
}

QImage image(const QString& name, double size, const QColor& color, double devicePixelRatio)
{
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    const int pixels = std::max(1, int(std::ceil(size * ratio)));
    const SymbolKey key{name, pixels, color.rgba(), ratio};
    QImage made = symbolImages().image(key, [&] {
        QImage symbol = shape(name, pixels);
        return symbol.isNull() ? symbol : tinted(std::move(symbol), color);
    });
    made.setDevicePixelRatio(ratio);
    return made;
}

bool paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color)
{
    const double side = std::min(rect.width(), rect.height());
    if (side <= 0) {
        return false;
    }
    const QImage symbol = image(name, side, color, painter.device()->devicePixelRatio());
    if (symbol.isNull()) {
        return false;
    }
    const QRectF square(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(square, symbol);
    painter.restore();
    return true;
}

} // namespace jg::Symbols
