#pragma once

#include "JournalGlimm/Model/AppModel.h"
#include "support/ModelFixture.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace jg::bench {

// A model made by `fixture` once its library has loaded; none, with the
// benchmark marked as skipped, when it never does. Only for benchmarks that
// link the tests' fixtures.
inline std::unique_ptr<AppModel> loadedModel(test::ModelFixture& fixture, benchmark::State& state)
{
    std::unique_ptr<AppModel> model = fixture.make();
    if (!test::ModelFixture::waitUntilLoaded(*model)) {
        state.SkipWithError("the model did not load");
        return nullptr;
    }
    return model;
}

} // namespace jg::bench
