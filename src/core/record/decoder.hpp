// The type-erased half of the record codec: a SAX handler for nlohmann's
// parser that fills a value as the events arrive, with a stack of frames
// (one per open object or array) that know where the next value goes. The
// templates in codec.hpp supply, per C++ type, how a scalar or an opening
// bracket is taken; everything here is shared by all records.
#pragma once

#include "core/record/decode_error.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quendry::core::record {

// How a field may be given. OptionalNoDefault differs from Optional only in
// the array form, where it must be present.
enum class Presence : std::uint8_t {
    Required,
    Optional,
    OptionalNoDefault,
    Defaulted,
    Flatten,
};

namespace detail {

struct Event {
    enum class Kind : std::uint8_t { Null, Bool, Int, Uint, Float, String };
    Kind kind = Kind::Null;
    bool b = false;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
    std::string* s = nullptr;
};

// "null", "a boolean", ... for error details.
std::string_view describe(const Event& event);
std::string_view describe(const nlohmann::json& value);

class Decoder;

// How one C++ type takes a scalar event or an opening bracket.
struct ValueOps {
    bool (*scalar)(void* target, Event& event, Decoder& dec);
    bool (*begin)(void* target, bool object, Decoder& dec);
};

struct Slot {
    void* target = nullptr;
    const ValueOps* ops = nullptr;
};

struct Frame;

// What an open object or array does with its keys and values.
struct FrameOps {
    bool (*key)(Frame& frame, std::string& key, Decoder& dec);
    bool (*child)(Frame& frame, Slot& slot, Decoder& dec);
    bool (*end)(Frame& frame, Decoder& dec);
};

using Pairs = std::vector<std::pair<std::string, nlohmann::json>>;

// Where a failure on the parsed-value path is reported.
struct ValueCtx {
    std::string_view record;
    std::string_view field;
    DecodeError* err;

    bool fail(DecodeErrorKind kind, std::string detail) const;
};

struct FieldInfo {
    std::string_view key;
    Presence presence;
    const ValueOps* ops;
    void* (*member)(void* record);
    bool (*from_value)(void* member, const nlohmann::json& value, const ValueCtx& ctx);
    bool (*from_pairs)(void* member, const Pairs& pairs, const ValueCtx& ctx);
};

struct RecordInfo {
    std::string_view name;
    std::span<const FieldInfo> fields;
    int flatten = -1;
};

struct EnumInfo {
    std::span<const std::string_view> names;
    void (*set)(void* target, std::size_t index);
};

struct Frame {
    const FrameOps* ops = nullptr;
    void* target = nullptr;
    const void* info = nullptr;
    std::string_view record; // labels for errors
    std::string_view field;
    std::uint64_t seen = 0;
    std::uint32_t pos = 0;
    std::int32_t pending = -1;
    bool array_form = false;
    void* slot = nullptr;
    std::unique_ptr<Pairs> pairs;
};

class Decoder {
public:
    Decoder(std::string_view root_name, Slot root)
        : root_name_(root_name)
        , root_(root)
    {
    }

    // Parses `text` as one JSON value; on failure error() says why.
    bool run(std::string_view text);
    DecodeError take_error();

    // For frames and value ops.
    void push(const FrameOps* ops, void* target, const void* info = nullptr);
    Frame& top() { return frames_.back(); }
    bool fail(DecodeErrorKind kind, std::string detail);
    bool fail_at(std::string_view record, std::string_view field, DecodeErrorKind kind, std::string detail);
    void skip_next_value() { skip_pending_ = true; }
    // Called from a begin op: the container just opened is passed over unread.
    void skip_open_container() { skip_depth_ = 1; }

    // nlohmann's SAX interface.
    bool null();
    bool boolean(bool value);
    bool number_integer(std::int64_t value);
    bool number_unsigned(std::uint64_t value);
    bool number_float(double value, const std::string& text);
    bool string(std::string& value);
    bool binary(nlohmann::json::binary_t& value);
    bool start_object(std::size_t elements);
    bool key(std::string& value);
    bool end_object();
    bool start_array(std::size_t elements);
    bool end_array();
    bool parse_error(std::size_t position, const std::string& last_token, const nlohmann::detail::exception& ex);

private:
    bool value(Event event);
    bool open(bool object);
    bool close();
    bool next_slot(Slot& slot);

    std::vector<Frame> frames_;
    std::string_view root_name_;
    Slot root_;
    std::optional<DecodeError> error_;
    std::size_t skip_depth_ = 0;
    bool skip_pending_ = false;
    bool root_taken_ = false;
};

// Records, enumerations and generic values, shared by every instantiation.
bool begin_record(void* target, const RecordInfo& info, bool object, Decoder& dec);
bool record_from_value(void* target, const RecordInfo& info, const nlohmann::json& value, const ValueCtx& ctx);
bool record_from_pairs(void* target, const RecordInfo& info, const Pairs& pairs, const ValueCtx& ctx);
bool enum_scalar(void* target, const EnumInfo& info, Event& event, Decoder& dec);
bool begin_enum(void* target, const EnumInfo& info, bool object, Decoder& dec);
bool enum_from_value(void* target, const EnumInfo& info, const nlohmann::json& value, const ValueCtx& ctx);
extern const ValueOps JSON_OPS;
// Counts the elements of an array (target: std::uint64_t) without reading them.
extern const ValueOps COUNT_OPS;

} // namespace detail
} // namespace quendry::core::record
