/*
 * Draws the onboarding sheet from the shared flow, the account and the settings, and holds just
 * the widgets and animations needed for that. Signals from those three end either in refresh(),
 * which updates the header and the page on show, or in a handler that has showPage() build the
 * step's page anew and hand it to the stage. Clicks go the other way: they call the model or the
 * flow, and the page follows when the resulting signal comes back. Header and stage are made in
 * makeContent(), which the Restyler runs, so the pointers to them are replaced with every rebuild
 * of the content.
 */
#include "JournalGlimm/Onboarding/OnboardingView.h"

#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Onboarding/OnboardingAccountStep.h"
#include "JournalGlimm/Onboarding/OnboardingMicrophoneStep.h"
#include "JournalGlimm/Onboarding/PrimaryCapsule.h"
#include "JournalGlimm/Onboarding/StepDots.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/AccessibleHeading.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/Restyler.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/StylePicker.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRadialGradient>
#include <QShortcut>
#include <QShowEvent>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace jg {

namespace {

using Step = OnboardingFlow::Step;

constexpr double titleSize = 26;
constexpr double pickTextSize = 12;
constexpr int titleGap = 2;
constexpr int lineGap = 6;
constexpr int pickTextGap = 22;
constexpr int pickerGap = 10;
constexpr int bottomSpacerMinimum = 12;
constexpr int noteGap = 10;
constexpr double backSymbolGap = 4;

OnboardingFlow& flow()
{
    return OnboardingFlow::shared();
}

// The look adopting `style` would store: the welcome step previews it.
DecorationLevel adoptedDecoration(AppStyle style)
{
    // Every style but paper previews as calm. Minimal does not come out of here, so the welcome
    // step has a glow whatever is picked: 0.12 at its centre for paper, 0.07 otherwise.
    return style == AppStyle::paper ? DecorationLevel::playful : DecorationLevel::calm;
}

// Midnight adopts no companion and leaves the switch for the empty result; emblemLook() still
// supplies a symbol in that case.
std::optional<GlimmCharacter> adoptedCompanion(AppStyle style)
{
    switch (style) {
    case AppStyle::paper:
        return GlimmCharacter::luna;
    case AppStyle::ink:
        return GlimmCharacter::pip;
    case AppStyle::midnight:
        break;
    }
    return std::nullopt;
}

// Used both to measure and to paint the link, so the width asked for in sizeHint() fits the text
// that is drawn.
QFont backFont()
{
    return Typography::systemFont(OnboardingView::backTextSize);
}

} // namespace

