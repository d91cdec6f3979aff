// Records: plain structs with one field table, read and written by one
// generic codec.
//
//     struct ChatTurn {
//         std::string id;
//         std::string status;
//         std::optional<std::string> reply;
//         std::vector<std::string> notes;
//
//         static constexpr std::string_view record_name = "ChatTurn";
//         static constexpr auto record_fields()
//         {
//             using namespace quendry::core::record;
//             return std::tuple{
//                 required("id", &ChatTurn::id),
//                 required("status", &ChatTurn::status),
//                 optional("reply", &ChatTurn::reply),
//                 defaulted("notes", &ChatTurn::notes, Omit::WhenEmpty),
//             };
//         }
//     };
//
//     auto turn = record::decode<ChatTurn>(bytes);          // std::expected<ChatTurn, DecodeError>
//     if (!turn) use(turn.error().message());               // "ChatTurn.id: missing field"
//     std::string body = record::encode_compact(*turn);     // {"id":"…","status":"…","reply":null}
//
// `decode` reads bytes strictly: a declared key given twice, a wrong JSON
// type, null where the field is not optional, 3.0 or 3e0 for an integer,
// a negative or too large number for an unsigned field all fail; undeclared
// keys are passed over at any depth; a record may also be given as an array
// of its field values in declaration order. `decode_value` reads an already
// parsed nlohmann::json (keys in sorted order, the last duplicate counts).
// `encode_compact` and `encode_pretty` write keys in declaration order.
//
// Field types: std::string, bool, integers, double, std::optional<T>,
// std::vector<T>, std::map<std::string, T>, records, nlohmann::json (taken
// as it is), ElementCount (an array whose elements are only counted), and
// enumerations given as text: declare
// `constexpr auto enum_texts(MyEnum) { return std::array{std::pair{MyEnum::A, std::string_view("a")}, ...}; }`
// next to the enumeration. A defaulted field that is absent keeps the
// value the struct's member initialiser gives it.
#pragma once

#include "core/json/writer.hpp"
#include "core/record/decode_error.hpp"
#include "core/record/decoder.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <expected>
#include <format>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace quendry::core::record {

// When the encoder leaves a field out.
enum class Omit : std::uint8_t {
    Never,
    WhenNone, // an optional without a value
    WhenEmpty, // an empty text, list or map
};

// One entry of a record's field table: the JSON key (empty for a flattened member), a pointer to
// the member, how decoding treats absence or null, and when encoding leaves the field out.
template <typename R, typename M> struct Field {
    std::string_view key;
    M R::* member;
    Presence presence;
    Omit omit;
};

// A required field carries Omit::Never, so the encoder always writes it.
template <typename R, typename M> constexpr Field<R, M> required(std::string_view key, M R::* member)
{
    return {key, member, Presence::Required, Omit::Never};
}

// Absent or null gives none.
template <typename R, typename M>
constexpr Field<R, M> optional(std::string_view key, M R::* member, Omit omit = Omit::Never)
{
    return {key, member, Presence::Optional, omit};
}

// As optional, but the array form must give it.
template <typename R, typename M>
constexpr Field<R, M> optional_no_default(std::string_view key, M R::* member, Omit omit = Omit::Never)
{
    return {key, member, Presence::OptionalNoDefault, omit};
}

// Absent keeps the default; null is refused unless the type is optional.
template <typename R, typename M>
constexpr Field<R, M> defaulted(std::string_view key, M R::* member, Omit omit = Omit::Never)
{
    return {key, member, Presence::Defaulted, omit};
}

// The member record's fields stand at this record's level.
template <typename R, typename M> constexpr Field<R, M> flatten(M R::* member)
{
    // The key stays empty; write_field checks for Flatten before any key would be written.
    return {{}, member, Presence::Flatten, Omit::Never};
}

// An array kept only as its number of elements; the elements are passed
// over unread (they must still be well-formed JSON).
struct ElementCount {
    std::uint64_t count = 0;

    bool operator==(const ElementCount&) const = default;
};

