// The loadable module behind `Calls`: the only code linked to the
// phone-number library.
#include "account/auth/phone_library/calls.hpp"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

namespace quendry::account::auth::phone_library {

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

int calling_code(std::string_view region)
{
    return PhoneNumberUtil::GetInstance()->GetCountryCodeForRegion(std::string(region));
}

std::optional<ParsedNumber> parse(std::string_view text, std::string_view default_region)
{
    const auto& util = *PhoneNumberUtil::GetInstance();
    PhoneNumber number;
    // The raw-input parse also records where the calling code came from.
    if (util.ParseAndKeepRawInput(std::string(text), std::string(default_region), &number)
        != PhoneNumberUtil::NO_PARSING_ERROR)
        return std::nullopt;
    ParsedNumber parsed;
    parsed.valid = util.IsValidNumber(number);
    parsed.has_extension = number.has_extension();
    // Any source other than the default country, such as a leading + or an international dialling
    // prefix, counts as the calling code being in the text.
    parsed.code_in_text = number.country_code_source() != PhoneNumber::FROM_DEFAULT_COUNTRY;
    // The region and both formats are filled even for a number that is not valid; the caller
    // decides from valid and has_extension whether to use them.
    util.GetRegionCodeForNumber(number, &parsed.region);
    util.Format(number, PhoneNumberUtil::NATIONAL, &parsed.national);
    util.Format(number, PhoneNumberUtil::E164, &parsed.e164);
    return parsed;
}

// A namespace-scope constexpr object has static storage, so the pointer the entry point returns
// stays valid while the module is loaded.
constexpr Calls CALLS {CALLS_VERSION, calling_code, parse};

} // namespace

} // namespace quendry::account::auth::phone_library

// C linkage and default visibility let dlsym find this function under the unmangled name in
// ENTRY_POINT.
extern "C" __attribute__((visibility("default"))) const quendry::account::auth::phone_library::Calls*
quendry_phone_library_calls()
{
    return &quendry::account::auth::phone_library::CALLS;
}