// "Back" with its chevron in the soft ink, at half strength while disabled.
class BackLink final : public QAbstractButton {
public:
    BackLink()
    {
        setText(L10n::string(QStringLiteral("Back")));
        setCursor(Qt::PointingHandCursor);
        // A click does not take the focus, so it stays where it was and no underline appears; Tab
        // still reaches the link.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const double textWidth = QFontMetricsF(backFont()).horizontalAdvance(text());
        // Symbol, gap and text are rounded up, then 2 pixels are added because painting starts 1
        // pixel in. A text 27.3 wide gives 12 + 4 + 27.3 = 43.3, so 44 + 2 = 46.
        return {int(std::ceil(OnboardingView::backSymbolSide + backSymbolGap + textWidth)) + 2,
                OnboardingView::headerHeight};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) {
            painter.setOpacity(0.5);
        }
        const QColor color = Palette::inkSoft().resolve(StyleEnvironment::isDark(this));
        const double side = OnboardingView::backSymbolSide;
        // Centred vertically by hand: at a height of 22 the 12-pixel symbol starts at y = 5.
        Symbols::paint(painter, QRectF(1, (height() - side) / 2, side, side), QStringLiteral("chevron.left"),
                       color);
        QFont font = backFont();
        // The whole button is painted here and no style draws a focus frame, so the underline is
        // what shows keyboard focus.
        font.setUnderline(hasFocus());
        painter.setFont(font);
        painter.setPen(color);
        // Starts at x = 1 + 12 + 4 = 17. The rectangle runs past the right edge, which does no
        // harm to left-aligned text and keeps rounding from cutting it.
        painter.drawText(QRectF(1 + side + backSymbolGap, 0, width(), height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
};

// Holds the current step's page, shifted down by `offset` while it rises in.
class StepStage final : public QWidget {
public:
    // Takes over `page`, which must not be null, and lets go of the page before it. The stage
    // becomes the parent, so it also deletes the page when it goes itself.
    void setPage(QWidget* page)
    {
        if (m_page != nullptr) {
            // Hidden at once: a leaving page's capsule must not take Return.
            m_page->hide();
            // Deferred because the change may come from a click inside the old page: its button
            // must live until the click handler has returned.
            m_page->deleteLater();
        }
        m_page = page;
        page->setParent(this);
        place();
        // setParent() leaves a widget hidden, so the page has to be shown explicitly. Placing it
        // first means it appears at its final size.
        page->show();
    }
    void setOffset(double offset)
    {
        m_offset = offset;
        place();
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    void place()
    {
        if (m_page != nullptr) {
            // The page keeps the full size of the stage and is merely moved, so its layout does
            // not change during the rise. Offsets are rounded to whole pixels: 5.6 becomes 6.
            m_page->setGeometry(rect().translated(0, int(std::lround(m_offset))));
        }
    }

    QPointer<QWidget> m_page;
    double m_offset = 0;
};

// The header: Back at the left edge, the dots centred over the whole row.
class HeaderRow final : public QWidget {
public:
    // Both widgets become children of the row, which is why plain pointers to them are enough.
    HeaderRow(QWidget* back, QWidget* dots) : m_back(back), m_dots(dots)
    {
        setFixedHeight(OnboardingView::headerHeight);
        back->setParent(this);
        dots->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // Placed by hand rather than by a layout: the dots are centred from the row's width alone,
        // so hiding or resizing Back does not push them aside.
        const QSize backSize = m_back->sizeHint();
        m_back->setGeometry(0, (height() - backSize.height()) / 2, backSize.width(), backSize.height());
        const QSize dotsSize = m_dots->sizeHint();
        m_dots->setGeometry((width() - dotsSize.width()) / 2, (height() - dotsSize.height()) / 2,
                            dotsSize.width(), dotsSize.height());
    }

private:
    QWidget* m_back;
    QWidget* m_dots;
};

// The animations are created in the initialiser list and wired first, then the Restyler gets its
// builder, then the signals are connected.
OnboardingView::OnboardingView(AppModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_rise(new QVariantAnimation(this)),
      m_fade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("onboarding"));
    setFixedSize(sheetSize);
    for (QVariantAnimation* animation : {m_rise, m_fade}) {
        // Both animations run from 0 to 1, and their handlers turn that into an offset or an
        // opacity.
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setEasingCurve(QEasingCurve::OutCubic);
    }
    // Whole milliseconds: 0.22 s gives 220 and 0.15 s gives 150. Rounding keeps a product just
    // below the whole number from losing one.
    m_rise->setDuration(int(std::lround(stepSeconds * 1000)));
    m_fade->setDuration(int(std::lround(stateFadeSeconds * 1000)));
    connect(m_rise, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double progress = value.toDouble();
        if (m_stage != nullptr) {
            // Runs from 8 pixels down to 0: at a progress of 0.25 the page still sits 6 pixels
            // low.
            m_stage->setOffset(stepRise * (1 - progress));
        }
        if (m_page && m_page->graphicsEffect() != nullptr) {
            // The cast relies on the page's own effect being an opacity effect, the kind riseIn()
            // and fadeIn() set. Another kind of effect on the page itself would break it.
            static_cast<QGraphicsOpacityEffect*>(m_page->graphicsEffect())->setOpacity(progress);
        }
    });
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (m_page && m_page->graphicsEffect() != nullptr) {
            static_cast<QGraphicsOpacityEffect*>(m_page->graphicsEffect())->setOpacity(value.toDouble());
        }
    });
    // At full opacity the effect goes: it would draw nothing into a grab.
    for (QVariantAnimation* animation : {m_rise, m_fade}) {
        // stop() does not emit finished(), so this runs after a complete animation. A page
        // replaced midway keeps its effect and takes it along when it is deleted.
        connect(animation, &QVariantAnimation::finished, this, [this] {
            if (m_page) {
                m_page->setGraphicsEffect(nullptr);
            }
        });
    }

    AppSettings& settings = model.settings();
    // The builder ends in showPage(), which stops both animations, so they must exist before the
    // Restyler can call it.
    m_restyler = new Restyler(settings.activeStyle(), [this] { return makeContent(); });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_restyler);
    connect(&settings, &AppSettings::activeStyleChanged, this,
            [this] { m_restyler->setStyle(m_model.settings().activeStyle()); });
    // A new style builds the content afresh, as if the sheet came anew: the
    // flow, already begun, stays as it is.
    connect(m_restyler, &Restyler::restyled, this, [this] {
        // A hidden view skips this, as showEvent() begins onboarding when the sheet next comes up.
        if (isVisible()) {
            m_model.beginOnboarding();
        }
    });

    // Changes of step, account state or microphone replace the page. The other signals go to
    // refresh(), which keeps the page as long as its step is still the flow's.
    OnboardingFlow& shared = flow();
    connect(&shared, &OnboardingFlow::stepChanged, this, &OnboardingView::stepChanged);
    connect(&shared, &OnboardingFlow::styleSelectionChanged, this, &OnboardingView::refresh);
    connect(&shared, &OnboardingFlow::microphoneChanged, this, &OnboardingView::microphoneChanged);
    AccountController& account = model.account();
    connect(&account, &AccountController::stateChanged, this, &OnboardingView::accountChanged);
    connect(&account, &AccountController::isWorkingChanged, this, &OnboardingView::refresh);
    connect(&settings, &AppSettings::decorationInEffectChanged, this, &OnboardingView::refresh);
    connect(&settings, &AppSettings::visibleCompanionChanged, this, &OnboardingView::refresh);

    // The sheet cannot be dismissed; Escape ends onboarding on its last step
    // only, and does nothing before.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Reaches the shortcut from anywhere in the window, so Escape also works while a child widget
    // has the focus.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (flow().step() == Step::microphone) {
            m_model.finishOnboarding();
        }
    });
}