// Any type with a static record_name and a static record_fields() counts as a record; the record
// codec, flatten and from_pairs depend on this.
template <typename T>
concept Record = requires {
    { T::record_name } -> std::convertible_to<std::string_view>;
    T::record_fields();
};

// enum_texts is called with a dependent argument, so argument-dependent lookup finds it in the
// enumeration's namespace when the concept is checked, even if it is declared after this header.
template <typename E>
concept TextEnum = std::is_enum_v<E> && requires { enum_texts(E {}); };

// Declared only, so a field type with no specialisation below fails to compile where ops_of or a
// table instantiates it.
template <typename T> struct Codec;

// One constant per type, holding that type's scalar and begin handlers; the decoder reaches a
// value's codec through this pointer, as the vector and map codecs do when they hand out a slot.
template <typename T> inline constexpr detail::ValueOps ops_of {&Codec<T>::scalar, &Codec<T>::begin};

namespace detail {

template <typename T> struct IsOptional : std::false_type { };
template <typename T> struct IsOptional<std::optional<T>> : std::true_type { };

// Only types with empty(), here texts, vectors and maps, can be empty. For every other type,
// optionals and ElementCount included, Omit::WhenEmpty never leaves the field out.
template <typename T> bool is_empty_value(const T& value)
{
    if constexpr (requires { value.empty(); }) {
        return value.empty();
    } else {
        return false;
    }
}

// Each helper returns what fail returns, so a handler can report and return in one statement.
inline bool wrong_type(Decoder& dec, std::string_view expected, const Event& event)
{
    return dec.fail(DecodeErrorKind::WrongType, std::format("expected {}, found {}", expected, describe(event)));
}

// Used when a container opens where a scalar or a different container was wanted, for example
// "expected a string, found an array".
inline bool wrong_container(Decoder& dec, std::string_view expected, bool object)
{
    return dec.fail(
        DecodeErrorKind::WrongType, std::format("expected {}, found {}", expected, object ? "an object" : "an array"));
}

// The same message for decode_value, reported through the context rather than the streaming
// decoder.
inline bool wrong_value(const ValueCtx& ctx, std::string_view expected, const nlohmann::json& value)
{
    return ctx.fail(DecodeErrorKind::WrongType, std::format("expected {}, found {}", expected, describe(value)));
}

// Compile-time description of one record type: its fields in declaration order, one type-erased
// FieldInfo per field for the decoder, and the field writer for encoding.
template <Record R> struct RecordTable {
    static constexpr auto fields = R::record_fields();
    static constexpr std::size_t size = std::tuple_size_v<decltype(fields)>;
    static_assert(size <= 64, "a record holds at most 64 fields");

    // The declared type of field I, for example std::optional<std::string> for ChatTurn::reply.
    template <std::size_t I>
    using Member = std::remove_cvref_t<decltype(std::declval<R&>().*(std::get<I>(fields).member))>;

    template <std::size_t I> static void* member(void* record)
    {
        return &(static_cast<R*>(record)->*(std::get<I>(fields).member));
    }

    template <std::size_t I> static bool from_value(void* member, const nlohmann::json& value, const ValueCtx& ctx)
    {
        return Codec<Member<I>>::from_value(*static_cast<Member<I>*>(member), value, ctx);
    }

    // Only a record member can be filled from pairs; for any other type this returns false without
    // reporting through ctx.
    template <std::size_t I> static bool from_pairs(void* member, const Pairs& pairs, const ValueCtx& ctx)
    {
        if constexpr (Record<Member<I>>) {
            return record_from_pairs(member, RecordTable<Member<I>>::info, pairs, ctx);
        } else {
            return false;
        }
    }

    // Checks each declaration at compile time. Flatten needs a record member, while optional() and
    // Omit::WhenNone need a std::optional member; defaulted() and optional_no_default() accept any
    // type.
    template <std::size_t I> static constexpr FieldInfo field_info()
    {
        constexpr auto& field = std::get<I>(fields);
        static_assert(field.presence != Presence::Flatten || Record<Member<I>>, "only a record can be flattened");
        static_assert(field.presence != Presence::Optional || IsOptional<Member<I>>::value,
            "an optional field must be a std::optional");
        static_assert(
            field.omit != Omit::WhenNone || IsOptional<Member<I>>::value, "Omit::WhenNone needs a std::optional");
        return FieldInfo {field.key, field.presence, &ops_of<Member<I>>, &member<I>, &from_value<I>, &from_pairs<I>};
    }

    template <std::size_t... I> static constexpr std::array<FieldInfo, size> make_infos(std::index_sequence<I...>)
    {
        return {field_info<I>()...};
    }

    // Finds the flattened field: -1 when there is none, its index when there is one, and -2 when
    // there are several, which the assertion below turns into a compile error. For example, a
    // flatten entry at position 2 of four fields gives 2.
    static constexpr int flatten_index()
    {
        int index = -1;
        int count = 0;
        for (std::size_t i = 0; i < size; ++i) {
            if (infos[i].presence == Presence::Flatten) {
                index = static_cast<int>(i);
                ++count;
            }
        }
        return count <= 1 ? index : -2;
    }

    static constexpr std::array<FieldInfo, size> infos = make_infos(std::make_index_sequence<size> {});
    static_assert(flatten_index() >= -1, "a record has at most one flattened part");
    // The record's full description, handed to begin_record and record_from_value; its name heads
    // error paths such as "ChatTurn.id".
    static constexpr RecordInfo info {R::record_name, infos, flatten_index()};

    // A flattened member writes its own fields into the object already open, without a key.
    // WhenNone is tested under if constexpr because has_value exists only on optionals. An empty
    // optional with Omit::Never still comes out as "reply":null.
    template <std::size_t I> static void write_field(const R& record, json::Writer& out)
    {
        constexpr auto& field = std::get<I>(fields);
        const auto& value = record.*(field.member);
        if constexpr (field.presence == Presence::Flatten) {
            RecordTable<Member<I>>::write_fields(value, out);
        } else {
            if constexpr (IsOptional<Member<I>>::value) {
                if (field.omit == Omit::WhenNone && !value.has_value()) return;
            }
            if (field.omit == Omit::WhenEmpty && is_empty_value(value)) return;
            out.key(field.key);
            Codec<Member<I>>::write(value, out);
        }
    }

    // A comma fold over the index sequence, so fields are written strictly in declaration order.
    static void write_fields(const R& record, json::Writer& out)
    {
        [&]<std::size_t... I>(std::index_sequence<I...>) { (write_field<I>(record, out), ...); }(
            std::make_index_sequence<size> {});
    }
};

// For each enumeration: the texts alone, in enum_texts order, for the decoder to match, and set(),
// which writes texts[index].first. An index found in names therefore maps back to the value at the
// same position.
template <TextEnum E> struct EnumTable {
    static constexpr auto texts = enum_texts(E {});
    static constexpr std::array<std::string_view, texts.size()> make_names()
    {
        std::array<std::string_view, texts.size()> names {};
        for (std::size_t i = 0; i < texts.size(); ++i)
            names[i] = texts[i].second;
        return names;
    }
    static constexpr std::array<std::string_view, texts.size()> names = make_names();
    static void set(void* target, std::size_t index) { *static_cast<E*>(target) = texts[index].first; }
    static constexpr EnumInfo info {names, &set};
};

} // namespace detail

