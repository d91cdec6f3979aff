/*
 * Turns nlohmann SAX events into writes on typed C++ values, and converts already-parsed JSON
 * values by the same rules. Each event asks the top frame, through next_slot, for a Slot (a target
 * pointer plus its ValueOps). A scalar goes to the slot's scalar op and an opening bracket to its
 * begin op, which may push a Frame whose FrameOps then handle keys, children and the closing
 * bracket. Records, single-key enumeration objects, generic nlohmann::json values and counted
 * arrays each have their FrameOps table here. Unknown keys and counted elements are passed over
 * through skip_pending_ and skip_depth_. The first failure is kept in error_ and stops the parse.
 */
#include "core/record/decoder.hpp"

#include <format>

namespace quendry::core::record::detail {

namespace {

using Kind = Event::Kind;

// The index of the declared field with this key, or -1. Fields usually come
// in declaration order, so the one after the last match is tried first.
int find_field(const RecordInfo& info, std::string_view key, std::uint32_t hint)
{
    const auto n = info.fields.size();
    // Flatten fields never match by key, because the flattened member is built at the end from the
    // leftover pairs. Example: with fields id and text, once id matches pos is 1, so the key
    // "text" hits at the hint with no scan.
    if (hint < n && info.fields[hint].key == key && info.fields[hint].presence != Presence::Flatten) {
        return static_cast<int>(hint);
    }
    // The fallback scan runs in declaration order, so a key declared twice resolves to the first
    // declaration.
    for (std::size_t i = 0; i < n; ++i) {
        const auto& field = info.fields[i];
        if (field.presence != Presence::Flatten && field.key == key) return static_cast<int>(i);
    }
    // -1 covers both an unknown key and a key that names only a Flatten field.
    return -1;
}

// In the object form only Required fields must appear; Optional, OptionalNoDefault and Defaulted
// fields may be absent.
bool required_in_map(Presence presence)
{
    return presence == Presence::Required;
}

// Only Optional and Defaulted fields may be cut off the end of the array form.
bool required_in_array(Presence presence)
{
    return presence == Presence::Required || presence == Presence::OptionalNoDefault;
}

// Records ------------------------------------------------------------------

bool record_key(Frame& frame, std::string& key, Decoder& dec)
{
    // Maps the key to a declared field and rejects a repeat of it. pending records where the
    // coming value goes: a field index, -1 to skip it, or -2 for the last collected pair.
    const auto& info = *static_cast<const RecordInfo*>(frame.info);
    int index = find_field(info, key, frame.pos);
    if (index < 0) {
        // With a flatten field, the unknown key is kept with a null placeholder, and record_child
        // fills it through JSON_OPS; -2 marks this case.
        if (info.flatten >= 0) {
            if (!frame.pairs) frame.pairs = std::make_unique<Pairs>();
            frame.pairs->emplace_back(std::move(key), nullptr);
            frame.pending = -2;
        } else {
            // Without a flatten field, the value is dropped unread, whether it is a scalar or a
            // container.
            dec.skip_next_value();
            frame.pending = -1;
        }
        return true;
    }
    const auto& field = info.fields[static_cast<std::size_t>(index)];
    // Set before the value arrives, so any failure inside it, and any frame it pushes, carries
    // this field name.
    frame.field = field.key;
    // There is one bit per declared field in a 64-bit mask; record_end also reads this mask to
    // find missing fields.
    auto bit = std::uint64_t {1} << index;
    if (frame.seen & bit) return dec.fail(DecodeErrorKind::DuplicateKey, "duplicate key");
    frame.seen |= bit;
    frame.pending = index;
    // The next key lookup tries the field after this one first.
    frame.pos = static_cast<std::uint32_t>(index + 1);
    return true;
}

bool record_child(Frame& frame, Slot& slot, Decoder& dec)
{
    const auto& info = *static_cast<const RecordInfo*>(frame.info);
    std::size_t index = 0;
    // In the array form fields are filled by position, so the third element goes to the third
    // declared field.
    if (frame.array_form) {
        if (frame.pos >= info.fields.size()) {
            // Cleared so the error names the record, not the last field. Example: with 3 fields, a
            // fourth element gives "more than 3 elements in the array form".
            frame.field = {};
            return dec.fail(DecodeErrorKind::TooManyElements,
                std::format("more than {} elements in the array form", info.fields.size()));
        }
        index = frame.pos++;
        frame.field = info.fields[index].key;
    } else if (frame.pending == -2) {
        // The value builds the generic JSON held in the pair that record_key just added.
        slot = {&frame.pairs->back().second, &JSON_OPS};
        return true;
    } else {
        index = static_cast<std::size_t>(frame.pending);
    }
    const auto& field = info.fields[index];
    // The member accessor turns the record pointer into the field's address, and the field's own
    // ops then take the value.
    slot = {field.member(frame.target), field.ops};
    return true;
}

bool record_end(Frame& frame, Decoder& dec)
{
    const auto& info = *static_cast<const RecordInfo*>(frame.info);
    // After the last element, any later field that required_in_array demands fails. Example:
    // fields a (Required), b (Optional) and c (OptionalNoDefault) with [1] give pos 1, b passes
    // and c fails with "array form ends after 1 elements".
    if (frame.array_form) {
        for (auto i = frame.pos; i < info.fields.size(); ++i) {
            const auto& field = info.fields[i];
            if (required_in_array(field.presence)) {
                return dec.fail_at(info.name, field.key, DecodeErrorKind::MissingField,
                    std::format("array form ends after {} elements", frame.pos));
            }
        }
        return true;
    }
    for (std::size_t i = 0; i < info.fields.size(); ++i) {
        const auto& field = info.fields[i];
        // Missing fields are checked in declaration order, and only the first one is reported.
        if (!(frame.seen & (std::uint64_t {1} << i)) && required_in_map(field.presence)) {
            return dec.fail_at(info.name, field.key, DecodeErrorKind::MissingField, "missing field");
        }
    }
    // Leftover keys go into the flatten member only now, after every key has been seen; a record
    // with no leftovers gets an empty list.
    if (info.flatten >= 0) {
        const auto& field = info.fields[static_cast<std::size_t>(info.flatten)];
        // from_pairs reports into this local error through ValueCtx. It is then passed to fail_at,
        // so the decoder's first-error rule still holds.
        DecodeError err;
        static const Pairs NO_PAIRS;
        ValueCtx ctx {info.name, {}, &err};
        if (!field.from_pairs(field.member(frame.target), frame.pairs ? *frame.pairs : NO_PAIRS, ctx)) {
            return dec.fail_at(err.record, err.field, err.kind, err.detail);
        }
    }
    return true;
}

bool no_key(Frame&, std::string&, Decoder& dec)
{
    // Array frames take no keys, so a key reaching one is reported as a syntax error.
    return dec.fail(DecodeErrorKind::Syntax, "unexpected key");
}

bool end_ok(Frame&, Decoder&)
{
    // Used by frames that have nothing to check when their bracket closes.
    return true;
}

const FrameOps RECORD_FRAME {&record_key, &record_child, &record_end};

// Enumerations in their object form {"name": null} ------------------------

bool null_scalar(void*, Event& event, Decoder& dec)
{
    // In the object form of an enumeration, the member's value may only be null; the target is
    // unused.
    if (event.kind == Kind::Null) return true;
    return dec.fail(DecodeErrorKind::WrongType, std::format("expected null, found {}", describe(event)));
}

bool null_begin(void*, bool object, Decoder& dec)
{
    // A container in place of the null is refused.
    return dec.fail(
        DecodeErrorKind::WrongType, object ? "expected null, found an object" : "expected null, found an array");
}

const ValueOps NULL_OPS {&null_scalar, &null_begin};

std::optional<std::size_t> enum_index(const EnumInfo& info, std::string_view name)
{
    // A linear search by exact match; the position found is the index passed to info.set.
    for (std::size_t i = 0; i < info.names.size(); ++i) {
        if (info.names[i] == name) return i;
    }
    return std::nullopt;
}

bool enum_key(Frame& frame, std::string& key, Decoder& dec)
{
    const auto& info = *static_cast<const EnumInfo*>(frame.info);
    // pos counts the keys taken, so a second key, as in {"a": null, "b": null}, fails.
    if (frame.pos > 0) return dec.fail(DecodeErrorKind::WrongType, "expected an object with a single key");
    auto index = enum_index(info, key);
    if (!index) return dec.fail(DecodeErrorKind::UnknownVariant, std::format("unknown variant \"{}\"", key));
    // The enumeration is set as soon as the key is read, before its null value is checked.
    info.set(frame.target, *index);
    frame.pos = 1;
    return true;
}

bool enum_child(Frame&, Slot& slot, Decoder&)
{
    // A null target is enough, because NULL_OPS only checks the value and stores nothing.
    slot = {nullptr, &NULL_OPS};
    return true;
}

bool enum_end(Frame& frame, Decoder& dec)
{
    // An empty object {} names no variant.
    if (frame.pos == 0) return dec.fail(DecodeErrorKind::WrongType, "expected an object with a single key");
    return true;
}

const FrameOps ENUM_FRAME {&enum_key, &enum_child, &enum_end};

// Generic values -----------------------------------------------------------

bool json_key(Frame& frame, std::string& key, Decoder&)
{
    // json_begin made the target an object before pushing this frame, so the object reference is
    // available here.
    auto& object = static_cast<nlohmann::json*>(frame.target)->get_ref<nlohmann::json::object_t&>();
    // As nlohmann's own parser: a later duplicate replaces the earlier one.
    auto& member = object[std::move(key)];
    // Resets a replaced duplicate, so the new value is decoded into a fresh null.
    member = nullptr;
    // Remembered for json_object_child, which hands out this member as the next slot.
    frame.slot = &member;
    return true;
}

bool json_object_child(Frame& frame, Slot& slot, Decoder&)
{
    slot = {frame.slot, &JSON_OPS};
    return true;
}

bool json_array_child(Frame& frame, Slot& slot, Decoder&)
{
    auto& array = static_cast<nlohmann::json*>(frame.target)->get_ref<nlohmann::json::array_t&>();
    // Each element is appended as null and then filled by the event that follows.
    slot = {&array.emplace_back(), &JSON_OPS};
    return true;
}

// Generic objects and arrays accept any content and have nothing to check at the end.
const FrameOps JSON_OBJECT_FRAME {&json_key, &json_object_child, &end_ok};
const FrameOps JSON_ARRAY_FRAME {&no_key, &json_array_child, &end_ok};

bool json_scalar(void* target, Event& event, Decoder&)
{
    auto& value = *static_cast<nlohmann::json*>(target);
    // Each Event kind maps to the matching nlohmann type, so non-negative integers are stored as
    // unsigned.
    switch (event.kind) {
    case Kind::Null:
        value = nullptr;
        break;
    case Kind::Bool:
        value = event.b;
        break;
    case Kind::Int:
        value = event.i;
        break;
    case Kind::Uint:
        value = event.u;
        break;
    case Kind::Float:
        value = event.d;
        break;
    case Kind::String:
        // Moves out of the parser's string instead of copying it.
        value = std::move(*event.s);
        break;
    }
    return true;
}

bool json_begin(void* target, bool object, Decoder& dec)
{
    auto& value = *static_cast<nlohmann::json*>(target);
    if (object) {
        value = nlohmann::json::object();
        // The frame works on the same target, which now holds the empty container, and push gives
        // it the outer labels.
        dec.push(&JSON_OBJECT_FRAME, target);
    } else {
        value = nlohmann::json::array();
        dec.push(&JSON_ARRAY_FRAME, target);
    }
    return true;
}

// Arrays whose elements are only counted ---------------------------------

bool skip_scalar(void*, Event&, Decoder&)
{
    // Scalar elements of a counted array are ignored.
    return true;
}

bool skip_begin(void*, bool, Decoder& dec)
{
    // A container element is passed over whole, so [1,[2,3],{}] counts 3, not 5.
    dec.skip_open_container();
    return true;
}

const ValueOps SKIP_OPS {&skip_scalar, &skip_begin};

bool count_child(Frame& frame, Slot& slot, Decoder&)
{
    // Every element, of any type, adds one and is then skipped.
    ++*static_cast<std::uint64_t*>(frame.target);
    slot = {nullptr, &SKIP_OPS};
    return true;
}

const FrameOps COUNT_FRAME {&no_key, &count_child, &end_ok};

bool count_scalar(void*, Event& event, Decoder& dec)
{
    return dec.fail(DecodeErrorKind::WrongType, std::format("expected an array, found {}", describe(event)));
}

bool count_begin(void* target, bool object, Decoder& dec)
{
    if (object) return dec.fail(DecodeErrorKind::WrongType, "expected an array, found an object");
    *static_cast<std::uint64_t*>(target) = 0;
    // Counting starts from the zero set just above, and the frame gets the counter as its target.
    dec.push(&COUNT_FRAME, target);
    return true;
}

} // namespace

// Any JSON value is stored as nlohmann::json at the target.
const ValueOps JSON_OPS {&json_scalar, &json_begin};
// These two tables sit outside the anonymous namespace because decoder.hpp declares them for the
// typed ops.
const ValueOps COUNT_OPS {&count_scalar, &count_begin};

std::string_view describe(const Event& event)
{
    // Int only ever carries a negative value, since number_integer turns non-negative values into
    // Uint; the wording follows from this.
    switch (event.kind) {
    case Kind::Null:
        return "null";
    case Kind::Bool:
        return "a boolean";
    case Kind::Int:
        return "a negative integer";
    case Kind::Uint:
        return "an integer";
    case Kind::Float:
        return "a floating-point number";
    case Kind::String:
        return "a string";
    }
    return "a value";
}

std::string_view describe(const nlohmann::json& value)
{
    // Uses the same wording as the Event overload and adds the two container types.
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::boolean:
        return "a boolean";
    case nlohmann::json::value_t::number_integer:
        return "a negative integer";
    case nlohmann::json::value_t::number_unsigned:
        return "an integer";
    case nlohmann::json::value_t::number_float:
        return "a floating-point number";
    case nlohmann::json::value_t::string:
        return "a string";
    case nlohmann::json::value_t::array:
        return "an array";
    case nlohmann::json::value_t::object:
        return "an object";
    default:
        return "a value";
    }
}