OnboardingView::~OnboardingView()
{
    // Once ~QWidget runs, the hideEvent() of this class is out of reach, so a view deleted while
    // shown is taken off the count here. After an ordinary hide m_counted is already false and
    // nothing is subtracted twice.
    if (m_counted) {
        flow().countSheetHidden();
    }
}

QAbstractButton* OnboardingView::backButton() const
{
    return m_back;
}

QWidget* OnboardingView::page() const
{
    return m_page;
}

PrimaryCapsule* OnboardingView::primary() const
{
    return m_primary;
}

StylePicker* OnboardingView::stylePicker() const
{
    // Null except on the welcome step: showPage() clears the pointer and welcomeStep() alone sets
    // it.
    return m_picker;
}

OnboardingEmblem* OnboardingView::emblem() const
{
    return m_emblem;
}

// MARK: - Reading the state

DecorationLevel OnboardingView::decorationShown() const
{
    if (flow().step() == Step::welcome) {
        return adoptedDecoration(flow().styleSelection());
    }
    // From the account step on, the stored settings count instead of the preview, so leaving the
    // welcome step can change the glow.
    return m_model.settings().decorationInEffect();
}

std::optional<GlimmCharacter> OnboardingView::companionShown() const
{
    if (flow().step() == Step::welcome) {
        return adoptedCompanion(flow().styleSelection());
    }
    return m_model.settings().visibleCompanion();
}

std::optional<double> OnboardingView::glowOpacity(DecorationLevel level)
{
    switch (level) {
    case DecorationLevel::playful:
        return 0.12;
    case DecorationLevel::calm:
        return 0.07;
    case DecorationLevel::minimal:
        break;
    }
    return std::nullopt;
}

// A given glyph takes the companion's place. Without one the symbol is still filled in, so
// midnight on the welcome step yields no companion and "sparkles".
OnboardingEmblem::Look OnboardingView::emblemLook(const std::optional<QString>& glyph, bool waving) const
{
    OnboardingEmblem::Look look;
    look.decoration = decorationShown();
    look.companion = glyph ? std::nullopt : companionShown();
    look.glyph = glyph.value_or(QStringLiteral("sparkles"));
    look.waving = waving;
    return look;
}

// The welcome step's companion waves; the microphone step shows its symbol.
OnboardingEmblem::Look OnboardingView::stepEmblemLook(OnboardingFlow::Step step) const
{
    switch (step) {
    case Step::welcome:
        return emblemLook(std::nullopt, true);
    case Step::account:
        break;
    case Step::microphone:
        return emblemLook(QStringLiteral("mic.fill"), false);
    }
    return emblemLook(std::nullopt, false);
}

bool OnboardingView::isAnimatingStep() const
{
    return m_rise->state() == QAbstractAnimation::Running;
}

bool OnboardingView::isFadingState() const
{
    return m_fade->state() == QAbstractAnimation::Running;
}