template <> struct Codec<std::string> {
    static bool scalar(void* target, detail::Event& event, detail::Decoder& dec)
    {
        if (event.kind != detail::Event::Kind::String) return detail::wrong_type(dec, "a string", event);
        *static_cast<std::string*>(target) = std::move(*event.s);
        return true;
    }
    // Called when the value opens an object (object is true) or an array; for a scalar type either
    // one is a wrong type.
    static bool begin(void*, bool object, detail::Decoder& dec)
    {
        return detail::wrong_container(dec, "a string", object);
    }
    static bool from_value(std::string& out, const nlohmann::json& value, const detail::ValueCtx& ctx)
    {
        if (!value.is_string()) return detail::wrong_value(ctx, "a string", value);
        out = value.get_ref<const std::string&>();
        return true;
    }
    static void write(const std::string& value, json::Writer& out) { out.string(value); }
};

template <> struct Codec<bool> {
    static bool scalar(void* target, detail::Event& event, detail::Decoder& dec)
    {
        if (event.kind != detail::Event::Kind::Bool) return detail::wrong_type(dec, "a boolean", event);
        *static_cast<bool*>(target) = event.b;
        return true;
    }
    static bool begin(void*, bool object, detail::Decoder& dec)
    {
        return detail::wrong_container(dec, "a boolean", object);
    }
    static bool from_value(bool& out, const nlohmann::json& value, const detail::ValueCtx& ctx)
    {
        if (!value.is_boolean()) return detail::wrong_value(ctx, "a boolean", value);
        out = value.get<bool>();
        return true;
    }
    static void write(bool value, json::Writer& out) { out.boolean(value); }
};

