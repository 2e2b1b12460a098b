/*
 * Shows one photo of an entry at a time in a dialog and lets the user step through, open or remove
 * it. The shown photo is remembered by file name and its position is looked up again whenever
 * needed, so photos added or removed before it cannot shift the sheet to another one. Stepping
 * changes the name, then the bar, then starts a picture load; the picture area reads the resulting
 * pixmap from the sheet when it paints. A change in the entry replaces the list, and closes the
 * sheet if the shown photo has gone.
 */
#include "JournalGlimm/Photos/PhotoPreviewSheet.h"

#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/L10n/ByteCountText.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Photos/AttachmentsController.h"
#include "JournalGlimm/Style/ActivitySpinner.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Style/Typography.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace jg {

namespace {

const QString imageKind = QStringLiteral("image");

// The picture fitted into the area with its padding, or a spinner while
// there is none.
class PictureArea final : public QWidget {
public:
    explicit PictureArea(const PhotoPreviewSheet& sheet) : m_sheet(sheet)
    {
        setMinimumSize(PhotoPreviewSheet::minimumPictureSize);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_spin.setInterval(ActivitySpinner::stepMilliseconds);
        // A tick only asks for a repaint; the spoke to draw comes from
        // ActivitySpinner::leadingSpokeNow() at paint time, so no animation step is stored here.
        connect(&m_spin, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    }

    QSize sizeHint() const override { return PhotoPreviewSheet::idealPictureSize; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const bool dark = StyleEnvironment::isDark(this);
        painter.fillRect(rect(), Palette::paperDeep().resolve(dark));
        const QPixmap& picture = m_sheet.picture();
        if (picture.isNull()) {
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF spinner(QPointF(width() / 2.0 - 8, height() / 2.0 - 8), QSizeF(16, 16));
            ActivitySpinner::paint(painter, spinner, Palette::inkSoft().resolve(dark),
                                   ActivitySpinner::leadingSpokeNow());
            // Painting starts the timer and the timer's repaints come back here, so the spinner
            // runs by itself until a paint finds a picture and stops it. The check keeps those
            // repaints from restarting the interval.
            if (!m_spin.isActive()) {
                m_spin.start();
            }
            return;
        }
        m_spin.stop();
        const int padding = PhotoPreviewSheet::picturePadding;
        const QSizeF room = QSizeF(size()) - QSizeF(2 * padding, 2 * padding);
        // The picture keeps its proportions and takes the largest size that fits, so a small one
        // is enlarged. In an area of 860 × 600 the room is 836 × 576; a 2400 × 1800 picture
        // becomes 768 × 576 and is drawn from (46, 12).
        const QSizeF fitted = QSizeF(picture.size()).scaled(room, Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                            fitted);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(target, picture, QRectF(picture.rect()));
    }

private:
    const PhotoPreviewSheet& m_sheet;
    QTimer m_spin;
};

// The rule between the picture and the bar.
class Hairline final : public QWidget {
public:
    Hairline() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), Palette::rule().resolve(StyleEnvironment::isDark(this)));
    }
};

// Previous or next: a chevron in ink, faded while it cannot move.
class ChevronButton final : public QToolButton {
public:
    ChevronButton(QString symbol, const QString& tip) : m_symbol(std::move(symbol))
    {
        setAutoRaise(true);
        setToolTip(tip);
        setAccessibleName(tip);
        setFixedSize(26, 24);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.35);
        // The insets leave a 14 × 14 square for the chevron within the 26 × 24 button.
        Symbols::paint(painter, QRectF(rect()).adjusted(6, 5, -6, -5), m_symbol,
                       Palette::ink().resolve(StyleEnvironment::isDark(this)));
    }

private:
    QString m_symbol;
};

} // namespace