void OnboardingView::refresh()
{
    refreshHeader();
    // Catches up with a step whose page is not on show yet, without the rise.
    if (m_pageStep != flow().step()) {
        showPage(false);
    }
    // Comes after the possible page change, as showPage() replaces m_emblem and m_pageStep. On a
    // fresh page it sets the same look again.
    if (m_emblem) {
        m_emblem->setLook(stepEmblemLook(m_pageStep));
    }
    if (m_picker) {
        m_picker->setSelection(flow().styleSelection());
    }
    // The glow is painted by the view itself and follows decorationShown(), so a changed
    // decoration needs a repaint.
    update();
}

void OnboardingView::refreshHeader()
{
    // There is no header before makeContent() has run, and signals can call this at any time.
    if (m_dots == nullptr) {
        return;
    }
    const Step step = flow().step();
    m_dots->setCurrent(OnboardingFlow::rawValue(step));
    m_back->setVisible(step != Step::welcome);
    // While the account is working, Back stays visible but disabled, so the link cannot leave the
    // step in the middle of a request.
    m_back->setEnabled(!m_model.account().isWorking());
}

// MARK: - Building

QWidget* OnboardingView::makeContent()
{
    // Returned without a parent, for the caller to take over. Every call makes new widgets and
    // overwrites the members that point to the previous ones.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(sideInset, topInset, sideInset, bottomInset);
    column->setSpacing(0);
    m_header = makeHeader();
    column->addWidget(m_header);
    m_stage = new StepStage;
    m_stage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The stage gets all the height left over. In a sheet of 640 by 540 the margins and the header
    // leave it 576 by 480.
    column->addWidget(m_stage, 1);
    // Header and stage must be set by now: refreshHeader() and showPage() return without doing
    // anything when theirs is missing.
    refreshHeader();
    showPage(false);
    return content;
}

// Back at the left edge; the dots centred over the whole row whatever Back does.
QWidget* OnboardingView::makeHeader()
{
    m_back = new BackLink;
    // The click changes nothing in the view. The page and the dots follow when the flow reports
    // its new step.
    connect(m_back, &QAbstractButton::clicked, this, [this] { m_model.onboardingBack(); });
    m_dots = new StepDots(OnboardingFlow::rawValue(flow().step()), OnboardingFlow::stepCount);
    return new HeaderRow(m_back, m_dots);
}

QWidget* OnboardingView::makePage(Step step)
{
    switch (step) {
    case Step::welcome:
        return welcomeStep();
    case Step::account:
        return accountStep();
    case Step::microphone:
        return microphoneStep();
    }
    // Reached by no named step. An empty widget is returned rather than null because
    // StepStage::setPage() uses the page at once.
    return new QWidget;
}

QLabel* OnboardingView::title(const QString& text)
{
    auto* label = new TokenLabel(
        Palette::ink(), Typography::systemFont(titleSize, QFont::DemiBold, Typography::Design::serif));
    // Tells assistive technology that this label is a heading, which its font alone does not.
    AccessibleHeading::mark(label);
    label->setText(text);
    label->setAlignment(Qt::AlignHCenter);
    // A longer translation wraps onto more lines within the page instead of being cut off.
    label->setWordWrap(true);
    return label;
}

