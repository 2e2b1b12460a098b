// Renders a view of the application in each style and appearance into PNG
// files, for a person to look at and for changes to show what they did:
//
//   render_views --view paper-card --out DIR [--width W --height H]
//   render_views --view mascot --out DIR [--state done] [--time 0.3]
//                [--character pip] [--decoration calm] [--level 0.6]
//   render_views --view account --out DIR --language id
//   render_views --view sidebar-motion --out DIR --at 0,0.1,0.4 [--reduce-motion]
//   render_views --view sidebar-motion --out DIR --frames 8
//   render_views --list
//
// Writes DIR/<view>-<style>-<appearance>.png for paper, ink and midnight,
// light and dark; a view that draws states writes its own set (the mascot:
// each state, companion, decoration and appearance, narrowed by the options
// given). The output is the same bytes on every run: offscreen platform,
// DejaVu fonts, English unless --language says otherwise, UTC, a fixed clock and no desktop settings.
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "RenderedViews.h"
#include "support/AnimationFrames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QTimeZone>
#include <stdexcept>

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

std::unique_ptr<QWidget> shown(const render::RenderedView& view, const render::RenderContext& context)
{
    std::unique_ptr<QWidget> widget = view.make(context);
    StyleEnvironment::setAppStyle(widget.get(), context.style);
    StyleEnvironment::setColorScheme(widget.get(), context.scheme);
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->resize(context.size);
    widget->show();
    QCoreApplication::processEvents();
    return widget;
}

QImage rendered(const render::RenderedView& view, const render::RenderContext& context)
{
    return test::grabbed(*shown(view, context));
}

// Pictures of the view's change at each of `times` (milliseconds after it),
// or at `frames` even steps over its longest animation, end included.
QList<QPair<int, QImage>> renderedMotion(const render::RenderedView& view,
                                         const render::RenderContext& context, QList<int> times, int frames)
{
    const std::unique_ptr<QWidget> widget = shown(view, context);
    view.change(*widget, context);
    if (frames > 0) {
        const int longest = test::longestAnimation(*widget);
        for (int frame = 0; frame < frames; ++frame) {
            times.append(frames == 1 ? longest : longest * frame / (frames - 1));
        }
    }
    std::sort(times.begin(), times.end());
    QList<QPair<int, QImage>> pictures;
    // In rising order: an animation moved to its end is over.
    for (const int time : std::as_const(times)) {
        test::seekAnimations(*widget, time);
        pictures.append({time, test::grabbed(*widget)});
    }
    return pictures;
}

// Seconds after the change, separated by commas, as whole milliseconds.
std::optional<QList<int>> moments(const QString& text)
{
    QList<int> times;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double seconds = part.trimmed().toDouble(&ok);
        if (!ok || seconds < 0 || seconds > 60) {
            return std::nullopt;
        }
        times.append(int(std::lround(seconds * 1000)));
    }
    return times;
}