// Integers other than bool: an Int or Uint event is taken only when std::in_range says it fits T,
// and a Float event, even 3.0, is a wrong type. In decode, 300 into std::uint8_t or -1 into an
// unsigned type fails with "not a non-negative integer in range".
template <std::integral T>
    requires(!std::same_as<T, bool>)
struct Codec<T> {
    static bool out_of_range(detail::Decoder& dec)
    {
        return dec.fail(DecodeErrorKind::OutOfRange,
            std::is_signed_v<T> ? "integer out of range" : "not a non-negative integer in range");
    }
    static bool scalar(void* target, detail::Event& event, detail::Decoder& dec)
    {
        auto& out = *static_cast<T*>(target);
        switch (event.kind) {
        case detail::Event::Kind::Int:
            if (!std::in_range<T>(event.i)) return out_of_range(dec);
            out = static_cast<T>(event.i);
            return true;
        case detail::Event::Kind::Uint:
            if (!std::in_range<T>(event.u)) return out_of_range(dec);
            out = static_cast<T>(event.u);
            return true;
        default:
            return detail::wrong_type(dec, "an integer", event);
        }
    }
    static bool begin(void*, bool object, detail::Decoder& dec)
    {
        return detail::wrong_container(dec, "an integer", object);
    }
    // Unsigned is tested first because nlohmann's is_number_integer is also true for unsigned
    // values; 2^64-1 read through get<std::int64_t> would come back as -1.
    static bool from_value(T& out, const nlohmann::json& value, const detail::ValueCtx& ctx)
    {
        if (value.is_number_unsigned()) {
            auto v = value.get<std::uint64_t>();
            if (!std::in_range<T>(v)) return ctx.fail(DecodeErrorKind::OutOfRange, "integer out of range");
            out = static_cast<T>(v);
            return true;
        }
        if (value.is_number_integer()) {
            auto v = value.get<std::int64_t>();
            if (!std::in_range<T>(v)) return ctx.fail(DecodeErrorKind::OutOfRange, "integer out of range");
            out = static_cast<T>(v);
            return true;
        }
        return detail::wrong_value(ctx, "an integer", value);
    }
    static void write(T value, json::Writer& out)
    {
        if constexpr (std::is_signed_v<T>) {
            out.integer(value);
        } else {
            out.unsigned_integer(value);
        }
    }
};