// Unlike Decoder::fail_at, this overwrites any earlier error in err; it returns false so callers
// can return its result directly.
bool ValueCtx::fail(DecodeErrorKind kind, std::string detail) const
{
    *err = DecodeError {kind, std::string(record), std::string(field), std::move(detail)};
    return false;
}

// Decoder ------------------------------------------------------------------

bool Decoder::run(std::string_view text)
{
    // nlohmann would skip a byte-order mark; a document that starts with one is not JSON.
    if (text.starts_with("\xef\xbb\xbf")) return fail(DecodeErrorKind::Syntax, "not valid JSON at byte 1");
    // The decoder itself is the SAX handler, and a false from any callback stops the parse.
    bool ok = nlohmann::json::sax_parse(text.data(), text.data() + text.size(), this);
    // Gives a reason when the parse stopped without one recorded.
    if (!ok && !error_) fail(DecodeErrorKind::Syntax, "not valid JSON");
    return ok && !error_;
}

DecodeError Decoder::take_error()
{
    // Without a recorded error, this reports a generic syntax error against the root name.
    return error_ ? std::move(*error_)
                  : DecodeError {DecodeErrorKind::Syntax, std::string(root_name_), {}, "not valid JSON"};
}

void Decoder::push(const FrameOps* ops, void* target, const void* info)
{
    Frame frame;
    frame.ops = ops;
    frame.target = target;
    frame.info = info;
    // A new frame takes the parent's record and field labels, so an error inside a generic or
    // counted value still names the enclosing field; begin_record then sets its own labels.
    if (!frames_.empty()) {
        frame.record = frames_.back().record;
        frame.field = frames_.back().field;
    } else {
        frame.record = root_name_;
    }
    frames_.push_back(std::move(frame));
}

