#include "JournalGlimm/MainWindow/DetailColumn.h"

#include "JournalGlimm/MainWindow/DeletedUndoChip.h"
#include "JournalGlimm/MainWindow/RecordingBar.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Style/Fade.h"
#include "JournalGlimm/Style/Motion.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <cmath>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPaintEvent>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace jg {

namespace {

// The column's own motions, told apart from any a page runs itself.
const QString motionName = QStringLiteral("detail-column-motion");
// How far the undo chip stands below its place.
const QString chipSinkName = QStringLiteral("undo-chip-sink");

// Runs `step` with the eased progress from 0 to 1 over `milliseconds`, then
// `done`. The motion belongs to `target` and goes with it.
void animate(QWidget* target, int milliseconds, std::function<void(double)> step,
             std::function<void()> done = {})
{
    auto* motion = new QVariantAnimation(target);
    motion->setObjectName(motionName);
    motion->setStartValue(0.0);
    motion->setEndValue(1.0);
    motion->setDuration(milliseconds);
    motion->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(motion, &QVariantAnimation::valueChanged, target,
                     [step = std::move(step)](const QVariant& value) { step(value.toDouble()); });
    QObject::connect(motion, &QVariantAnimation::finished, target, [motion, done = std::move(done)] {
        if (done) {
            done();
        }
        motion->deleteLater();
    });
    motion->start();
}

// Stops what still moves `widget` (its steps hold the effect about to be
// replaced) and gives it a fresh opacity effect at `opacity`.
QGraphicsOpacityEffect* fade(QWidget* widget, double opacity)
{
    for (QVariantAnimation* motion :
         widget->findChildren<QVariantAnimation*>(motionName, Qt::FindDirectChildrenOnly)) {
        motion->disconnect(widget);
        motion->stop();
        motion->deleteLater();
    }
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(opacity);
    widget->setGraphicsEffect(effect);
    return effect;
}

} // namespace

DetailColumn::Route DetailColumn::route(bool showingCalendar, const std::optional<QString>& selectedID,
                                        const std::function<bool(const QString&)>& isLoaded)
{
    if (showingCalendar) {
        return {Page::calendar, {}};
    }
    if (selectedID && isLoaded(*selectedID)) {
        return {Page::entry, *selectedID};
    }
    return {Page::home, {}};
}

bool DetailColumn::showsRecordingBar(RecorderStatus::State state, Page page)
{
    const bool running = state == RecorderStatus::State::recording || state == RecorderStatus::State::paused;
    return running && page != Page::home;
}

std::function<void()> DetailColumn::backToRecording(AppModel& model)
{
    return [&model] {
        model.setShowingCalendar(false);
        model.setSelectedID(std::nullopt);
    };
}