QLabel* OnboardingView::line(const QString& text)
{
    auto* label = new TokenLabel(Palette::inkSoft(), Typography::quote());
    label->setText(text);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

// Built like line() and in the same soft ink; the smaller font is the one difference.
QLabel* OnboardingView::note(const QString& text)
{
    auto* label = new TokenLabel(Palette::inkSoft(), Typography::small());
    label->setText(text);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

QWidget* OnboardingView::welcomeStep()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // shared_from_this() hands the emblem its own share of the clock. It requires that a shared
    // pointer already owns the model's clock and throws otherwise.
    m_emblem = new OnboardingEmblem(stepEmblemLook(Step::welcome), m_model.clock().shared_from_this());
    column->addWidget(m_emblem, 0, Qt::AlignHCenter);
    column->addSpacing(titleGap);
    column->addWidget(title(L10n::string(QStringLiteral("Welcome to Journal Glimm"))));
    column->addSpacing(lineGap);
    column->addWidget(
        line(L10n::string(QStringLiteral("Talk for as long as you like. Get a tidy journal entry."))));
    column->addSpacing(pickTextGap);
    auto* pick = new TokenLabel(Palette::inkSoft(), Typography::systemFont(pickTextSize, QFont::Medium));
    pick->setText(L10n::string(QStringLiteral("Pick the look of your journal.")));
    pick->setAlignment(Qt::AlignHCenter);
    pick->setWordWrap(true);
    column->addWidget(pick);
    column->addSpacing(pickerGap);
    // Seeded from the flow, so coming back to this step shows the earlier choice. The picker is a
    // descendant of the view and does not outlive the `this` it captured.
    m_picker = new StylePicker(flow().styleSelection(), true, [this](AppStyle style) { choose(style); });
    column->addWidget(m_picker, 0, Qt::AlignHCenter);
    // At least 12 pixels high and the one stretching item here, so it pushes the capsule and the
    // note to the bottom of the page.
    column->addSpacerItem(
        new QSpacerItem(0, bottomSpacerMinimum, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_primary = new PrimaryCapsule(L10n::string(QStringLiteral("Continue")));
    connect(m_primary, &QAbstractButton::clicked, this, [this] { m_model.onboardingPrimary(); });
    column->addWidget(m_primary, 0, Qt::AlignHCenter);
    column->addSpacing(noteGap);
    column->addWidget(note(L10n::string(QStringLiteral("You can change this anytime in Settings."))));
    return page;
}

QWidget* OnboardingView::accountStep()
{
    // The step lays the emblem out, but the view keeps a pointer to it so that refresh() can
    // change its look without building the page again.
    m_emblem = new OnboardingEmblem(stepEmblemLook(Step::account), m_model.clock().shared_from_this());
    auto* step = new OnboardingAccountStep(m_model, m_emblem);
    // The capsule belongs to the step's page. The view keeps a guarded pointer, which is replaced
    // with the next page.
    m_primary = step->primary();
    return step;
}

QWidget* OnboardingView::microphoneStep()
{
    // Shared with the view in the same way as on the account step.
    m_emblem = new OnboardingEmblem(stepEmblemLook(Step::microphone), m_model.clock().shared_from_this());
    auto* step = new OnboardingMicrophoneStep(m_model, m_emblem);
    m_primary = step->primary();
    return step;
}

namespace {

// A filter that is also a child of its field: it lives exactly as long as the field and needs no
// removal.
class ReturnSubmitter final : public QObject {
public:
    ReturnSubmitter(QObject* field, std::function<void()> submit)
        : QObject(field), m_submit(std::move(submit))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both the main key and the one on the number pad count. Every other key goes on to the
        // field as usual.
        if (key != Qt::Key_Return && key != Qt::Key_Enter) {
            return false;
        }
        // Submitting may replace the page that holds the field. The old page is deleted later, so
        // the field and this filter are still there when the call returns.
        m_submit();
        return true;
    }

private:
    std::function<void()> m_submit;
};

} // namespace

void OnboardingView::submitOnReturn(QLineEdit* field, std::function<void()> submit)
{
    // A second call for the same field adds a second filter. Qt asks the newest first, and as it
    // consumes the key the older one does not submit too.
    field->installEventFilter(new ReturnSubmitter(field, std::move(submit)));
}

// MARK: - Changes

void OnboardingView::choose(AppStyle style)
{
    // The flow comes first: setting the style may make the Restyler build the welcome page again,
    // and that page reads the selection from the flow.
    OnboardingFlow::shared().setStyleSelection(style);
    // Always, even for the card already chosen: the preview is set again.
    m_model.settings().setStyleOverride(style);
}

void OnboardingView::stepChanged()
{
    refreshHeader();
    // With reduced motion the new page appears in place, neither rising nor fading in.
    showPage(!StyleEnvironment::reducesMotion());
    update();
}

void OnboardingView::accountChanged()
{
    refreshHeader();
    // Both must be the account step. If the flow has moved on, the page for its new step is built
    // elsewhere and reads the account state then.
    if (m_pageStep != Step::account || flow().step() != Step::account) {
        return;
    }
    // The step is the same but what it offers depends on the account state, so its page is built
    // again and fades in where it stands, without the rise.
    showPage(false);
    fadeIn(m_page);
}

void OnboardingView::microphoneChanged()
{
    // The same double check as in accountChanged(): a change during another step needs no new
    // page.
    if (m_pageStep != Step::microphone || flow().step() != Step::microphone) {
        return;
    }
    showPage(false);
    fadeIn(m_page);
}

// Replaces the page with a new one for the flow's current step, even if that step is already on
// show.
void OnboardingView::showPage(bool animated)
{
    if (m_stage == nullptr) {
        return;
    }
    // Cleared by hand because the old page is deleted later, so the guarded pointers would go on
    // pointing into it. On steps without a picker, nothing else would reset m_picker.
    m_primary = nullptr;
    m_picker = nullptr;
    m_emblem = nullptr;
    // Stopped before m_page changes, so no tick meant for the old page reaches the new one.
    m_rise->stop();
    m_fade->stop();
    m_pageStep = flow().step();
    QWidget* page = makePage(m_pageStep);
    m_page = page;
    // An interrupted rise leaves the stage partway down; without this the new page would sit too
    // low.
    m_stage->setOffset(0);
    m_stage->setPage(page);
    // In a window that is not visible the page goes straight to its final state.
    if (animated && window()->isVisible()) {
        riseIn(page);
    }
    if (m_pageStep == Step::account) {
        focusAccountField();
    }
}

void OnboardingView::riseIn(QWidget* page)
{
    auto* effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0);
    page->setGraphicsEffect(effect);
    // Offset and opacity are set to their starting values before the animation starts, so the page
    // does not flash at its final place first.
    m_stage->setOffset(stepRise);
    m_rise->start();
}

void OnboardingView::fadeIn(QWidget* page)
{
    // Without a stage showPage() makes no page, so a null page can arrive here.
    if (page == nullptr || !window()->isVisible()) {
        return;
    }
    // The page takes over the effect. It goes when the animation finishes, or with the page if
    // that is replaced earlier.
    auto* effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0);
    page->setGraphicsEffect(effect);
    m_fade->start();
}