bool Decoder::fail(DecodeErrorKind kind, std::string detail)
{
    // Labels come from the top frame; with no frame open, the root name is used and the field is
    // empty.
    if (frames_.empty()) return fail_at(root_name_, {}, kind, std::move(detail));
    return fail_at(frames_.back().record, frames_.back().field, kind, std::move(detail));
}

bool Decoder::fail_at(std::string_view record, std::string_view field, DecodeErrorKind kind, std::string detail)
{
    // Only the first failure is kept; later calls just return false.
    if (!error_) error_ = DecodeError {kind, std::string(record), std::string(field), std::move(detail)};
    return false;
}

bool Decoder::next_slot(Slot& slot)
{
    if (frames_.empty()) {
        // The root slot is handed out once, so a second top-level value fails.
        if (root_taken_) return fail(DecodeErrorKind::Syntax, "more than one value");
        root_taken_ = true;
        slot = root_;
        return true;
    }
    auto& frame = frames_.back();
    // Otherwise the top frame decides where the value goes.
    return frame.ops->child(frame, slot, *this);
}

bool Decoder::value(Event event)
{
    // Scalars inside a container being skipped are dropped.
    if (skip_depth_ > 0) return true;
    // After an unknown key, exactly one scalar value is dropped here.
    if (skip_pending_) {
        skip_pending_ = false;
        return true;
    }
    Slot slot;
    if (!next_slot(slot)) return false;
    return slot.ops->scalar(slot.target, event, *this);
}

