// The least a launch can cost: a Qt Widgets program, linked to Qt alone, that
// shows a window of the given size and, once shown, reads every
// entries/<year>/<id>/entry.json of a library on one worker thread and parses
// each with QJsonDocument (keeping nothing), then quits. LaunchBench compares
// the application with it.
//   launch_floor <library> <width>x<height> [--bytes-only] [--bare]
// The window is the same kind of main window as the journal's, without any of
// its services: a menu bar of the same menus, a tool bar, a splitter with a
// list view beside a stacked area of a few labels and buttons, a proxy of the
// platform style, an application palette and the same font families. With
// --bare it is a plain QWidget.
// Lines on standard error, which LaunchBench times as they arrive:
//   floor: main entered at <ns> ns on the monotonic clock
//   floor: window exposed after <ms> ms
//   floor: library read <files> files, <bytes> bytes in <ms> ms
//   floor: memory VmRSS <kB> kB, VmHWM <kB> kB
#include <atomic>
#include <cstdio>
#include <memory>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpression>
#include <QSize>
#include <QSplitter>
#include <QStackedWidget>
#include <QStringListModel>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <thread>
#include <time.h>
#include <utility>
#include <vector>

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

// The menus of the journal's menu bar, with as many items each.
struct MenuSpec {
    const char* title;
    std::vector<std::pair<const char*, const char*>> items; // text, key sequence
};

const std::vector<MenuSpec> menus = {
    {"File",
     {{"New Recording", "Ctrl+R"},
      {"New Written Entry", "Ctrl+N"},
      {"Pause Recording", "Ctrl+Shift+P"},
      {"Day One Export...", ""},
      {"Apple Journal Export...", ""},
      {"Export Entry...", "Ctrl+E"},
      {"Export Journal...", "Ctrl+Shift+E"},
      {"Sync Now", "Ctrl+Shift+S"},
      {"Quit", "Ctrl+Q"}}},
    {"Edit",
     {{"Undo", "Ctrl+Z"},
      {"Redo", "Ctrl+Shift+Z"},
      {"Cut", "Ctrl+X"},
      {"Copy", "Ctrl+C"},
      {"Paste", "Ctrl+V"},
      {"Select All", "Ctrl+A"},
      {"Find Entries", "Ctrl+Shift+F"},
      {"Find in Entry", "Ctrl+F"},
      {"Find and Replace in Entry", "Ctrl+Alt+F"},
      {"Replace in Journal...", "Ctrl+Shift+H"},
      {"Settings...", "Ctrl+,"}}},
    {"View",
     {{"Toggle Sidebar", "Ctrl+Alt+S"},
      {"Home", "Ctrl+1"},
      {"Ask Your Journal", "Ctrl+Shift+A"},
      {"Weekly Reflection", ""},
      {"Jump To...", "Ctrl+K"},
      {"Lock Journal", "Ctrl+L"},
      {"Bigger Text", "Ctrl++"},
      {"Smaller Text", "Ctrl+-"}}},
    {"Entry",
     {{"Add Photo...", "Ctrl+Shift+I"},
      {"Manage Tags...", ""},
      {"Copy Text", "Ctrl+Shift+C"},
      {"Transcribe Again", ""},
      {"Tidy Again", ""},
      {"Show in Files", ""},
      {"Previous Entry", "Ctrl+Up"},
      {"Next Entry", "Ctrl+Down"},
      {"Delete Entry", "Ctrl+Backspace"}}},
    {"Help", {{"Journal Glimm Help", "F1"}, {"Check for Updates...", ""}, {"About Journal Glimm", ""}}},
};

QFont fontOf(const char* family, int pixels, QFont::Weight weight)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// A main window of the journal's kind with none of its services.
std::unique_ptr<QWidget> mainWindowFloor(QStringListModel& rows)
{
    auto window = std::make_unique<QMainWindow>();
    for (const MenuSpec& spec : menus) {
        QMenu* menu = window->menuBar()->addMenu(QString::fromLatin1(spec.title));
        for (const auto& [text, keys] : spec.items) {
            QAction* action = menu->addAction(QString::fromLatin1(text));
            action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        }
    }
    QToolBar* tools = window->addToolBar(QStringLiteral("Toolbar"));
    tools->setMovable(false);
    for (const char* text : {"Sidebar", "Record", "Write", "Search", "Appearance", "Sync"}) {
        tools->addAction(QString::fromLatin1(text));
    }

    auto* split = new QSplitter(Qt::Horizontal);
    auto* sidebar = new QListView;
    sidebar->setModel(&rows);
    sidebar->setUniformItemSizes(true);
    split->addWidget(sidebar);
    auto* pages = new QStackedWidget;
    auto* home = new QWidget;
    auto* layout = new QVBoxLayout(home);
    const auto label = [&](const char* text, const char* family, int pixels, QFont::Weight weight) {
        auto* made = new QLabel(QString::fromLatin1(text));
        made->setFont(fontOf(family, pixels, weight));
        made->setAlignment(Qt::AlignHCenter);
        layout->addWidget(made);
    };
    label("Thursday", "DejaVu Sans", 12, QFont::DemiBold);
    label("17", "DejaVu Serif", 44, QFont::Light);
    label("Good evening", "DejaVu Serif", 22, QFont::Normal);
    label("Press the button and tell me about your day.", "DejaVu Sans", 13, QFont::Normal);
    auto* buttons = new QHBoxLayout;
    for (const char* text : {"Record", "Write", "Import"}) {
        auto* button = new QPushButton(QString::fromLatin1(text));
        button->setFont(fontOf("DejaVu Sans", 13, QFont::Medium));
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    label("No entries yet", "DejaVu Sans", 11, QFont::Normal);
    pages->addWidget(home);
    pages->addWidget(new QLabel(QStringLiteral("Entry")));
    split->addWidget(pages);
    split->setSizes({280, 760});
    window->setCentralWidget(split);
    return window;
}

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
        std::fprintf(stderr, "usage: launch_floor <library> <width>x<height> [--bytes-only] [--bare]\n");
        return 2;
    }
    const QString library = arguments[1];
    const bool parse = !arguments.contains(QStringLiteral("--bytes-only"));

    QStringListModel rows;
    std::unique_ptr<QWidget> window;
    if (arguments.contains(QStringLiteral("--bare"))) {
        window = std::make_unique<QWidget>();
    } else {
        QApplication::setStyle(new QProxyStyle);
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Window, QColor(0xfa, 0xf7, 0xf0));
        palette.setColor(QPalette::Base, QColor(0xff, 0xfd, 0xf8));
        palette.setColor(QPalette::Text, QColor(0x2b, 0x26, 0x20));
        palette.setColor(QPalette::Highlight, QColor(0xd9, 0x8a, 0x3d));
        QApplication::setPalette(palette);
        window = mainWindowFloor(rows);
    }
    window->setWindowTitle(QStringLiteral("Launch floor"));
    window->resize(QSize(size[0].toInt(), size[1].toInt()));
    window->show();
    Floor floor(*window);

    std::thread reader([&floor, library, parse] {
        const Reading reading = readLibrary(library, parse);
        QMetaObject::invokeMethod(
            &floor, [&floor, reading] { floor.readingDone(reading); }, Qt::QueuedConnection);
    });
    const int status = QApplication::exec();
    reader.join();
    return status;
}
