// Renders a view of the application in each style and appearance into PNG
// files, for a person to look at and for changes to show what they did:
//
//   render_views --view paper-card --out DIR [--width W --height H]
//   render_views --list
//
// Writes DIR/<view>-<style>-<appearance>.png for paper, ink and midnight,
// light and dark. The output is the same bytes on every run: offscreen
// platform, DejaVu fonts, UTC, a fixed clock and no desktop settings.
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "RenderedViews.h"

#include <cstdio>
#include <ctime>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QTimeZone>

namespace {

using namespace jg;

const render::RenderedView* findView(const QString& name)
{
    for (const render::RenderedView& view : render::renderedViews()) {
        if (name == QLatin1String(view.name)) {
            return &view;
        }
    }
    return nullptr;
}

void printViews(FILE* to)
{
    for (const render::RenderedView& view : render::renderedViews()) {
        std::fprintf(to, "  %s (%dx%d)\n", view.name, view.size.width(), view.size.height());
    }
}

QImage rendered(const render::RenderedView& view, const render::RenderContext& context)
{
    const std::unique_ptr<QWidget> widget = view.make(context);
    StyleEnvironment::setAppStyle(widget.get(), context.style);
    StyleEnvironment::setColorScheme(widget.get(), context.scheme);
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->resize(context.size);
    widget->show();
    QCoreApplication::processEvents();

    QImage image(context.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image);
    return image;
}

// Whole pixels from 1 to 8192, or nothing.
std::optional<int> pixels(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value >= 1 && value <= 8192 ? std::optional(value) : std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "UTC");
    tzset();
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders a view in every style and appearance."));
    parser.addHelpOption();
    const QCommandLineOption viewOption(QStringLiteral("view"), QStringLiteral("The view to render."),
                                        QStringLiteral("name"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("The folder for the PNGs."),
                                       QStringLiteral("folder"));
    const QCommandLineOption widthOption(QStringLiteral("width"), QStringLiteral("Width in pixels."),
                                         QStringLiteral("pixels"));
    const QCommandLineOption heightOption(QStringLiteral("height"), QStringLiteral("Height in pixels."),
                                          QStringLiteral("pixels"));
    const QCommandLineOption listOption(QStringLiteral("list"), QStringLiteral("Lists the views."));
    parser.addOptions({viewOption, outOption, widthOption, heightOption, listOption});
    parser.process(app);

    if (parser.isSet(listOption)) {
        printViews(stdout);
        return 0;
    }
    const render::RenderedView* view = findView(parser.value(viewOption));
    if (view == nullptr || !parser.isSet(outOption)) {
        std::fprintf(stderr, "render_views: give --view and --out; the views are:\n");
        printViews(stderr);
        return 2;
    }
    const std::optional<int> width =
        parser.isSet(widthOption) ? pixels(parser.value(widthOption)) : std::optional(view->size.width());
    const std::optional<int> height =
        parser.isSet(heightOption) ? pixels(parser.value(heightOption)) : std::optional(view->size.height());
    if (!width || !height) {
        std::fprintf(stderr, "render_views: --width and --height take whole pixels from 1 to 8192\n");
        return 2;
    }
    for (const char* family : {"DejaVu Sans", "DejaVu Serif"}) {
        if (!QFontDatabase::hasFamily(QString::fromLatin1(family))) {
            std::fprintf(stderr, "render_views: %s is missing (install fonts-dejavu-core)\n", family);
            return 1;
        }
    }
    const QDir out(parser.value(outOption));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "render_views: cannot make %s\n", qPrintable(out.path()));
        return 1;
    }

    QFont plain(QStringLiteral("DejaVu Sans"));
    plain.setPixelSize(13);
    QApplication::setFont(plain);
    // Never the desktop's settings: the scheme of each render is forced.
    SystemLook look({.followsDesktop = false, .setsApplicationPalette = true});
    // A render is a still picture: spinners and other motion show their resting frame.
    look.setReduceMotionOverride(true);
    StyleEnvironment::setSystemLook(&look);
    const QDateTime now(QDate(2024, 5, 14), QTime(9, 41), QTimeZone::utc());

    for (const AppStyle style : AppStyles::allCases) {
        for (const ColorScheme scheme : ColorSchemes::allCases) {
            Palette::setStyle(style);
            look.setPreferredColorScheme(scheme);
            look.applyApplicationPalette();
            const QImage image = rendered(*view, {style, scheme, now, QSize(*width, *height)});
            const QString file = out.filePath(QStringLiteral("%1-%2-%3.png")
                                                  .arg(QLatin1String(view->name), AppStyles::rawValue(style),
                                                       ColorSchemes::rawValue(scheme)));
            if (!image.save(file, "PNG")) {
                std::fprintf(stderr, "render_views: cannot write %s\n", qPrintable(file));
                return 1;
            }
            std::printf("%s\n", qPrintable(file));
        }
    }
    StyleEnvironment::setSystemLook(nullptr);
    return 0;
}
