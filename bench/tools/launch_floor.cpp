// The least a launch can cost: a bare Qt Widgets program, linked to Qt alone,
// that shows a plain window of the given size and, once shown, reads every
// entries/<year>/<id>/entry.json of a library on one worker thread and parses
// each with QJsonDocument (keeping nothing), then quits. LaunchBench compares
// the application with it.
//   launch_floor <library> <width>x<height> [--bytes-only]
// Lines on standard error, which LaunchBench times as they arrive:
//   floor: main entered at <ns> ns on the monotonic clock
//   floor: window exposed after <ms> ms
//   floor: library read <files> files, <bytes> bytes in <ms> ms
//   floor: memory VmRSS <kB> kB, VmHWM <kB> kB
#include <atomic>
#include <cstdio>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSize>
#include <QWidget>
#include <QWindow>
#include <thread>
#include <time.h>

namespace {

QElapsedTimer sinceStart;

struct Reading {
    qint64 files = 0;
    qint64 bytes = 0;
    double milliseconds = 0;
};

Reading readLibrary(const QString& library, bool parse)
{
    QElapsedTimer timer;
    timer.start();
    Reading reading;
    const QDir entries(library + QStringLiteral("/entries"));
    for (const QString& year : entries.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir yearFolder(entries.filePath(year));
        for (const QString& id : yearFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            QFile file(yearFolder.filePath(id) + QStringLiteral("/entry.json"));
            if (!file.open(QIODevice::ReadOnly)) {
                continue;
            }
            const QByteArray bytes = file.readAll();
            if (parse && QJsonDocument::fromJson(bytes).isNull()) {
                std::fprintf(stderr, "floor: cannot parse %s\n", qPrintable(file.fileName()));
            }
            ++reading.files;
            reading.bytes += bytes.size();
        }
    }
    reading.milliseconds = double(timer.nsecsElapsed()) / 1e6;
    return reading;
}

QString memory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return QStringLiteral("VmRSS 0 kB, VmHWM 0 kB");
    }
    const QString text = QString::fromLatin1(status.readAll());
    const auto field = [&](const QString& name) {
        const QRegularExpressionMatch match =
            QRegularExpression(u'^' + name + QStringLiteral(":\\s*(\\d+) kB"),
                               QRegularExpression::MultilineOption)
                .match(text);
        return match.hasMatch() ? match.captured(1) : QStringLiteral("0");
    };
    return QStringLiteral("VmRSS %1 kB, VmHWM %2 kB")
        .arg(field(QStringLiteral("VmRSS")), field(QStringLiteral("VmHWM")));
}

// Quits once the window was exposed and the library read, whichever is last.
class Floor : public QObject {
public:
    explicit Floor(QWidget& window) : m_window(window) { window.windowHandle()->installEventFilter(this); }

    void readingDone(const Reading& reading)
    {
        std::fprintf(stderr, "floor: library read %lld files, %lld bytes in %.1f ms\n", reading.files,
                     reading.bytes, reading.milliseconds);
        m_read = true;
        finishWhenDone();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && !m_exposed && m_window.windowHandle()->isExposed()) {
            m_exposed = true;
            std::fprintf(stderr, "floor: window exposed after %.1f ms\n",
                         double(sinceStart.nsecsElapsed()) / 1e6);
            finishWhenDone();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void finishWhenDone()
    {
        if (m_exposed && m_read) {
            std::fprintf(stderr, "floor: memory %s\n", qPrintable(memory()));
            QApplication::quit();
        }
    }

    QWidget& m_window;
    bool m_exposed = false;
    bool m_read = false;
};

} // namespace

int main(int argc, char** argv)
{
    timespec entered{};
    clock_gettime(CLOCK_MONOTONIC, &entered);
    std::fprintf(stderr, "floor: main entered at %lld ns on the monotonic clock\n",
                 static_cast<long long>(entered.tv_sec) * 1'000'000'000 + entered.tv_nsec);
    sinceStart.start();
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const QStringList size = arguments.value(2).split(u'x');
    if (arguments.size() < 3 || size.size() != 2) {
        std::fprintf(stderr, "usage: launch_floor <library> <width>x<height> [--bytes-only]\n");
        return 2;
    }
    const QString library = arguments[1];
    const bool parse = !arguments.contains(QStringLiteral("--bytes-only"));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Launch floor"));
    window.resize(QSize(size[0].toInt(), size[1].toInt()));
    window.show();
    Floor floor(window);

    std::thread reader([&floor, library, parse] {
        const Reading reading = readLibrary(library, parse);
        QMetaObject::invokeMethod(
            &floor, [&floor, reading] { floor.readingDone(reading); }, Qt::QueuedConnection);
    });
    const int status = QApplication::exec();
    reader.join();
    return status;
}