DetailColumn::DetailColumn(AppModel& model, const MainWindowViews& views, QWidget* parent)
    : QWidget(parent), m_model(model), m_views(views),
      m_bar(new RecordingBar(model.recording(), model.recordingActions(), backToRecording(model))),
      m_pages(new QWidget)
{
    setObjectName(QStringLiteral("detail"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    column->addWidget(m_pages, 1);
    m_bar->hide();
    m_pages->installEventFilter(this);

    connect(&model, &AppModel::selectedIDChanged, this, &DetailColumn::refresh);
    connect(&model, &AppModel::showingCalendarChanged, this, &DetailColumn::refresh);
    connect(&model, &AppModel::entriesChanged, this, &DetailColumn::refresh);
    connect(&model, &AppModel::deleteUndoChanged, this, &DetailColumn::refreshChip);
    connect(&model.recorderStatus(), &RecorderStatus::stateChanged, this, &DetailColumn::refreshBar);
    // What shows from the start is simply there; only later changes move.
    m_animates = false;
    refresh();
    m_animates = true;
}

void DetailColumn::refresh()
{
    const Route next = route(m_model.showingCalendar(), m_model.selectedID(),
                             [this](const QString& id) { return m_model.entry(id).has_value(); });
    if (!(next == m_route) || !m_page) {
        showPage(next);
    }
    refreshBar();
    refreshChip();
}

void DetailColumn::showPage(const Route& route)
{
    const bool first = !m_page;
    m_route = route;
    QWidget* page = nullptr;
    switch (route.page) {
    case Page::calendar:
        page = m_views.calendar(m_model, [this](const QString& id) { m_model.setSelectedID(id); });
        break;
    case Page::entry:
        page = m_views.entry(m_model, route.entryID);
        break;
    case Page::home:
        page = m_views.home(m_model);
        break;
    }
    page->setParent(m_pages);
    page->setGeometry(m_pages->rect());
    QWidget* leaving = m_page;
    m_page = page;
    reserveChipRoom();
    page->show();
    page->raise();
    if (first) {
        return;
    }
    // The pages cross-fade as pictures: the leaving page's picture fades
    // out over the new page. A page never fades under an effect of its own,
    // since a part of it that fades with its own (a shimmer, a panel coming
    // in) cannot be drawn inside another effect: Qt's painter refuses the
    // nested pass.
    if (leaving != nullptr) {
        leaving->raise();
        Fade::fadeOutPicture(leaving, pageLeaveMilliseconds / 1000.0, QEasingCurve::OutCubic);
        leaving->hide();
        leaving->deleteLater();
    }
    const double rise = StyleEnvironment::reducesMotion() ? 0 : pageRise;
    if (rise == 0) {
        return;
    }
    page->move(0, int(std::lround(rise)));
    animate(
        page, pageEnterMilliseconds,
        [page, rise](double t) { page->move(0, int(std::lround(rise * (1 - t)))); },
        [page] { page->move(0, 0); });
}

void DetailColumn::refreshBar()
{
    const bool shows = showsRecordingBar(m_model.recorderStatus().state(), m_route.page);
    if (shows == m_barShown) {
        return;
    }
    m_barShown = shows;
    if (!m_animates) {
        m_bar->setVisible(shows);
        return;
    }
    // The bar slides down from the top edge as it fades in, and back up as
    // it fades out; under reduce motion it only fades.
    const bool slides = !StyleEnvironment::reducesMotion();
    const int height = m_bar->sizeHint().height();
    QGraphicsOpacityEffect* effect = fade(m_bar, shows ? 0 : 1);
    const auto step = [this, effect, shows, slides, height](double t) {
        const double shown = shows ? t : 1 - t;
        effect->setOpacity(shown);
        if (slides) {
            m_bar->setMaximumHeight(int(std::lround(height * shown)));
        }
    };
    step(0);
    m_bar->setVisible(true);
    animate(m_bar, barMilliseconds, step, [this, shows] {
        // A newer change may have turned the bar round meanwhile.
        if (m_barShown != shows) {
            return;
        }
        m_bar->setGraphicsEffect(nullptr);
        m_bar->setMaximumHeight(QWIDGETSIZE_MAX);
        m_bar->setVisible(shows);
    });
}

// The chip rises from 8 px below its place while it fades in and sinks back
// as it fades out, easing out over 0.2 s; under reduced motion, or while the
// window is not on screen, it simply appears and goes.
void DetailColumn::refreshChip()
{
    const bool wanted = m_model.deleteUndo().has_value();
    if (wanted == bool(m_chip)) {
        return;
    }
    const bool moves = m_animates && !Motion::reduced() && window()->isVisible();
    if (wanted) {
        auto* chip = new DeletedUndoChip(
            m_model, [this] { m_model.undoDelete(); }, this);
        chip->resize(chip->sizeHint());
        chip->hide();
        auto* sink = new SpringAnimation(chip);
        sink->setObjectName(chipSinkName);
        connect(sink, &QVariantAnimation::valueChanged, chip,
                [this, chip](const QVariant& offset) { placeChip(chip, offset.toDouble()); });
        auto* fade = new Fade(chip, Motion::chipFade);
        m_chip = chip;
        sink->jumpTo(moves ? chipRise : 0);
        placeChip(chip, sink->value());
        chip->raise();
        fade->setShown(true, moves);
        if (moves) {
            sink->easeTo(0, Motion::chipFade, QEasingCurve::OutCubic);
        }
        reserveChipRoom();
        return;
    }
    DeletedUndoChip* leaving = m_chip;
    m_chip = nullptr;
    auto* fade = leaving->findChild<Fade*>(QString(), Qt::FindDirectChildrenOnly);
    // The page keeps the chip's room until the chip has gone.
    connect(fade, &Fade::hidden, this, &DetailColumn::reserveChipRoom);
    connect(fade, &Fade::hidden, leaving, &QObject::deleteLater);
    fade->setShown(false, moves);
    if (moves) {
        leaving->findChild<SpringAnimation*>(chipSinkName, Qt::FindDirectChildrenOnly)
            ->easeTo(chipRise, Motion::chipFade, QEasingCurve::OutCubic);
    }
}

void DetailColumn::placeChip(DeletedUndoChip* chip, double sunk)
{
    chip->move(chipPosition(chip) + QPoint(0, int(std::lround(sunk))));
}

int DetailColumn::chipRoom() const
{
    return m_chip ? height() - chipPosition(m_chip).y() : 0;
}

// Home's notices end at its foot, right under the chip; the entry page
// keeps its own actions at the side, clear of the chip, and needs all its
// height for the card.
void DetailColumn::reserveChipRoom()
{
    if (m_page) {
        m_page->setContentsMargins(0, 0, 0, m_route.page == Page::home ? chipRoom() : 0);
    }
}

QPoint DetailColumn::chipPosition(const DeletedUndoChip* chip) const
{
    const QRectF card = chip->cardRect();
    const double x = (width() - card.width()) / 2 - card.left();
    const double y = height() - chipBottomInset - card.bottom();
    return {int(std::lround(x)), int(std::lround(y))};
}

void DetailColumn::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Palette::paperDeep().resolve(StyleEnvironment::isDark(this)));
}

void DetailColumn::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (auto* chip : findChildren<DeletedUndoChip*>(Qt::FindDirectChildrenOnly)) {
        placeChip(chip, chip->findChild<SpringAnimation*>(chipSinkName, Qt::FindDirectChildrenOnly)->value());
    }
}

// Pages fill the column below the bar; a page still rising keeps its offset.
bool DetailColumn::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pages && event->type() == QEvent::Resize) {
        for (QWidget* page : m_pages->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            page->resize(m_pages->size());
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace jg