PhotoPreviewSheet::PhotoPreviewSheet(AttachmentsController& controller, QString entryID, QString startName,
                                     QWidget* parent)
    : QDialog(parent), m_controller(controller), m_entryID(std::move(entryID)),
      m_current(std::move(startName))
{
    setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    m_pictureArea = new PictureArea(*this);
    auto* divider = new Hairline;

    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    m_previous =
        new ChevronButton(QStringLiteral("chevron.left"), L10n::string(QStringLiteral("Previous photo")));
    m_next = new ChevronButton(QStringLiteral("chevron.right"), L10n::string(QStringLiteral("Next photo")));
    m_caption = new TokenLabel(Palette::inkSoft(), Typography::small());
    m_remove = new QPushButton(L10n::string(QStringLiteral("Remove…")));
    m_open = new QPushButton(L10n::string(QStringLiteral("Open in Preview")));
    auto* done = new QPushButton(L10n::string(QStringLiteral("Done")));
    done->setDefault(true);
    // A QPushButton in a dialog is auto-default unless told otherwise, and would take over the
    // Return key when it gets the focus. Switching that off leaves Done as the default button.
    for (QPushButton* button : {m_remove, m_open, done}) {
        button->setAutoDefault(false);
    }
    done->setDefault(true);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addWidget(m_caption);
    row->addStretch(1);
    row->addWidget(m_remove);
    row->addWidget(m_open);
    row->addWidget(done);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_pictureArea, 1);
    column->addWidget(divider);
    column->addWidget(bar);

    connect(m_previous, &QToolButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { step(1); });
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_remove, &QPushButton::clicked, this, &PhotoPreviewSheet::requestRemoval);
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (index() < m_photos.size()) {
            m_controller.openInViewer(m_entryID, m_photos.at(index()).fileName);
        }
    });
    connect(&m_controller, &AttachmentsController::entriesChanged, this, &PhotoPreviewSheet::entryChanged);

    if (const std::optional<Entry> entry = m_controller.entry(m_entryID)) {
        m_photos = photos(*entry);
    }
    // Both look up the starting name in m_photos, so the list has to be filled first. An entry
    // that is not found leaves it empty: the caption and the photo's buttons are hidden and no
    // load is requested.
    refreshBar();
    load();
}

QString PhotoPreviewSheet::caption(const AttachmentInfo& info, int index, int total)
{
    QStringList parts{L10n::format(QStringLiteral("%d of %d"), qint64(index) + 1, qint64(total))};
    if (info.width && info.height) {
        parts.append(QString::number(*info.width) + QStringLiteral(" \u00d7 ") +
                     QString::number(*info.height));
    }
    parts.append(ByteCountText::file(info.byteSize));
    return parts.join(QStringLiteral(" \u00b7 "));
}

QList<AttachmentInfo> PhotoPreviewSheet::photos(const Entry& entry)
{
    QList<AttachmentInfo> images;
    for (const AttachmentInfo& info : entry.attachments) {
        if (info.kind == imageKind) {
            images.append(info);
        }
    }
    return images;
}

// Looks the name up afresh instead of keeping a number that a changed list would make stale. 0 is
// also the answer for an empty list, so the result has to be compared with m_photos.size() before
// it is used.
int PhotoPreviewSheet::index() const
{
    for (qsizetype position = 0; position < m_photos.size(); ++position) {
        if (m_photos.at(position).fileName == m_current) {
            return int(position);
        }
    }
    return 0;
}

void PhotoPreviewSheet::step(int offset)
{
    const int target = index() + offset;
    // Leaving before anything changes keeps a load already under way valid. With three photos,
    // position 2 and offset 1 give 3, which is past the end.
    if (target < 0 || target >= m_photos.size()) {
        return;
    }
    m_current = m_photos.at(target).fileName;
    refreshBar();
    load();
}

void PhotoPreviewSheet::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Palette::paper().resolve(StyleEnvironment::isDark(this)));
}

