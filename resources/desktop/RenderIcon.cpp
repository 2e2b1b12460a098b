// Draws the application icon at one size, so the installed PNGs are always
// the SVG beside them. Usage: RenderIcon <icon.svg> <size> <out.png>
#include <cstdio>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: RenderIcon <icon.svg> <size> <out.png>\n", stderr);
        return 2;
    }
    // The build may run where no display is.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString source = QString::fromLocal8Bit(argv[1]);
    bool isNumber = false;
    const int size = QByteArray(argv[2]).toInt(&isNumber);
    QSvgRenderer renderer(source);
    if (!renderer.isValid() || !isNumber || size < 1) {
        std::fprintf(stderr, "RenderIcon: cannot draw %s at %s px\n", argv[1], argv[2]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "RenderIcon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