bool Decoder::open(bool object)
{
    // Nested brackets inside a skipped container deepen the count, so the matching close is still
    // found.
    if (skip_depth_ > 0) {
        ++skip_depth_;
        return true;
    }
    if (skip_pending_) {
        skip_pending_ = false;
        // A container that is the value of an unknown key is skipped as a whole.
        skip_depth_ = 1;
        return true;
    }
    Slot slot;
    if (!next_slot(slot)) return false;
    return slot.ops->begin(slot.target, object, *this);
}

bool Decoder::close()
{
    if (skip_depth_ > 0) {
        --skip_depth_;
        return true;
    }
    // The end op runs while the frame is still on the stack, so its labels and pairs are
    // available; the frame is popped even when the check fails.
    auto& frame = frames_.back();
    bool ok = frame.ops->end(frame, *this);
    frames_.pop_back();
    return ok;
}

bool Decoder::null()
{
    // A default Event has kind Null.
    return value(Event {});
}

bool Decoder::boolean(bool value)
{
    Event event {.kind = Kind::Bool};
    event.b = value;
    return this->value(event);
}

bool Decoder::number_integer(std::int64_t value)
{
    Event event {.kind = Kind::Int};
    event.i = value;
    // nlohmann gives non-negative integers as unsigned, except "-0".
    if (value >= 0) {
        // Example: "-0" arrives as 0 and becomes Uint 0, the same as "0", while i keeps the signed
        // value.
        event.kind = Kind::Uint;
        event.u = static_cast<std::uint64_t>(value);
    }
    return this->value(event);
}

