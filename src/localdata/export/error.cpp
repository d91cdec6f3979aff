#include "localdata/export/error.hpp"

namespace quendry::localdata::export_ {

std::string export_error_text(const ExportError& error)
{
    switch (error.kind) {
    case ExportError::Kind::Network:
        return "could not reach the server";
    case ExportError::Kind::SignedOut:
        return "this device is no longer signed in";
    case ExportError::Kind::BudgetRefused:
        return "the shared export budget refused this request: " + error.detail;
    case ExportError::Kind::Api:
        return "server refused the request (" + std::to_string(error.status) + "): " + error.detail;
    case ExportError::Kind::Malformed:
        return "the server's response could not be understood";
    }
    return "could not reach the server";
}

} // namespace quendry::localdata::export_
