// The Secret Service calls the store makes, as plain D-Bus method calls on
// the connection of an opened service, and the prompt runner.
#pragma once

#include "account/credential/mod.hpp"

#include <gio/gio.h>

#include <memory>
#include <string>
#include <vector>

namespace quendry::account::credential {

struct VariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// One method call on the service; `args` may be floating. Blocks the thread.
StoreResult<Variant> call_service(SecretService* service, const std::string& path, const char* interface,
    const char* method, GVariant* args, const GVariantType* reply_type);

// Runs the prompt at `prompt_path` ("/" means none) and waits, with no
// time-out, for its Completed signal. Dismissed is a failure, and so is the
// service leaving the bus while the prompt is open.
StoreResult<> run_prompt(SecretService* service, const std::string& prompt_path);

// SearchItems on a collection with the item's two attributes.
StoreResult<std::vector<std::string>> search_items(SecretService* service, const std::string& collection_path);

} // namespace quendry::account::credential
