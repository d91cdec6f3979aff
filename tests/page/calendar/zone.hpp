// Calendar tests read local times in a zone they choose.
#pragma once

#include "support/temp_env.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quendry::page::calendar::test_zone {

class InZone : public test::IsolatedTest {
protected:
    void use_zone(const std::string& zone) { env.set("TZ", zone); }
    void SetUp() override { use_zone("UTC"); }
};

} // namespace quendry::page::calendar::test_zone
