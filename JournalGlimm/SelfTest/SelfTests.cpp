#include "JournalGlimm/SelfTest/SelfTests.h"

#include <QHash>

namespace jg {

namespace {

QHash<QString, SelfTests::Scenario>& scenarios()
{
    static QHash<QString, SelfTests::Scenario> registered;
    return registered;
}

} // namespace

void SelfTests::add(const QString& name, Scenario scenario)
{
    if (scenario) {
        scenarios().insert(name, std::move(scenario));
    } else {
        scenarios().remove(name);
    }
}

void SelfTests::start(AppModel& model, const QString& name)
{
    if (const Scenario scenario = scenarios().value(name)) {
        scenario(model);
    }
}

} // namespace jg