// Each call waits on its own and reads the state only when it wakes, so the
// last to wake focuses what the state asks for then.
void OnboardingView::focusAccountField()
{
    // The wake comes 0.08 s later, when the view may be gone; the guarded pointer is null then.
    const QPointer<OnboardingView> self(this);
    m_model.clock().scheduleWake(focusWaitSeconds, [self] {
        if (!self || flow().step() != Step::account) {
            return;
        }
        QString field;
        switch (self->m_model.account().state().kind()) {
        case AccountState::Kind::signedOut:
            field = QStringLiteral("onboarding-email");
            break;
        case AccountState::Kind::codeSent:
            field = QStringLiteral("onboarding-code");
            break;
        case AccountState::Kind::signedIn:
            // Signed in, there is no field to fill in, so the focus is taken from whichever child
            // still has it. A focus outside this view is left alone.
            if (QWidget* focused = self->focusWidget(); focused != nullptr && self->isAncestorOf(focused)) {
                focused->clearFocus();
            }
            return;
        }
        // Only the page on show: a page just replaced lingers until its
        // deferred delete and holds a field of the same name.
        QWidget* page = self->page();
        // Looks the field up by its object name, which must match the one the account step sets.
        // If none is found the focus stays as it is.
        if (auto* target = page == nullptr ? nullptr : page->findChild<QWidget*>(field)) {
            target->setFocus(Qt::OtherFocusReason);
        }
    });
}

// MARK: - Painting and counting

void OnboardingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool dark = StyleEnvironment::isDark(this);
    // The view paints its own paper, and under a decoration without a glow this is all it draws.
    painter.fillRect(rect(), Palette::paper().resolve(dark));
    const std::optional<double> glow = glowOpacity(decorationShown());
    if (!glow) {
        return;
    }
    const QColor accent = Palette::accent().resolve(dark);
    // The centre is given as shares of the size: 640 by 540 puts it at x = 320, y = 97.2.
    const QPointF centre(width() * glowCentre.x(), height() * glowCentre.y());
    QRadialGradient gradient(centre, glowRadius);
    gradient.setColorAt(0, Palette::withOpacity(accent, *glow));
    // Past the radius of 300 the gradient goes on with its last colour. That one is fully
    // transparent, so the whole sheet can be filled and the paper stays as it is further out.
    gradient.setColorAt(1, Palette::withOpacity(accent, 0));
    painter.fillRect(rect(), gradient);
}

void OnboardingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimized window is
    // restored. The sheet was not closed in between, so they do not count.
    if (event->spontaneous() || m_counted) {
        return;
    }
    m_counted = true;
    m_model.beginOnboarding();
    flow().countSheetShown();
    // Comes last, so that header and page match the flow as the two calls above leave it.
    refresh();
}

void OnboardingView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A hide without a counted show before it is ignored, so each decrease has its own increase.
    if (event->spontaneous() || !m_counted) {
        return;
    }
    m_counted = false;
    flow().countSheetHidden();
}

} // namespace jg
