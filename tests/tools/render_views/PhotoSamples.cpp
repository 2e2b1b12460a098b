// The photo views on a real model whose library holds one typed entry: the
// strip with two photos, with an add in progress, with a notice and with a
// photo whose file is missing, and the motion of a third photo arriving and
// of a photo's remove button under the pointer; the
// entry page while a drag of photos hovers it; and the preview sheet. The
// photos are painted here, and their thumbnails are decoded before the
// render, so every picture shows.
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/EntryPage/EntryPageView.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Photos/AttachmentsController.h"
#include "JournalGlimm/Photos/EntryPagePhotos.h"
#include "JournalGlimm/Photos/PhotoPreviewSheet.h"
#include "JournalGlimm/Photos/PhotoStripView.h"
#include "JournalGlimm/Photos/PhotoTile.h"
#include "RenderedViews.h"
#include "support/EntryPageSamples.h"
#include "support/ModelFixture.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QEventLoop>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QSemaphore>
#include <QVBoxLayout>

namespace jg::render {

namespace {

const QStringList stripStates = {QStringLiteral("two-tiles"), QStringLiteral("adding"),
                                 QStringLiteral("notice"), QStringLiteral("missing")};

// A landscape: sky, sun and two hills.
QImage landscape(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(0x7f, 0xb6, 0xe8));
    sky.setColorAt(1, QColor(0xf4, 0xd9, 0xb0));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xfb, 0xe0, 0x7a));
    painter.drawEllipse(QPointF(width * 0.72, height * 0.3), height * 0.1, height * 0.1);
    painter.setBrush(QColor(0x5d, 0x8a, 0x5a));
    painter.drawEllipse(QPointF(width * 0.2, height * 1.05), width * 0.55, height * 0.45);
    painter.setBrush(QColor(0x3f, 0x6e, 0x4a));
    painter.drawEllipse(QPointF(width * 0.85, height * 1.1), width * 0.5, height * 0.4);
    return image;
}

// A portrait: a cup on a table.
QImage portrait(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(image.rect(), QColor(0xe9, 0xdf, 0xd0));
    painter.fillRect(QRectF(0, height * 0.62, width, height * 0.38), QColor(0x9b, 0x6b, 0x46));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xf7, 0xf4, 0xee));
    painter.drawRoundedRect(QRectF(width * 0.28, height * 0.4, width * 0.44, height * 0.3), 30, 30);
    QRadialGradient coffee(QPointF(width * 0.5, height * 0.42), width * 0.2);
    coffee.setColorAt(0, QColor(0x8a, 0x55, 0x30));
    coffee.setColorAt(1, QColor(0x4a, 0x2c, 0x18));
    painter.setBrush(coffee);
    painter.drawEllipse(QPointF(width * 0.5, height * 0.42), width * 0.2, height * 0.035);
    return image;
}

// Makes `view` the whole of `sample`.
void fill(QWidget& sample, QWidget* view)
{
    auto* column = new QVBoxLayout(&sample);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(view);
}

// Runs the event loop until the cache holds the picture of `key`.
void decode(ThumbnailCache& cache, const QString& path, const QString& key, int pixels)
{
    QEventLoop loop;
    bool done = false;
    cache.request(path, key, pixels, &loop, [&](const QPixmap&) {
        done = true;
        loop.quit();
    });
    if (!done) {
        loop.exec();
    }
}

// A model with one typed entry, optionally with the two sample photos, each
// decoded at the sizes the views ask for.
class PhotoLibrary {
public:
    PhotoLibrary(const RenderContext& context, bool withPhotos)
    {
        PrivateScratch::setFolderOverride(m_fixture.folder(QStringLiteral("scratch")));
        m_fixture.clock = std::make_shared<test::FakeClock>(context.now);
        model = m_fixture.make();
        test::ModelFixture::waitUntilLoaded(*model);
        model->attachments().start();
        entryID = test::EntryPageSamples::add(
                      *model, test::EntryPageSamples::typed(QStringLiteral("2025-03-14_080000_abcde"),
                                                            context.now.addSecs(-3600)))
                      .id;
        if (!withPhotos) {
            return;
        }
        addPhoto(QStringLiteral("hills.jpg"), landscape(1600, 1200), context.now);
        addPhoto(QStringLiteral("cup.jpg"), portrait(900, 1200), context.now);
    }
    // Adds `image` as a photo of the entry, its thumbnails decoded at the
    // sizes the views ask for.
    void addPhoto(const QString& name, const QImage& image, const QDateTime& now)
    {
        const QString path = m_fixture.folder(QStringLiteral("photos")) + QLatin1Char('/') + name;
        image.save(path, "JPEG", 90);
        model->store()->addAttachment(path, entryID, std::nullopt, QStringLiteral("image"), now);
        model->reloadEntries();
        AttachmentsController& controller = model->attachments();
        const AttachmentInfo info = model->entry(entryID)->attachments.constLast();
        const QString stored = *controller.url(entryID, info.fileName);
        const QString content = ThumbnailCache::contentTag(info, stored);
        const int pixels = PhotoTile::maxPixels(PhotoTile::tileWidth(info), 1.0);
        decode(controller.thumbnails(), stored, ThumbnailCache::key(entryID, info.fileName, pixels, content),
               pixels);
        decode(controller.thumbnails(), stored,
               ThumbnailCache::key(entryID, info.fileName, PhotoPreviewSheet::previewPixels, content),
               PhotoPreviewSheet::previewPixels);
    }
    ~PhotoLibrary() { PrivateScratch::setFolderOverride(QString()); }

