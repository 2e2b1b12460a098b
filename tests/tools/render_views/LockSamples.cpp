// The lock screen and the lock's settings rows on a lock, settings and
// recorder of their own: the screen in each decoration, after a failed
// attempt and with a recording running, paused and being saved behind it;
// the rows with the lock off and on; the unlock dialog.
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Lock/LockScreenView.h"
#include "JournalGlimm/Lock/LockSettingsRows.h"
#include "JournalGlimm/Lock/UnlockDialog.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "RenderedViews.h"
#include "support/LockScreenBed.h"
#include "support/LogRecorder.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QVBoxLayout>

namespace jg::render {

namespace {

using State = RecorderStatus::State;

const QStringList screenStates = {
    QStringLiteral("playful"),   QStringLiteral("calm"),   QStringLiteral("minimal"), QStringLiteral("error"),
    QStringLiteral("recording"), QStringLiteral("paused"), QStringLiteral("saving")};

// What the views are drawn from, in the look its style comes with; a base
// of the page, so it outlives the views the page holds.
struct SampleBed {
    explicit SampleBed(const RenderContext& context)
    {
        bed.clock->setWallClock(context.now);
        bed.settings->adopt(context.style);
    }

    test::LockScreenBed bed;
};

class LockSample : protected SampleBed, public QWidget {
public:
    explicit LockSample(const RenderContext& context) : SampleBed(context) {}
};

class LockScreenSample : public LockSample {
public:
    explicit LockScreenSample(const RenderContext& context) : LockSample(context)
    {
        const QString state = context.options.value(QStringLiteral("state"), QStringLiteral("playful"));
        AppSettings& settings = *bed.settings;
        if (state == QLatin1String("playful")) {
            settings.setDecoration(DecorationLevel::playful);
            settings.setCompanion(GlimmCharacter::luna);
        } else if (state == QLatin1String("calm")) {
            settings.setDecoration(DecorationLevel::calm);
            settings.setCompanion(GlimmCharacter::pip);
        } else if (state == QLatin1String("minimal")) {
            settings.setDecoration(DecorationLevel::minimal);
        }
        bed.lock->setLocked(true);
        if (state == QLatin1String("error")) {
            bed.lock->unlock();
            bed.authenticator.answer(AuthError::withCode(AuthError::authenticationFailed));
            test::processEventsUntil([this] { return !bed.lock->isAuthenticating(); });
        } else if (state == QLatin1String("recording")) {
            bed.recorder.show(State::recording, 125);
        } else if (state == QLatin1String("paused")) {
            bed.recorder.show(State::paused, 42);
        } else if (state == QLatin1String("saving")) {
            bed.recorder.show(State::finishing, 42);
        }
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new LockScreenView(bed.inputs()));
    }
};

class LockRowsSample : public LockSample {
public:
    explicit LockRowsSample(const RenderContext& context) : LockSample(context)
    {
        bed.settings->setLockEnabled(context.options.value(QStringLiteral("state")) == QLatin1String("on"));
        auto* page = new SettingsPage;
        auto* section = new SettingsSection(L10n::string(QStringLiteral("App")), std::nullopt);
        section->content()->addWidget(new SettingsDivider);
        section->content()->addWidget(new LockSettingsRows(*bed.settings, *bed.lock));
        section->content()->addWidget(new SettingsDivider);
        page->column()->addWidget(section);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(page);
    }
};

// The title bar a desktop draws over the dialog, as wide as the dialog:
// its title cut in the middle when the bar has no room for it.
class TitleBarStandIn final : public QWidget {
public:
    explicit TitleBarStandIn(const UnlockDialog& dialog) : m_dialog(dialog) { setFixedHeight(28); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const bool dark = StyleEnvironment::isDark(this);
        painter.fillRect(rect(), Palette::rule().resolve(dark));
        QFont bold = font();
        bold.setBold(true);
        painter.setFont(bold);
        painter.setPen(Palette::ink().resolve(dark));
        const QRect room =
            rect().adjusted(UnlockDialog::titleBarRoom / 2, 0, -UnlockDialog::titleBarRoom / 2, 0);
        painter.drawText(room, Qt::AlignCenter,
                         QFontMetrics(bold).elidedText(m_dialog.shownTitle(), Qt::ElideMiddle, room.width()));
    }

private:
    const UnlockDialog& m_dialog;
};

// The unlock dialog at its narrowest, under a stand-in of its title bar:
// ready, while the login stack checks, and after a wrong password.
class UnlockDialogSample : public QWidget {
public:
    explicit UnlockDialogSample(const RenderContext& context)
    {
        const QString state = context.options.value(QStringLiteral("state"), QStringLiteral("ready"));
        // The name the application's title bars carry after the window's title.
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Journal Glimm"));
        auto* dialog = new UnlockDialog(QStringLiteral("ada"),
                                        L10n::string(QStringLiteral("unlock your journal")), this);
        dialog->setWindowFlags(Qt::Widget);
        if (state == QLatin1String("checking")) {
            dialog->setChecking(true);
        } else if (state == QLatin1String("refused")) {
            dialog->showMessage(*AppLock::message(AuthError::withCode(AuthError::authenticationFailed)),
                                true);
        }
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new TitleBarStandIn(*dialog));
        column->addWidget(dialog);
        column->addStretch(1);
        setFixedWidth(dialog->minimumWidth());
        setAutoFillBackground(true);
    }
};

} // namespace

std::unique_ptr<QWidget> makeUnlockDialogSample(const RenderContext& context)
{
    return std::make_unique<UnlockDialogSample>(context);
}

QList<RenderVariant> unlockDialogVariants(const RenderOptions& given)
{
    return variantsPerState(QStringLiteral("unlock-dialog"),
                            {QStringLiteral("ready"), QStringLiteral("checking"), QStringLiteral("refused")},
                            given);
}

std::unique_ptr<QWidget> makeLockScreenSample(const RenderContext& context)
{
    return std::make_unique<LockScreenSample>(context);
}

QList<RenderVariant> lockScreenVariants(const RenderOptions& given)
{
    return variantsPerState(QStringLiteral("lock-screen"), screenStates, given);
}

std::unique_ptr<QWidget> makeLockRowsSample(const RenderContext& context)
{
    return std::make_unique<LockRowsSample>(context);
}

QList<RenderVariant> lockRowsVariants(const RenderOptions& given)
{
    return variantsPerState(QStringLiteral("lock-rows"), {QStringLiteral("off"), QStringLiteral("on")},
                            given);
}

} // namespace jg::render
