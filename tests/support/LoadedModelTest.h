#pragma once

#include "ModelFixture.h"

#include <gtest/gtest.h>
#include <memory>

namespace jg::test {

// A test with a model of its own whose library (empty unless the test fills
// it) has finished loading. `Base` is the gtest fixture to build on, such as
// EnglishInterfaceTest for tests that read interface texts.
template <class Base = ::testing::Test> class LoadedModelTest : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        model = fixture.make();
        ASSERT_TRUE(ModelFixture::waitUntilLoaded(*model));
    }

    ModelFixture fixture;
    std::unique_ptr<AppModel> model;
};

} // namespace jg::test
