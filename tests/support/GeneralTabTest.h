#pragma once

#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/SettingsWindow/GeneralSettingsView.h"
#include "support/EnglishInterface.h"
#include "support/ModelFixture.h"

#include <memory>
#include <QSize>
#include <QTest>

namespace jg::test {

// The fixture of tests of the General settings tab: a real model over a
// ModelFixture, and the tab shown offscreen on it.
class GeneralTabTest : public EnglishInterfaceTest {
protected:
    AppModel& makeModel(const QStringList& arguments = {})
    {
        m_model = m_fixture.make(arguments);
        EXPECT_TRUE(ModelFixture::waitUntilLoaded(*m_model));
        return *m_model;
    }

    GeneralSettingsView& show(QSize size = QSize(560, 700))
    {
        m_view = std::make_unique<GeneralSettingsView>(*m_model, QStringList{QStringLiteral("journalglimm")});
        m_view->resize(size);
        m_view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        return *m_view;
    }

    ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<GeneralSettingsView> m_view;
};

} // namespace jg::test