    test::ModelFixture m_fixture;
    std::unique_ptr<AppModel> model;
    QString entryID;
};

class PhotoStripSample final : public QWidget {
public:
    explicit PhotoStripSample(const RenderContext& context) : m_library(context, true)
    {
        AttachmentsController& controller = m_library.model->attachments();
        const QString state = context.options.value(QStringLiteral("state"));
        if (state == QLatin1String("adding")) {
            // The add stays under way: its copy waits behind a held job.
            controller.jobs().setMaxThreadCount(1);
            controller.jobs().start([gate = m_gate] { gate->acquire(); });
            controller.add(QStringList{QStringLiteral("/nowhere/photo.jpg")}, m_library.entryID);
        } else if (state == QLatin1String("missing")) {
            // The second photo's file has not arrived yet.
            const AttachmentInfo second = m_library.model->entry(m_library.entryID)->attachments.at(1);
            QFile::remove(*controller.url(m_library.entryID, second.fileName));
        } else if (state == QLatin1String("notice")) {
            controller.setNotice(AttachmentNotice{
                m_library.entryID, L10n::format(QStringLiteral("Couldn't add %@. Only photos can be added."),
                                                QStringLiteral("notes.txt"))});
        }
        m_strip = new PhotoStripView(m_library.model->attachments(), m_library.entryID);
        paperCardColumn(*this)->addWidget(m_strip);
    }
    ~PhotoStripSample() override
    {
        m_gate->release();
        delete m_strip;
    }

    // A third photo arriving in the shown row.
    void addPhoto(const RenderContext& context)
    {
        m_library.addPhoto(QStringLiteral("dunes.jpg"), landscape(1920, 1080), context.now);
        m_strip->refresh();
    }

    // The pointer coming onto the first photo.
    void hoverFirstPhoto()
    {
        QWidget* tile = m_strip->tiles().constFirst();
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QCoreApplication::sendEvent(tile, &enter);
    }

private:
    PhotoLibrary m_library;
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>(0);
    PhotoStripView* m_strip = nullptr;
};

// The entry page of an entry without photos while a drag of photos hovers it.
class PhotoDropSample final : public QWidget {
public:
    explicit PhotoDropSample(const RenderContext& context) : m_library(context, false)
    {
        m_library.model->attachments().setDropTargetID(m_library.entryID);
        m_page = new EntryPageView(m_library.model->entryPageSources(), m_library.entryID);
        EntryPagePhotos::place(*m_page, m_library.model->attachments());
        fill(*this, m_page);
    }
    ~PhotoDropSample() override { delete m_page; }

private:
    PhotoLibrary m_library;
    EntryPageView* m_page = nullptr;
};

class PhotoPreviewSample final : public QWidget {
public:
    explicit PhotoPreviewSample(const RenderContext& context) : m_library(context, true)
    {
        const QString first = m_library.model->entry(m_library.entryID)->attachments.first().fileName;
        m_sheet = new PhotoPreviewSheet(m_library.model->attachments(), m_library.entryID, first);
        m_sheet->setWindowFlags(Qt::Widget);
        fill(*this, m_sheet);
    }
    ~PhotoPreviewSample() override { delete m_sheet; }

private:
    PhotoLibrary m_library;
    PhotoPreviewSheet* m_sheet = nullptr;
};

} // namespace

std::unique_ptr<QWidget> makePhotoStripSample(const RenderContext& context)
{
    return std::make_unique<PhotoStripSample>(context);
}

QList<RenderVariant> photoStripVariants(const RenderOptions& given)
{
    return variantsPerState(QStringLiteral("photo-strip"), stripStates, given);
}

void insertPhotoIntoStrip(QWidget& view, const RenderContext& context)
{
    static_cast<PhotoStripSample&>(view).addPhoto(context);
}

void hoverFirstPhotoTile(QWidget& view, const RenderContext&)
{
    static_cast<PhotoStripSample&>(view).hoverFirstPhoto();
}

std::unique_ptr<QWidget> makePhotoDropSample(const RenderContext& context)
{
    return std::make_unique<PhotoDropSample>(context);
}

std::unique_ptr<QWidget> makePhotoPreviewSample(const RenderContext& context)
{
    return std::make_unique<PhotoPreviewSample>(context);
}

} // namespace jg::render