// Floating fields also accept integer events, converted to double; a non-finite result is refused
// as out of range.
template <std::floating_point T> struct Codec<T> {
    static bool store(T& out, double value, detail::Decoder& dec)
    {
        if (!std::isfinite(value)) return dec.fail(DecodeErrorKind::OutOfRange, "number out of range");
        out = static_cast<T>(value);
        return true;
    }
    static bool scalar(void* target, detail::Event& event, detail::Decoder& dec)
    {
        auto& out = *static_cast<T*>(target);
        switch (event.kind) {
        case detail::Event::Kind::Int:
            return store(out, static_cast<double>(event.i), dec);
        case detail::Event::Kind::Uint:
            return store(out, static_cast<double>(event.u), dec);
        case detail::Event::Kind::Float:
            return store(out, event.d, dec);
        default:
            return detail::wrong_type(dec, "a number", event);
        }
    }
    static bool begin(void*, bool object, detail::Decoder& dec)
    {
        return detail::wrong_container(dec, "a number", object);
    }
    static bool from_value(T& out, const nlohmann::json& value, const detail::ValueCtx& ctx)
    {
        if (!value.is_number()) return detail::wrong_value(ctx, "a number", value);
        auto v = value.get<double>();
        if (!std::isfinite(v)) return ctx.fail(DecodeErrorKind::OutOfRange, "number out of range");
        out = static_cast<T>(v);
        return true;
    }
    static void write(T value, json::Writer& out) { out.number(static_cast<double>(value)); }
};

// Null clears the optional. Any other value, or an opening container, first engages it with a
// value-initialised T and then hands that to T's codec.
template <typename T> struct Codec<std::optional<T>> {
    static bool scalar(void* target, detail::Event& event, detail::Decoder& dec)
    {
        auto& out = *static_cast<std::optional<T>*>(target);
        if (event.kind == detail::Event::Kind::Null) {
            out.reset();
            return true;
        }
        return Codec<T>::scalar(&out.emplace(), event, dec);
    }
    static bool begin(void* target, bool object, detail::Decoder& dec)
    {
        return Codec<T>::begin(&static_cast<std::optional<T>*>(target)->emplace(), object, dec);
    }
    static bool from_value(std::optional<T>& out, const nlohmann::json& value, const detail::ValueCtx& ctx)
    {
        if (value.is_null()) {
            out.reset();
            return true;
        }
        return Codec<T>::from_value(out.emplace(), value, ctx);
    }
    // With no value this writes null; whether the field is left out is decided earlier, in
    // write_field.
    static void write(const std::optional<T>& value, json::Writer& out)
    {
        if (value) {
            Codec<T>::write(*value, out);
        } else {
            out.null();
        }
    }
};

template <typename T> struct Codec<std::vector<T>> {
    // Each array element gets a new element appended to the vector, plus T's handlers, as its
    // slot.
    static bool element(detail::Frame& frame, detail::Slot& slot, detail::Decoder&)
    {
        slot = {&static_cast<std::vector<T>*>(frame.target)->emplace_back(), &ops_of<T>};
        return true;
    }
    // An array has no keys, so a key arriving in this frame is a syntax error.
    static bool no_key(detail::Frame&, std::string&, detail::Decoder& dec)
    {
        return dec.fail(DecodeErrorKind::Syntax, "unexpected key");
    }
    static bool end(detail::Frame&, detail::Decoder&) { return true; }
    static constexpr detail::FrameOps frame {&no_key, &element, &end};

    static bool scalar(void*, detail::Event& event, detail::Decoder& dec)
    {
        return detail::wrong_type(dec, "an array", event);
    }
    // An object is refused; an array pushes a frame over this vector, so the elements that follow
    // arrive through element().
    static bool begin(void* target, bool object, detail::Decoder& dec)
    {
        if (object) return detail::wrong_container(dec, "an array", object);
        dec.push(&frame, target);
        return true;
    }
    // The vector is cleared first, so the result holds only this array. Decoding stops at the
    // first element that fails, leaving in out what was read up to then.
    static bool from_value(std::vector<T>& out, const nlohmann::json& value, const detail::ValueCtx& ctx)
    {
        if (!value.is_array()) return detail::wrong_value(ctx, "an array", value);
        out.clear();
        out.reserve(value.size());
        for (const auto& element : value) {
            if (!Codec<T>::from_value(out.emplace_back(), element, ctx)) return false;
        }
        return true;
    }
    static void write(const std::vector<T>& value, json::Writer& out)
    {
        out.begin_array();
        for (const auto& element : value)
            Codec<T>::write(element, out);
        out.end_array();
    }
};

