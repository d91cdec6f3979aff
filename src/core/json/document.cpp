/*
 * Builds a Document from JSON text by serving as the SAX handler for nlohmann's sax_parse. Each
 * value event is written straight into the slot that next() picks, while a stack of frames tracks
 * the open containers. Keys go into the open object through try_emplace, so a repeated key is
 * caught as soon as it is read: its path is recorded and its slot is reset, ready for the later
 * value.
 */
#include "core/json/document.hpp"

namespace quendry::core::json {

namespace {

class Builder {
public:
    explicit Builder(Document& doc)
        : doc_(doc)
    {
    }

    bool null() { return put(nullptr); }
    bool boolean(bool v) { return put(v); }
    bool number_integer(std::int64_t v) { return put(v); }
    bool number_unsigned(std::uint64_t v) { return put(v); }
    bool number_float(double v, const std::string&) { return put(v); }
    bool string(std::string& v) { return put(std::move(v)); }
    // Returning false here stops sax_parse, so a binary value makes parse_document return none.
    bool binary(nlohmann::json::binary_t&) { return false; }

    bool start_object(std::size_t)
    {
        auto* slot = next();
        *slot = nlohmann::json::object();
        frames_.push_back({slot, {}, nullptr});
        return true;
    }
    bool start_array(std::size_t)
    {
        auto* slot = next();
        *slot = nlohmann::json::array();
        frames_.push_back({slot, "[]", nullptr});
        return true;
    }
    bool end_object()
    {
        frames_.pop_back();
        return true;
    }
    bool end_array()
    {
        frames_.pop_back();
        return true;
    }
    bool key(std::string& k)
    {
        auto& frame = frames_.back();
        auto& object = frame.container->get_ref<nlohmann::json::object_t&>();
        // A key that is already present: the path is built from the current key of each enclosing
        // frame, with array frames giving "[]". For example, {"a":[{"x":1,"x":2}]} records
        // ["a","[]","x"], and the 2 then lands in the reset slot.
        auto [it, inserted] = object.try_emplace(k);
        if (!inserted) {
            std::vector<std::string> path;
            for (std::size_t i = 0; i + 1 < frames_.size(); ++i)
                path.push_back(frames_[i].key);
            path.push_back(k);
            doc_.duplicates.push_back(std::move(path));
            it->second = nullptr;
        }
        frame.key = std::move(k);
        frame.pending = &it->second;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    struct Frame {
        nlohmann::json* container;
        std::string key;
        nlohmann::json* pending;
    };

    // With no frame open, the slot is the root. In an open array it is a new element at the end,
    // otherwise the slot of the object's last key. A frame's container pointer stays valid because
    // its parent array only grows after that frame has been popped.
    nlohmann::json* next()
    {
        if (frames_.empty()) return &doc_.value;
        auto& frame = frames_.back();
        if (frame.container->is_array()) {
            return &frame.container->get_ref<nlohmann::json::array_t&>().emplace_back();
        }
        return frame.pending;
    }

    template <typename V> bool put(V&& v)
    {
        *next() = std::forward<V>(v);
        return true;
    }

    Document& doc_;
    std::vector<Frame> frames_;
};

} // namespace

std::optional<Document> parse_document(std::string_view text)
{
    // nlohmann would skip a byte-order mark; a document that starts with one is not JSON.
    if (text.starts_with("\xef\xbb\xbf")) return std::nullopt;
    Document doc;
    Builder builder(doc);
    // sax_parse returns false once any handler does, including parse_error and binary.
    if (!nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &builder)) return std::nullopt;
    return doc;
}

} // namespace quendry::core::json
