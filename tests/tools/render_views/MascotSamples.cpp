// The mascot in one state at an exact moment, for each companion, decoration
// and appearance (the scene of the reference pictures); the companion picker
// and the speech bubble around it.
#include "JournalGlimm/Mascot/CompanionPicker.h"
#include "JournalGlimm/Mascot/GlimmSpeechBubble.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "RenderedViews.h"
#include "support/MascotScene.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>
#include <stdexcept>

namespace jg::render {

namespace {

class MascotSample : public QWidget {
public:
    explicit MascotSample(const test::MascotScene::Shot& shot) : m_shot(shot) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        test::MascotScene::Shot shot = m_shot;
        shot.scheme = StyleEnvironment::isDark(this) ? ColorScheme::dark : ColorScheme::light;
        test::MascotScene::paint(painter, shot, size());
    }

private:
    test::MascotScene::Shot m_shot;
};

template <class Value, std::size_t count>
QList<Value> chosen(const RenderOptions& given, const QString& option, const Value (&allCases)[count],
                    std::optional<Value> (*parse)(const QString&))
{
    if (!given.contains(option)) {
        return QList<Value>(std::begin(allCases), std::end(allCases));
    }
    const std::optional<Value> value = parse(given.value(option));
    if (!value) {
        throw std::invalid_argument(qPrintable(QStringLiteral("--%1 %2").arg(option, given.value(option))));
    }
    return {*value};
}

std::optional<double> number(const RenderOptions& given, const QString& option)
{
    if (!given.contains(option)) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(given.value(option), &ok);
    if (!ok) {
        throw std::invalid_argument(qPrintable(QStringLiteral("--%1 %2").arg(option, given.value(option))));
    }
    return value;
}

test::MascotScene::Shot shotOf(const RenderOptions& options)
{
    test::MascotScene::Shot shot;
    shot.state = *GlimmStates::fromCaseName(options.value(QStringLiteral("state")));
    shot.character = *GlimmCharacters::fromRawValue(options.value(QStringLiteral("character")));
    shot.decoration = *DecorationLevels::fromRawValue(options.value(QStringLiteral("decoration")));
    shot.time = number(options, QStringLiteral("time"));
    shot.level = number(options, QStringLiteral("level")).value_or(shot.level);
    return shot;
}

} // namespace

std::unique_ptr<QWidget> makeMascotSample(const RenderContext& context)
{
    return std::make_unique<MascotSample>(shotOf(context.options));
}

QList<RenderVariant> mascotVariants(const RenderOptions& given)
{
    // Checked here, so that a wrong number stops the tool before any file.
    number(given, QStringLiteral("time"));
    number(given, QStringLiteral("level"));
    QList<RenderVariant> variants;
    for (const GlimmState state :
         chosen(given, QStringLiteral("state"), GlimmStates::allCases, &GlimmStates::fromCaseName)) {
        for (const GlimmCharacter character :
             chosen(given, QStringLiteral("character"), GlimmCharacters::allCases,
                    &GlimmCharacters::fromRawValue)) {
            for (const DecorationLevel decoration :
                 chosen(given, QStringLiteral("decoration"), DecorationLevels::allCases,
                        &DecorationLevels::fromRawValue)) {
                for (const ColorScheme scheme : ColorSchemes::allCases) {
                    RenderOptions options = given;
                    options.insert(QStringLiteral("state"), GlimmStates::caseName(state));
                    options.insert(QStringLiteral("character"), GlimmCharacters::rawValue(character));
                    options.insert(QStringLiteral("decoration"), DecorationLevels::rawValue(decoration));
                    const QString stem =
                        QStringLiteral("mascot-%1-%2-%3-%4")
                            .arg(GlimmStates::caseName(state), GlimmCharacters::rawValue(character),
                                 DecorationLevels::rawValue(decoration), ColorSchemes::rawValue(scheme));
                    variants.append({stem, AppStyle::paper, scheme, options});
                }
            }
        }
    }
    return variants;
}

std::unique_ptr<QWidget> makeCompanionPickerSample(const RenderContext&)
{
    auto page = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(page.get());
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(new CompanionPicker({[] { return GlimmCharacter::pip; },
                                           [](GlimmCharacter) {
                                           }}),
                      0, Qt::AlignLeft | Qt::AlignTop);
    return page;
}

std::unique_ptr<QWidget> makeSpeechBubbleSample(const RenderContext&)
{
    auto page = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(page.get());
    layout->setContentsMargins(12, 4, 12, 4);
    layout->setSpacing(0);
    for (const char* text :
         {"Hi! Press the button and tell me about your day.",
          "A longer greeting wraps onto more lines, and the bubble and its border grow downward "
          "while the tail stays where it was."}) {
        auto* bubble = new GlimmSpeechBubble(QString::fromUtf8(text));
        bubble->setFixedSize(bubble->sizeHint());
        layout->addWidget(bubble, 0, Qt::AlignLeft | Qt::AlignTop);
    }
    layout->addStretch();
    return page;
}

} // namespace jg::render