// Maps keyed by text; a key given twice in one object is refused.
template <typename V> struct Codec<std::map<std::string, V>> {
    using Map = std::map<std::string, V>;
    // A key already in the map is refused as DuplicateKey, for example duplicate key "a".
    // Otherwise the new entry's address waits in frame.slot for the value that follows; std::map
    // keeps that address stable while further keys are added.
    static bool key(detail::Frame& frame, std::string& key, detail::Decoder& dec)
    {
        auto& map = *static_cast<Map*>(frame.target);
        auto [it, inserted] = map.try_emplace(key);
        if (!inserted) return dec.fail(DecodeErrorKind::DuplicateKey, std::format("duplicate key \"{}\"", key));
        frame.slot = &it->second;
        return true;
    }
    static bool child(detail::Frame& frame, detail::Slot& slot, detail::Decoder&)
    {
        slot = {frame.slot, &ops_of<V>};
        return true;
    }
    static bool end(detail::Frame&, detail::Decoder&) { return true; }
    static constexpr detail::FrameOps frame {&key, &child, &end};

    static bool scalar(void*, detail::Event& event, detail::Decoder& dec)
    {
        return detail::wrong_type(dec, "an object", event);
    }
    static bool begin(void* target, bool object, detail::Decoder& dec)
    {
        if (!object) return detail::wrong_container(dec, "an object", object);
        dec.push(&frame, target);
        return true;
    }
    static bool from_value(Map& out, const nlohmann::json& value, const detail::ValueCtx& ctx)
    {
        if (!value.is_object()) return detail::wrong_value(ctx, "an object", value);
        out.clear();
        // An nlohmann object holds each key once, so no duplicate check is needed in this path.
        for (const auto& [key, member] : value.get_ref<const nlohmann::json::object_t&>()) {
            if (!Codec<V>::from_value(out[key], member, ctx)) return false;
        }
        return true;
    }
    static void write(const Map& value, json::Writer& out)
    {
        out.begin_object();
        // Keys come out in std::map order, ascending.
        for (const auto& [key, member] : value) {
            out.key(key);
            Codec<V>::write(member, out);
        }
        out.end_object();
    }
};

// Any JSON value is taken as it is: streamed input goes through JSON_OPS, and an already parsed
// value is copied.
template <> struct Codec<nlohmann::json> {
    static bool scalar(void* target, detail::Event& event, detail::Decoder& dec)
    {
        return detail::JSON_OPS.scalar(target, event, dec);
    }
    static bool begin(void* target, bool object, detail::Decoder& dec)
    {
        return detail::JSON_OPS.begin(target, object, dec);
    }
    static bool from_value(nlohmann::json& out, const nlohmann::json& value, const detail::ValueCtx&)
    {
        out = value;
        return true;
    }
    static void write(const nlohmann::json& value, json::Writer& out) { out.value(value); }
};

template <> struct Codec<ElementCount> {
    static bool scalar(void* target, detail::Event& event, detail::Decoder& dec)
    {
        return detail::COUNT_OPS.scalar(&static_cast<ElementCount*>(target)->count, event, dec);
    }
    static bool begin(void* target, bool object, detail::Decoder& dec)
    {
        return detail::COUNT_OPS.begin(&static_cast<ElementCount*>(target)->count, object, dec);
    }
    static bool from_value(ElementCount& out, const nlohmann::json& value, const detail::ValueCtx& ctx)
    {
        // Any array is counted without looking at its elements; any other type is refused.
        if (!value.is_array()) return detail::wrong_value(ctx, "an array", value);
        out.count = value.size();
        return true;
    }
    // Only the number survives: written as that many nulls.
    static void write(const ElementCount& value, json::Writer& out)
    {
        // A count of 3 becomes [null,null,null], which decodes back to a count of 3.
        out.begin_array();
        for (std::uint64_t i = 0; i < value.count; ++i)
            out.null();
        out.end_array();
    }
};