// One picture per style and appearance.
QList<render::RenderVariant> styleVariants(const render::RenderedView& view,
                                           const render::RenderOptions& given)
{
    QList<render::RenderVariant> variants;
    for (const AppStyle style : AppStyles::allCases) {
        for (const ColorScheme scheme : ColorSchemes::allCases) {
            variants.append({QStringLiteral("%1-%2-%3")
                                 .arg(QLatin1String(view.name), AppStyles::rawValue(style),
                                      ColorSchemes::rawValue(scheme)),
                             style, scheme, given});
        }
    }
    return variants;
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
    const QCommandLineOption languageOption(QStringLiteral("language"),
                                            QStringLiteral("The interface language, en (default) or id."),
                                            QStringLiteral("code"));
    const QCommandLineOption atOption(QStringLiteral("at"),
                                      QStringLiteral("Seconds after the view's change to render, by commas."),
                                      QStringLiteral("seconds"));
    const QCommandLineOption framesOption(QStringLiteral("frames"),
                                          QStringLiteral("Frames to render evenly over the view's change."),
                                          QStringLiteral("count"));
    const QCommandLineOption reduceMotionOption(QStringLiteral("reduce-motion"),
                                                QStringLiteral("Render the change with motion reduced."));
    parser.addOptions({viewOption, outOption, widthOption, heightOption, listOption, languageOption, atOption,
                       framesOption, reduceMotionOption});
    // Options of views that draw states; each narrows the set they write.
    const QList<QCommandLineOption> stateOptions = {
        {QStringLiteral("state"), QStringLiteral("The state to draw (all when not given)."),
         QStringLiteral("name")},
        {QStringLiteral("time"), QStringLiteral("Seconds into the state."), QStringLiteral("seconds")},
        {QStringLiteral("character"), QStringLiteral("The companion (both when not given)."),
         QStringLiteral("name")},
        {QStringLiteral("decoration"), QStringLiteral("The decoration level (all when not given)."),
         QStringLiteral("level")},
        {QStringLiteral("level"), QStringLiteral("The voice level, 0 to 1."), QStringLiteral("level")},
    };
    parser.addOptions(stateOptions);
    parser.process(app);
    // Texts in the language asked for (English by default) whatever the
    // desktop's languages, read from no preferences.
    const QString language = parser.value(languageOption);
    if (!language.isEmpty() && language != QLatin1String("en") && language != QLatin1String("id")) {
        std::fprintf(stderr, "render_views: --language takes en or id\n");
        return 2;
    }
    L10n::setLaunchLanguage(language == QLatin1String("id") ? AppLanguage::id : AppLanguage::en);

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
    render::RenderOptions given;
    for (const QCommandLineOption& option : stateOptions) {
        const QString name = option.names().constFirst();
        if (parser.isSet(name)) {
            given.insert(name, parser.value(name));
        }
    }
    QList<render::RenderVariant> variants;
    try {
        variants = view->variants ? view->variants(given) : styleVariants(*view, given);
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "render_views: %s does not name a choice of %s\n", error.what(), view->name);
        return 2;
    }
    const bool motion = parser.isSet(atOption) || parser.isSet(framesOption);
    const std::optional<QList<int>> times =
        parser.isSet(atOption) ? moments(parser.value(atOption)) : std::optional(QList<int>());
    const int frames = parser.isSet(framesOption) ? parser.value(framesOption).toInt() : 0;
    if (!times || frames < 0 || frames > 240) {
        std::fprintf(stderr, "render_views: --at takes seconds from 0 to 60, --frames a count up to 240\n");
        return 2;
    }
    if (motion && !view->change) {
        std::fprintf(stderr, "render_views: %s has no motion to render\n", view->name);
        return 2;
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

    const auto save = [&](const QImage& image, const QString& stem) {
        const QString file = out.filePath(stem + QStringLiteral(".png"));
        if (!image.save(file, "PNG")) {
            std::fprintf(stderr, "render_views: cannot write %s\n", qPrintable(file));
            return false;
        }
        std::printf("%s\n", qPrintable(file));
        return true;
    };
    for (const render::RenderVariant& variant : std::as_const(variants)) {
        // A view that draws motion as a still of its moving frame asks for
        // it with the "motion" option "full"; a change is rendered moving
        // unless --reduce-motion says otherwise.
        const bool full = motion ? !parser.isSet(reduceMotionOption)
                                 : variant.options.value(QStringLiteral("motion")) == QLatin1String("full");
        look.setReduceMotionOverride(!full);
        Palette::setStyle(variant.style);
        look.setPreferredColorScheme(variant.scheme);
        look.applyApplicationPalette();
        const render::RenderContext context{variant.style, variant.scheme, now, QSize(*width, *height),
                                            variant.options};
        if (!motion) {
            if (!save(rendered(*view, context), variant.stem)) {
                return 1;
            }
            continue;
        }
        for (const auto& [time, image] : renderedMotion(*view, context, *times, frames)) {
            if (!save(image,
                      QStringLiteral("%1-at-%2ms").arg(variant.stem).arg(time, 4, 10, QLatin1Char('0')))) {
                return 1;
            }
        }
    }
    StyleEnvironment::setSystemLook(nullptr);
    return 0;
}
