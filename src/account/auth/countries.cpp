#include "account/auth/countries.hpp"

#include "account/auth/phone_library/load.hpp"

#include <algorithm>
#include <atomic>
#include <vector>

namespace quendry::account::auth {

const std::string_view COUNTRY_LIST = "AC\tAscension Island\n"
                                      "AD\tAndorra\n"
                                      "AE\tUnited Arab Emirates\n"
                                      "AF\tAfghanistan\n"
                                      "AG\tAntigua & Barbuda\n"
                                      "AI\tAnguilla\n"
                                      "AL\tAlbania\n"
                                      "AM\tArmenia\n"
                                      "AO\tAngola\n"
                                      "AR\tArgentina\n"
                                      "AS\tAmerican Samoa\n"
                                      "AT\tAustria\n"
                                      "AU\tAustralia\n"
                                      "AW\tAruba\n"
                                      "AX\tÅland Islands\n"
                                      "AZ\tAzerbaijan\n"
                                      "BA\tBosnia & Herzegovina\n"
                                      "BB\tBarbados\n"
                                      "BD\tBangladesh\n"
                                      "BE\tBelgium\n"
                                      "BF\tBurkina Faso\n"
                                      "BG\tBulgaria\n"
                                      "BH\tBahrain\n"
                                      "BI\tBurundi\n"
                                      "BJ\tBenin\n"
                                      "BL\tSt. Barthélemy\n"
                                      "BM\tBermuda\n"
                                      "BN\tBrunei\n"
                                      "BO\tBolivia\n"
                                      "BQ\tCaribbean Netherlands\n"
                                      "BR\tBrazil\n"
                                      "BS\tBahamas\n"
                                      "BT\tBhutan\n"
                                      "BW\tBotswana\n"
                                      "BY\tBelarus\n"
                                      "BZ\tBelize\n"
                                      "CA\tCanada\n"
                                      "CC\tCocos (Keeling) Islands\n"
                                      "CD\tCongo - Kinshasa\n"
                                      "CF\tCentral African Republic\n"
                                      "CG\tCongo - Brazzaville\n"
                                      "CH\tSwitzerland\n"
                                      "CI\tCôte d’Ivoire\n"
                                      "CK\tCook Islands\n"
                                      "CL\tChile\n"
                                      "CM\tCameroon\n"
                                      "CN\tChina\n"
                                      "CO\tColombia\n"
                                      "CR\tCosta Rica\n"
                                      "CU\tCuba\n"
                                      "CV\tCape Verde\n"
                                      "CW\tCuraçao\n"
                                      "CX\tChristmas Island\n"
                                      "CY\tCyprus\n"
                                      "CZ\tCzechia\n"
                                      "DE\tGermany\n"
                                      "DJ\tDjibouti\n"
                                      "DK\tDenmark\n"
                                      "DM\tDominica\n"
                                      "DO\tDominican Republic\n"
                                      "DZ\tAlgeria\n"
                                      "EC\tEcuador\n"
                                      "EE\tEstonia\n"
                                      "EG\tEgypt\n"
                                      "EH\tWestern Sahara\n"
                                      "ER\tEritrea\n"
                                      "ES\tSpain\n"
                                      "ET\tEthiopia\n"
                                      "FI\tFinland\n"
                                      "FJ\tFiji\n"
                                      "FK\tFalkland Islands\n"
                                      "FM\tMicronesia\n"
                                      "FO\tFaroe Islands\n"
                                      "FR\tFrance\n"
                                      "GA\tGabon\n"
                                      "GB\tUnited Kingdom\n"
                                      "GD\tGrenada\n"
                                      "GE\tGeorgia\n"
                                      "GF\tFrench Guiana\n"
                                      "GG\tGuernsey\n"
                                      "GH\tGhana\n"
                                      "GI\tGibraltar\n"
                                      "GL\tGreenland\n"
                                      "GM\tGambia\n"
                                      "GN\tGuinea\n"
                                      "GP\tGuadeloupe\n"
                                      "GQ\tEquatorial Guinea\n"
                                      "GR\tGreece\n"
                                      "GT\tGuatemala\n"
                                      "GU\tGuam\n"
                                      "GW\tGuinea-Bissau\n"
                                      "GY\tGuyana\n"
                                      "HK\tHong Kong SAR China\n"
                                      "HN\tHonduras\n"
                                      "HR\tCroatia\n"
                                      "HT\tHaiti\n"
                                      "HU\tHungary\n"
                                      "ID\tIndonesia\n"
                                      "IE\tIreland\n"
                                      "IL\tIsrael\n"
                                      "IM\tIsle of Man\n"
                                      "IN\tIndia\n"
                                      "IO\tBritish Indian Ocean Territory\n"
                                      "IQ\tIraq\n"
                                      "IR\tIran\n"
                                      "IS\tIceland\n"
                                      "IT\tItaly\n"
                                      "JE\tJersey\n"
                                      "JM\tJamaica\n"
                                      "JO\tJordan\n"
                                      "JP\tJapan\n"
                                      "KE\tKenya\n"
                                      "KG\tKyrgyzstan\n"
                                      "KH\tCambodia\n"
                                      "KI\tKiribati\n"
                                      "KM\tComoros\n"
                                      "KN\tSt. Kitts & Nevis\n"
                                      "KP\tNorth Korea\n"
                                      "KR\tSouth Korea\n"
                                      "KW\tKuwait\n"
                                      "KY\tCayman Islands\n"
                                      "KZ\tKazakhstan\n"
                                      "LA\tLaos\n"
                                      "LB\tLebanon\n"
                                      "LC\tSt. Lucia\n"
                                      "LI\tLiechtenstein\n"
                                      "LK\tSri Lanka\n"
                                      "LR\tLiberia\n"
                                      "LS\tLesotho\n"
                                      "LT\tLithuania\n"
                                      "LU\tLuxembourg\n"
                                      "LV\tLatvia\n"
                                      "LY\tLibya\n"
                                      "MA\tMorocco\n"
                                      "MC\tMonaco\n"
                                      "MD\tMoldova\n"
                                      "ME\tMontenegro\n"
                                      "MF\tSt. Martin\n"
                                      "MG\tMadagascar\n"
                                      "MH\tMarshall Islands\n"
                                      "MK\tNorth Macedonia\n"
                                      "ML\tMali\n"
                                      "MM\tMyanmar (Burma)\n"
                                      "MN\tMongolia\n"
                                      "MO\tMacao SAR China\n"
                                      "MP\tNorthern Mariana Islands\n"
                                      "MQ\tMartinique\n"
                                      "MR\tMauritania\n"
                                      "MS\tMontserrat\n"
                                      "MT\tMalta\n"
                                      "MU\tMauritius\n"
                                      "MV\tMaldives\n"
                                      "MW\tMalawi\n"
                                      "MX\tMexico\n"
                                      "MY\tMalaysia\n"
                                      "MZ\tMozambique\n"
                                      "NA\tNamibia\n"
                                      "NC\tNew Caledonia\n"
                                      "NE\tNiger\n"
                                      "NF\tNorfolk Island\n"
                                      "NG\tNigeria\n"
                                      "NI\tNicaragua\n"
                                      "NL\tNetherlands\n"
                                      "NO\tNorway\n"
                                      "NP\tNepal\n"
                                      "NR\tNauru\n"
                                      "NU\tNiue\n"
                                      "NZ\tNew Zealand\n"
                                      "OM\tOman\n"
                                      "PA\tPanama\n"
                                      "PE\tPeru\n"
                                      "PF\tFrench Polynesia\n"
                                      "PG\tPapua New Guinea\n"
                                      "PH\tPhilippines\n"
                                      "PK\tPakistan\n"
                                      "PL\tPoland\n"
                                      "PM\tSt. Pierre & Miquelon\n"
                                      "PR\tPuerto Rico\n"
                                      "PS\tPalestinian Territories\n"
                                      "PT\tPortugal\n"
                                      "PW\tPalau\n"
                                      "PY\tParaguay\n"
                                      "QA\tQatar\n"
                                      "RE\tRéunion\n"
                                      "RO\tRomania\n"
                                      "RS\tSerbia\n"
                                      "RU\tRussia\n"
                                      "RW\tRwanda\n"
                                      "SA\tSaudi Arabia\n"
                                      "SB\tSolomon Islands\n"
                                      "SC\tSeychelles\n"
                                      "SD\tSudan\n"
                                      "SE\tSweden\n"
                                      "SG\tSingapore\n"
                                      "SH\tSt. Helena\n"
                                      "SI\tSlovenia\n"
                                      "SJ\tSvalbard & Jan Mayen\n"
                                      "SK\tSlovakia\n"
                                      "SL\tSierra Leone\n"
                                      "SM\tSan Marino\n"
                                      "SN\tSenegal\n"
                                      "SO\tSomalia\n"
                                      "SR\tSuriname\n"
                                      "SS\tSouth Sudan\n"
                                      "ST\tSão Tomé & Príncipe\n"
                                      "SV\tEl Salvador\n"
                                      "SX\tSint Maarten\n"
                                      "SY\tSyria\n"
                                      "SZ\tEswatini\n"
                                      "TA\tTristan da Cunha\n"
                                      "TC\tTurks & Caicos Islands\n"
                                      "TD\tChad\n"
                                      "TG\tTogo\n"
                                      "TH\tThailand\n"
                                      "TJ\tTajikistan\n"
                                      "TK\tTokelau\n"
                                      "TL\tTimor-Leste\n"
                                      "TM\tTurkmenistan\n"
                                      "TN\tTunisia\n"
                                      "TO\tTonga\n"
                                      "TR\tTürkiye\n"
                                      "TT\tTrinidad & Tobago\n"
                                      "TV\tTuvalu\n"
                                      "TW\tTaiwan\n"
                                      "TZ\tTanzania\n"
                                      "UA\tUkraine\n"
                                      "UG\tUganda\n"
                                      "US\tUnited States\n"
                                      "UY\tUruguay\n"
                                      "UZ\tUzbekistan\n"
                                      "VA\tVatican City\n"
                                      "VC\tSt. Vincent & Grenadines\n"
                                      "VE\tVenezuela\n"
                                      "VG\tBritish Virgin Islands\n"
                                      "VI\tU.S. Virgin Islands\n"
                                      "VN\tVietnam\n"
                                      "VU\tVanuatu\n"
                                      "WF\tWallis & Futuna\n"
                                      "WS\tSamoa\n"
                                      "XK\tKosovo\n"
                                      "YE\tYemen\n"
                                      "YT\tMayotte\n"
                                      "ZA\tSouth Africa\n"
                                      "ZM\tZambia\n"
                                      "ZW\tZimbabwe\n";

namespace {

std::size_t pin_rank(std::string_view region)
{
    const auto* found = std::ranges::find(PINNED_COUNTRIES, region);
    return static_cast<std::size_t>(found - PINNED_COUNTRIES.begin());
}

std::vector<PhoneCountry> build_countries()
{
    std::vector<PhoneCountry> countries;
    const auto calls = phone_library::calls();
    if (!calls) return countries;
    std::string_view rest = COUNTRY_LIST;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        auto line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        const auto tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        const std::string code(line.substr(0, tab));
        const int calling_code = (*calls)->calling_code(code);
        if (calling_code <= 0) continue;
        countries.push_back({line.substr(tab + 1), static_cast<std::uint16_t>(calling_code), code});
    }
    // std::string_view compares bytes as unsigned char, so a name starting
    // with a non-ASCII byte ("Åland") sorts after every ASCII one.
    std::ranges::stable_sort(countries, [](const PhoneCountry& a, const PhoneCountry& b) {
        const auto ra = pin_rank(a.region);
        const auto rb = pin_rank(b.region);
        if (ra != rb) return ra < rb;
        return a.name < b.name;
    });
    return countries;
}

std::atomic<bool> countries_built {false};

const std::vector<PhoneCountry>& built_countries()
{
    static const std::vector<PhoneCountry> countries = [] {
        auto list = build_countries();
        countries_built.store(true, std::memory_order_release);
        return list;
    }();
    return countries;
}

} // namespace

std::span<const PhoneCountry> phone_countries()
{
    return built_countries();
}

std::optional<std::span<const PhoneCountry>> phone_countries_if_built()
{
    if (!countries_built.load(std::memory_order_acquire)) return std::nullopt;
    return phone_countries();
}

std::string_view region_code_str(std::string_view region)
{
    return region == "GB" ? std::string_view("UK") : region;
}

std::string country_display_text(const PhoneCountry& country)
{
    std::string text(region_code_str(country.region));
    text += " +";
    text += std::to_string(country.calling_code);
    text += " \u2014 ";
    text += country.name;
    return text;
}

std::optional<Region> supported_region(std::string_view code)
{
    for (const auto& country : phone_countries())
        if (country.region == code) return country.region;
    return std::nullopt;
}

std::optional<std::size_t> country_position(std::string_view region)
{
    const auto countries = phone_countries();
    for (std::size_t i = 0; i < countries.size(); ++i)
        if (countries[i].region == region) return i;
    return std::nullopt;
}

} // namespace quendry::account::auth