template <Record R> struct Codec<R> {
    using Table = detail::RecordTable<R>;
    // A record may arrive as an object or as an array of field values, so every scalar is refused,
    // with the record's name in the message.
    static bool scalar(void*, detail::Event& event, detail::Decoder& dec)
    {
        return dec.fail(DecodeErrorKind::WrongType,
            std::format("expected an object or an array for {}, found {}", R::record_name, detail::describe(event)));
    }
    static bool begin(void* target, bool object, detail::Decoder& dec)
    {
        // object tells begin_record whether the keyed form or the array form is starting.
        return detail::begin_record(target, Table::info, object, dec);
    }
    static bool from_value(R& out, const nlohmann::json& value, const detail::ValueCtx& ctx)
    {
        return detail::record_from_value(&out, Table::info, value, ctx);
    }
    static void write(const R& value, json::Writer& out)
    {
        out.begin_object();
        Table::write_fields(value, out);
        out.end_object();
    }
};

template <TextEnum E> struct Codec<E> {
    using Table = detail::EnumTable<E>;
    static bool scalar(void* target, detail::Event& event, detail::Decoder& dec)
    {
        return detail::enum_scalar(target, Table::info, event, dec);
    }
    static bool begin(void* target, bool object, detail::Decoder& dec)
    {
        return detail::begin_enum(target, Table::info, object, dec);
    }
    static bool from_value(E& out, const nlohmann::json& value, const detail::ValueCtx& ctx)
    {
        return detail::enum_from_value(&out, Table::info, value, ctx);
    }
    static void write(E value, json::Writer& out)
    {
        // A linear search of enum_texts: the first entry with this value wins, and a value missing
        // from the table is written as null.
        for (const auto& [item, text] : Table::texts) {
            if (item == value) {
                out.string(text);
                return;
            }
        }
        out.null();
    }
};

namespace detail {

// The record's name heads error paths, as in "ChatTurn.id: missing field"; a non-record root has
// no name.
template <typename T> constexpr std::string_view root_name()
{
    if constexpr (Record<T>) {
        return T::record_name;
    } else {
        return {};
    }
}

} // namespace detail

// The text of an enumeration value, as the codec writes it.
template <TextEnum E> constexpr std::string_view enum_text(E value)
{
    // Gives an empty view for a value missing from the table, where the codec would write null.
    for (const auto& [item, text] : detail::EnumTable<E>::texts) {
        if (item == value) return text;
    }
    return {};
}

// Strictly decodes one whole JSON document; after it only whitespace may follow.
template <typename T> std::expected<T, DecodeError> decode(std::string_view json)
{
    // Value-initialised, so defaulted fields that are absent keep their member initialisers. The
    // decoder fills this object through a root slot made of its address and T's handlers.
    T value {};
    detail::Decoder decoder(detail::root_name<T>(), {&value, &ops_of<T>});
    // On failure the decoder's error is moved out and the partly filled value is dropped.
    if (!decoder.run(json)) return std::unexpected(decoder.take_error());
    return value;
}

// Decodes an already parsed value: its keys in ascending order, each once.
template <typename T> std::expected<T, DecodeError> decode_value(const nlohmann::json& json)
{
    T value {};
    DecodeError error;
    // The codecs report through ctx.fail into error, which is returned only when from_value fails.
    detail::ValueCtx ctx {detail::root_name<T>(), {}, &error};
    if (!Codec<T>::from_value(value, json, ctx)) return std::unexpected(std::move(error));
    return value;
}

template <typename T> std::string encode(const T& value, json::Layout layout)
{
    json::Writer writer(layout);
    Codec<T>::write(value, writer);
    // take() moves the finished text out of the writer, which ends with this call.
    return writer.take();
}

// One line, no whitespace outside texts: request bodies, the local copy, crash.json.
template <typename T> std::string encode_compact(const T& value)
{
    return encode(value, json::Layout::Compact);
}

// Two-space indentation, no final line feed: the state files.
template <typename T> std::string encode_pretty(const T& value)
{
    return encode(value, json::Layout::Indented);
}

} // namespace quendry::core::record
