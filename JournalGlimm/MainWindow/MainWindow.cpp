#include "JournalGlimm/MainWindow/MainWindow.h"

#include "JournalCore/Support/Log.h"
#include "JournalGlimm/EntryPage/EntryFindCommands.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Sidebar/SidebarView.h"

#include <QPointer>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

namespace jg {

MainWindow::MainWindow(AppModel& model, QStringList launchArguments, QWidget* parent)
    : QMainWindow(parent), m_model(model), m_sidebarPlace(new QWidget), m_detailPlace(new QWidget),
      m_sidebar(new SidebarView(model, std::move(launchArguments)))
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(L10n::string(QStringLiteral("Journal Glimm")));
    resize(defaultSize);

    m_sidebarPlace->setObjectName(QStringLiteral("sidebar"));
    m_detailPlace->setObjectName(QStringLiteral("detail"));
    m_sidebarPlace->setMinimumWidth(sidebarMinimumWidth);
    m_sidebarPlace->setMaximumWidth(sidebarMaximumWidth);
    auto* sidebarColumn = new QVBoxLayout(m_sidebarPlace);
    sidebarColumn->setContentsMargins(0, 0, 0, 0);
    sidebarColumn->addWidget(m_sidebar);
    auto* split = new QSplitter(Qt::Horizontal);
    split->setChildrenCollapsible(false);
    split->addWidget(m_sidebarPlace);
    split->addWidget(m_detailPlace);
    split->setStretchFactor(1, 1);
    split->setSizes({sidebarWidth, defaultSize.width() - sidebarWidth});
    setCentralWidget(split);
    EntryFindCommands::install(model, *this);
}

void MainWindow::bringToFront()
{
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    m_model.setMainWindow(this);
    const QPointer<MainWindow> self(this);
    m_model.setOpenMainWindowAction([self] {
        if (self) {
            self->bringToFront();
        }
    });
    m_model.start();
    log(QStringLiteral("window: main window shown"));
}

} // namespace jg
