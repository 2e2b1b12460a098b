/*
 * Puts a SyncEngine for one store, one provider and one target id behind the factory's abstract
 * engine, so callers can run a sync or load its state without naming the concrete class. The
 * factory holds no state and makes a new engine on each call.
 */
#include "JournalGlimm/Sync/SyncEngineFactory.h"

#include "JournalCore/Sync/SyncEngine.h"

namespace jg {

namespace {

class StandardEngine final : public SyncEngineFactory::Engine {
public:
    StandardEngine(std::shared_ptr<EntryStore> store, std::shared_ptr<SyncProvider> provider,
                   const QString& targetID)
        : m_engine(std::move(store), std::move(provider), std::nullopt, targetID)
    {
    }

    SyncReport sync(std::stop_token stop) override { return m_engine.sync({}, std::move(stop)); }
    SyncState loadState() const override { return m_engine.loadState(); }

private:
    // Held by value, so the engine lives exactly as long as this wrapper.
    SyncEngine m_engine;
};

class StandardFactory final : public SyncEngineFactory {
public:
    std::shared_ptr<Engine> make(std::shared_ptr<EntryStore> store, std::shared_ptr<SyncProvider> provider,
                                 const QString& targetID) const override
    {
        return std::make_shared<StandardEngine>(std::move(store), std::move(provider), targetID);
    }
};

} // namespace

std::shared_ptr<SyncEngineFactory> SyncEngineFactory::standard()
{
    return std::make_shared<StandardFactory>();
}

} // namespace jg