bool Decoder::number_unsigned(std::uint64_t value)
{
    Event event {.kind = Kind::Uint};
    event.u = value;
    return this->value(event);
}

// The number's source text is ignored; only the double is used.
bool Decoder::number_float(double value, const std::string&)
{
    Event event {.kind = Kind::Float};
    event.d = value;
    return this->value(event);
}

bool Decoder::string(std::string& value)
{
    Event event {.kind = Kind::String};
    // Points at the parser's own string, so json_scalar can move from it.
    event.s = &value;
    return this->value(event);
}

bool Decoder::binary(nlohmann::json::binary_t&)
{
    return fail(DecodeErrorKind::Syntax, "binary value");
}

bool Decoder::start_object(std::size_t)
{
    return open(true);
}

bool Decoder::key(std::string& value)
{
    // Keys inside a skipped container are ignored; any other key goes to the top frame's key op.
    if (skip_depth_ > 0) return true;
    auto& frame = frames_.back();
    return frame.ops->key(frame, value, *this);
}

bool Decoder::end_object()
{
    return close();
}

bool Decoder::start_array(std::size_t)
{
    return open(false);
}

bool Decoder::end_array()
{
    return close();
}

bool Decoder::parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&)
{
    // Parse errors always carry the root name and no field, whatever frame is open, with the
    // parser's position in the detail.
    return fail_at(root_name_, {}, DecodeErrorKind::Syntax, std::format("not valid JSON at byte {}", position));
}

