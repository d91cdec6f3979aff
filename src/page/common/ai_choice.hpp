// The AI-processing answer the account gate saved, with the credential epoch
// it was saved under: the Ask page reads it to show its declined state, and
// an answer from another sign-in (an older epoch) does not count.
#pragma once

#include "account/auth/records.hpp"

#include <cstdint>
#include <memory>
#include <optional>

namespace quendry::page::common {

struct AiChoiceRecord {
    account::auth::AiChoice choice = account::auth::AiChoice::Declined;
    std::uint64_t epoch = 0;
};
using AiChoiceState = std::shared_ptr<std::optional<AiChoiceRecord>>;

} // namespace quendry::page::common
