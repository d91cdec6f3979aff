// One pass over a dataset file, read in large blocks, that finds the arrays
// of rows and hands each row, with its content and timestamp members, to a
// sink, without building the document. Memory stays that of one block (and
// of the largest single row or top-level value) whatever the file's size.
//
// The pass accepts exactly the documents the full JSON parser accepts and
// picks the same array as dataset_rows: every array member gets its own
// sink, the best one so far is kept, and when a repeated key leaves the
// winner among the arrays already passed over, that array alone is read
// again from where it starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::localdata::mcp {

// A string value as it stands between its quotes.
struct RawText {
    std::string_view raw;
    bool escaped = false;
};

// One row as the pass sees it. The views last only for the sink's call.
struct ScannedRow {
    std::string_view bytes; // the whole row, a JSON value
    std::uint64_t offset = 0; // where its first byte stands in the file
    bool is_object = false;
    bool has_content = false; // "content" is a string
    bool has_timestamp = false; // as row_timestamp: the first time key holding a non-empty string
    RawText content;
    RawText timestamp;
};

// Pieces of JSON text shared by the readers of rows. Each may read a few
// bytes past `p`, which the caller makes sure are readable.
// Four hexadecimal digits (4 bytes read), or -1.
int json_hex4(const char* p);
// The length of the well-formed UTF-8 sequence whose first byte, 0x80 or
// more, stands at p (up to 4 bytes read, none past a byte that breaks it),
// or 0.
std::size_t utf8_sequence(const char* p);
// What the bytes between a string's quotes stand for, after `out`; the
// bytes must have passed as one string, so every escape in them is whole.
void append_decoded(std::string_view raw, std::string& out);

// The text a string value stands for, escapes resolved. The first form
// reuses `out`, so a warm buffer costs no allocation.
std::string_view decode_text(const RawText& text, std::string& out);
std::string decoded_text(const RawText& text);

// Where the pass reads from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `room` bytes; 0 at the end; -1 with errno set on failure.
    virtual std::ptrdiff_t read(char* into, std::size_t room) = 0;
    // To an absolute offset; false with errno set on failure.
    virtual bool seek(std::uint64_t offset) = 0;
};

// An open file, read from where it stands; the caller keeps it open.
class FdSource final : public ByteSource {
public:
    explicit FdSource(int fd)
        : fd_(fd)
    {
    }
    std::ptrdiff_t read(char* into, std::size_t room) override;
    bool seek(std::uint64_t offset) override;

private:
    int fd_;
};

// Bytes in memory, handed out `step` at a time (tests use small steps to
// cut the document at every place).
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes, std::size_t step = SIZE_MAX)
        : bytes_(bytes)
        , step_(step)
    {
    }
    std::ptrdiff_t read(char* into, std::size_t room) override;
    bool seek(std::uint64_t offset) override;

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    std::size_t step_;
};

// Takes the rows of one array member, in file order.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void row(const ScannedRow& row) = 0;
};

using MakeSink = std::function<std::unique_ptr<RowSink>()>;

struct ChosenRows {
    std::string key; // the member holding the rows
    std::size_t total = 0;
    std::unique_ptr<RowSink> sink; // the one that took exactly these rows
};

enum class ScanErrorKind { NotJson, ReadFailed };

struct ScanError {
    ScanErrorKind kind = ScanErrorKind::NotJson;
    int err = 0; // ReadFailed
};

inline constexpr std::size_t SCAN_BLOCK = std::size_t {1} << 20;

// Reads the whole document. None when it holds no array of rows.
std::expected<std::optional<ChosenRows>, ScanError> scan_rows(
    ByteSource& source, const MakeSink& make_sink, std::size_t block = SCAN_BLOCK);

// How far past the end of a value the parser may look; zero bytes there
// are fine.
inline constexpr std::size_t SCAN_READ_AHEAD = 16;

// Rows standing in memory, parsed as the pass parses them.
class RowParser {
public:
    RowParser();
    RowParser(const RowParser&) = delete;
    RowParser& operator=(const RowParser&) = delete;
    ~RowParser();

    // The value that begins at `at`, which must be readable up to
    // SCAN_READ_AHEAD bytes past its end. Returns where the value ends, or
    // null when no whole value stands there. `row.offset` is left to the
    // caller.
    const char* parse(const char* at, ScannedRow& row);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// Reads `count` rows of an array from the row that starts at `offset`, and
// no further. Fails when the bytes there are not that many rows of one
// array (the array ending first among them), so an offset that does not
// stand where a row starts is noticed rather than believed.
std::expected<void, ScanError> scan_rows_at(
    ByteSource& source, std::uint64_t offset, std::uint64_t count, RowSink& sink, std::size_t block = SCAN_BLOCK);

} // namespace quendry::localdata::mcp