void PhotoPreviewSheet::keyPressEvent(QKeyEvent* event)
{
    // Handled at either end too, so the key never moves the focus.
    if (event->key() == Qt::Key_Left && event->modifiers() == Qt::NoModifier) {
        step(-1);
        return;
    }
    if (event->key() == Qt::Key_Right && event->modifiers() == Qt::NoModifier) {
        step(1);
        return;
    }
    QDialog::keyPressEvent(event);
}

// A change that drops the shown photo (removed here or by sync) closes the
// sheet; one that keeps it (another photo added) leaves it on that photo.
void PhotoPreviewSheet::entryChanged()
{
    const std::optional<Entry> entry = m_controller.entry(m_entryID);
    // An entry that no longer exists counts as one without photos.
    const QList<AttachmentInfo> now = entry ? photos(*entry) : QList<AttachmentInfo>{};
    if (now == m_photos) {
        return;
    }
    const bool kept = std::any_of(now.cbegin(), now.cend(),
                                  [this](const AttachmentInfo& info) { return info.fileName == m_current; });
    m_photos = now;
    if (!kept) {
        reject();
        return;
    }
    // The shown file is the same, so its picture stays, but its position and the total may differ:
    // losing the first of five while the third is shown turns 3 of 5 into 2 of 4.
    refreshBar();
}

void PhotoPreviewSheet::refreshBar()
{
    const int position = index();
    const bool shown = position < m_photos.size();
    m_previous->setEnabled(position > 0);
    // The size is signed, so an empty list gives 0 < -1 and the button stays off. With three
    // photos it goes off at position 2.
    m_next->setEnabled(position < m_photos.size() - 1);
    m_caption->setText(shown ? caption(m_photos.at(position), position, int(m_photos.size())) : QString());
    m_caption->setVisible(shown);
    m_remove->setVisible(shown);
    m_open->setVisible(shown);
    m_pictureArea->setAccessibleName(
        L10n::format(QStringLiteral("Photo %d of %d"), qint64(position) + 1, qint64(m_photos.size())));
}

void PhotoPreviewSheet::load()
{
    // Numbers this load so that a late answer can be told from the current one. Stepping twice
    // quickly starts loads 2 and 3; the answer to 2 finds m_loads at 3 and is dropped instead of
    // covering the newer photo. The number goes up even when no path is found, which also retires
    // the load before it.
    const quint64 load = ++m_loads;
    const int position = index();
    const std::optional<QString> path =
        position < m_photos.size() ? m_controller.url(m_entryID, m_current) : std::nullopt;
    if (!path) {
        m_picture = QPixmap();
        m_pictureArea->update();
        return;
    }
    ThumbnailCache& cache = m_controller.thumbnails();
    const QString content = ThumbnailCache::contentTag(m_photos.at(position), *path);
    const QString key = ThumbnailCache::key(m_entryID, m_current, previewPixels, content);
    // What the cache holds shows at once: the large picture, else the tile's.
    m_picture = cache.stored(key).value_or(
        cache.stored(ThumbnailCache::key(m_entryID, m_current, tilePixels, content)).value_or(QPixmap()));
    m_pictureArea->update();
    // The request is made even if a stored picture is already showing, since that may be only the
    // small one of the tile.
    cache.request(*path, key, previewPixels, this, [this, load](const QPixmap& picture) {
        if (load == m_loads) {
            m_picture = picture;
            m_pictureArea->update();
        }
    });
}

// The question comes after the sheet has gone, as a sheet of the main window.
void PhotoPreviewSheet::requestRemoval()
{
    if (index() >= m_photos.size()) {
        return;
    }
    // Both names are copied because the callback runs later, when the sheet may already be
    // deleted, and so must not reach its members. The guarded pointer covers the controller going
    // away during the wait.
    const QString fileName = m_photos.at(index()).fileName;
    const QString entryID = m_entryID;
    QPointer<AttachmentsController> controller(&m_controller);
    reject();
    m_controller.clock().scheduleWake(removalDelaySeconds, [controller, fileName, entryID] {
        if (controller) {
            controller->requestRemove(fileName, entryID);
        }
    });
}

} // namespace jg