// Shared entry points ------------------------------------------------------

bool begin_record(void* target, const RecordInfo& info, bool object, Decoder& dec)
{
    // A record with a flatten field accepts only the object form, because leftover values need
    // keys.
    if (!object && info.flatten >= 0) {
        return dec.fail(DecodeErrorKind::WrongType, std::format("expected an object for {}", info.name));
    }
    dec.push(&RECORD_FRAME, target, &info);
    // push gave the frame the outer labels; here they are replaced by the record's own name and an
    // empty field.
    auto& frame = dec.top();
    frame.record = info.name;
    frame.field = {};
    // An array opens the positional form, which record_child and record_end handle.
    frame.array_form = !object;
    return true;
}

bool record_from_value(void* target, const RecordInfo& info, const nlohmann::json& value, const ValueCtx& outer)
{
    // Applies the streaming frame's rules to a value that is already parsed, such as a flattened
    // member's pair; errors inside it name this record.
    ValueCtx ctx {info.name, {}, outer.err};
    std::uint64_t seen = 0;
    if (value.is_object()) {
        Pairs pairs;
        for (const auto& [key, member] : value.get_ref<const nlohmann::json::object_t&>()) {
            // A parsed object has unique keys, so no duplicate check is needed, and the hint is 0.
            int index = find_field(info, key, 0);
            if (index < 0) {
                // Unknown keys are kept only when there is a flatten member; otherwise they are
                // ignored.
                if (info.flatten >= 0) pairs.emplace_back(key, member);
                continue;
            }
            const auto& field = info.fields[static_cast<std::size_t>(index)];
            seen |= std::uint64_t {1} << index;
            ctx.field = field.key;
            if (!field.from_value(field.member(target), member, ctx)) return false;
        }
        for (std::size_t i = 0; i < info.fields.size(); ++i) {
            const auto& field = info.fields[i];
            if (!(seen & (std::uint64_t {1} << i)) && required_in_map(field.presence)) {
                ctx.field = field.key;
                return ctx.fail(DecodeErrorKind::MissingField, "missing field");
            }
        }
        if (info.flatten >= 0) {
            const auto& field = info.fields[static_cast<std::size_t>(info.flatten)];
            ctx.field = {};
            return field.from_pairs(field.member(target), pairs, ctx);
        }
        return true;
    }
    // The array form is refused for flatten records, as in begin_record.
    if (value.is_array() && info.flatten < 0) {
        const auto& array = value.get_ref<const nlohmann::json::array_t&>();
        // The element count is checked before any field is filled.
        if (array.size() > info.fields.size()) {
            return ctx.fail(DecodeErrorKind::TooManyElements,
                std::format("more than {} elements in the array form", info.fields.size()));
        }
        for (std::size_t i = 0; i < info.fields.size(); ++i) {
            const auto& field = info.fields[i];
            ctx.field = field.key;
            if (i >= array.size()) {
                if (required_in_array(field.presence)) {
                    return ctx.fail(
                        DecodeErrorKind::MissingField, std::format("array form ends after {} elements", array.size()));
                }
                continue;
            }
            if (!field.from_value(field.member(target), array[i], ctx)) return false;
        }
        return true;
    }
    // Reported through the outer context, so the error names where the record sits rather than the
    // record itself.
    return outer.fail(DecodeErrorKind::WrongType,
        std::format("expected an object or an array for {}, found {}", info.name, describe(value)));
}

