#pragma once

#include <cstdint>
#include <string>

namespace quendry::localdata::export_ {

// The failure of one request of the export client.
struct ExportError {
    enum class Kind : std::uint8_t { Network, SignedOut, BudgetRefused, Api, Malformed };

    Kind kind = Kind::Network;
    std::uint16_t status = 0; // Api only
    std::string detail {}; // BudgetRefused and Api

    static ExportError network() { return {Kind::Network, 0, {}}; }
    static ExportError signed_out() { return {Kind::SignedOut, 0, {}}; }
    static ExportError budget_refused(std::string detail) { return {Kind::BudgetRefused, 0, std::move(detail)}; }
    static ExportError api(std::uint16_t status, std::string detail) { return {Kind::Api, status, std::move(detail)}; }
    static ExportError malformed() { return {Kind::Malformed, 0, {}}; }

    bool operator==(const ExportError&) const = default;
};

std::string export_error_text(const ExportError& error);

} // namespace quendry::localdata::export_