bool record_from_pairs(void* target, const RecordInfo& info, const Pairs& pairs, const ValueCtx& outer)
{
    ValueCtx ctx {info.name, {}, outer.err};
    std::uint64_t seen = 0;
    // Pairs may repeat a key, unlike a JSON object, so duplicates are checked here as record_key
    // does.
    for (const auto& [key, member] : pairs) {
        int index = find_field(info, key, 0);
        // Keys that name no field of this record are dropped.
        if (index < 0) continue;
        const auto& field = info.fields[static_cast<std::size_t>(index)];
        ctx.field = field.key;
        auto bit = std::uint64_t {1} << index;
        if (seen & bit) return ctx.fail(DecodeErrorKind::DuplicateKey, "duplicate key");
        seen |= bit;
        if (!field.from_value(field.member(target), member, ctx)) return false;
    }
    for (std::size_t i = 0; i < info.fields.size(); ++i) {
        const auto& field = info.fields[i];
        if (!(seen & (std::uint64_t {1} << i)) && required_in_map(field.presence)) {
            ctx.field = field.key;
            return ctx.fail(DecodeErrorKind::MissingField, "missing field");
        }
    }
    return true;
}

bool enum_scalar(void* target, const EnumInfo& info, Event& event, Decoder& dec)
{
    // This handles the plain string form; the object form goes through begin_enum.
    if (event.kind != Kind::String) {
        return dec.fail(DecodeErrorKind::WrongType, std::format("expected a string, found {}", describe(event)));
    }
    auto index = enum_index(info, *event.s);
    if (!index) return dec.fail(DecodeErrorKind::UnknownVariant, std::format("unknown variant \"{}\"", *event.s));
    info.set(target, *index);
    return true;
}

bool begin_enum(void* target, const EnumInfo& info, bool object, Decoder& dec)
{
    // Only the object form {"name": null} may open a container; an array is refused.
    if (!object) return dec.fail(DecodeErrorKind::WrongType, "expected a string, found an array");
    dec.push(&ENUM_FRAME, target, &info);
    return true;
}

bool enum_from_value(void* target, const EnumInfo& info, const nlohmann::json& value, const ValueCtx& ctx)
{
    const std::string* name = nullptr;
    if (value.is_string()) {
        name = &value.get_ref<const std::string&>();
    } else if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) {
        name = &value.begin().key();
    } else {
        // Any other shape, including an object with more keys or a non-null value, gets the
        // string-form message.
        return ctx.fail(DecodeErrorKind::WrongType, std::format("expected a string, found {}", describe(value)));
    }
    auto index = enum_index(info, *name);
    if (!index) return ctx.fail(DecodeErrorKind::UnknownVariant, std::format("unknown variant \"{}\"", *name));
    info.set(target, *index);
    return true;
}

} // namespace quendry::core::record::detail
