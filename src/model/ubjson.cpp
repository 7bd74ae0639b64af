/*
 * Parses a UBJSON document into a UbjValue tree and writes such a tree back to bytes. The Reader
 * walks the input once with a single cursor `pos_`: Document calls Value, which dispatches on the
 * marker byte and recurses through Array and Object, carrying the nesting depth. Every read goes
 * through Byte or Unsigned, which fail when bytes run out, and every failure throws UbjError with
 * the cursor's offset. Put mirrors the reader's accepted forms, so lengths are always 'L' and
 * arrays always carry a count, and a value that was read writes back to the same bytes.
 */
#include "model/ubjson.h"

#include <cstring>
#include <set>

namespace ap {
namespace {

// Big-endian numbers, as UBJSON writes them.
class Reader {
public:
    // Only a view is kept, and the key set in Object holds views into it, so the bytes must
    // outlive the Reader.
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    // The whole input must be exactly one value. Trailing bytes fail, with the offset at the first
    // extra byte.
    UbjValue Document() {
        UbjValue v = Value(Byte(), 0);
        if (pos_ != bytes_.size()) Fail("bytes after the end of the document");
        return v;
    }

private:
    [[noreturn]] void Fail(const char* what) const { throw UbjError(what, pos_); }

    std::size_t Left() const { return bytes_.size() - pos_; }

    char Byte() {
        if (!Left()) Fail("cut short");
        return bytes_[pos_++];
    }

    // Reads `size` bytes big-endian. For example, bytes 01 02 give 0x0102 = 258.
    uint64_t Unsigned(int size) {
        if (Left() < static_cast<std::size_t>(size)) Fail("cut short");
        uint64_t v = 0;
        for (int i = 0; i < size; ++i) v = (v << 8) | static_cast<unsigned char>(bytes_[pos_++]);
        return v;
    }

    // The casts reinterpret the low bytes as two's complement: an 'i' byte 0xFF gives -1, while a
    // 'U' byte 0xFF gives 255. Fail never returns, so the default case needs no value.
    int64_t Integer(char marker) {
        switch (marker) {
        case 'i': return static_cast<int8_t>(Unsigned(1));
        case 'U': return static_cast<uint8_t>(Unsigned(1));
        case 'I': return static_cast<int16_t>(Unsigned(2));
        case 'l': return static_cast<int32_t>(Unsigned(4));
        case 'L': return static_cast<int64_t>(Unsigned(8));
        default: Fail("not an integer");
        }
    }

    // Any marker other than 'd' reads eight bytes as a double. The memcpy copies the bit pattern
    // rather than converting the number.
    double Float(char marker) {
        if (marker == 'd') {
            const uint32_t bits = static_cast<uint32_t>(Unsigned(4));
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        const uint64_t bits = Unsigned(8);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

    // A length or count: always written as 'L', never negative, and never more elements of
    // `unit` bytes than the bytes left.
    std::size_t Count(std::size_t unit) {
        // Comparing against Left()/unit avoids overflow of n*unit. For example, with 20 bytes left
        // and unit 8, at most 2 elements are allowed.
        if (Byte() != 'L') Fail("a length not written as int64");
        const int64_t n = static_cast<int64_t>(Unsigned(8));
        if (n < 0 || static_cast<uint64_t>(n) > Left() / unit) Fail("a length beyond the end");
        return static_cast<std::size_t>(n);
    }

    // Count(1) has already ensured that n bytes remain, so the substr is never short.
    std::string Text() {
        const std::size_t n = Count(1);
        std::string s(bytes_.substr(pos_, n));
        pos_ += n;
        return s;
    }

    UbjValue Value(char marker, int depth) {
        // The counter covers every scalar, container, array item and object member across the
        // whole document, but not typed-array elements.
        if (++values_ > kUbjMaxValues) Fail("too many values");
        UbjValue v;
        v.marker = marker;
        switch (marker) {
        case 'Z': v.kind = UbjValue::Kind::Null; return v;
        case 'T':
        case 'F':
            v.kind = UbjValue::Kind::Bool;
            v.boolean = marker == 'T';
            return v;
        case 'i':
        case 'U':
        case 'I':
        case 'l':
        case 'L':
            v.kind = UbjValue::Kind::Int;
            v.integer = Integer(marker);
            return v;
        case 'd':
        case 'D':
            v.kind = UbjValue::Kind::Float;
            v.number = Float(marker);
            return v;
        case 'S':
            v.kind = UbjValue::Kind::String;
            v.text = Text();
            return v;
        // Only containers raise the depth, so the depth equals the number of open brackets.
        case '[': return Array(depth + 1);
        case '{': return Object(depth + 1);
        // The cursor steps back so the error offset points at the unknown marker itself.
        default: --pos_; Fail("an unknown marker");
        }
    }

    UbjValue Array(int depth) {
        if (depth > kUbjMaxDepth) Fail("nested too deep");
        UbjValue v;
        v.marker = '[';
        // Only the '$' (typed) and '#' (counted) forms are accepted. An array closed by ']'
        // without a count is refused.
        const char next = Byte();
        if (next == '$') {
            v.kind = UbjValue::Kind::TypedArray;
            v.marker = Byte();
            int size = 0;
            // These four element types are the only ones taken. 'i', 'I' and 'D' elements are
            // refused in typed arrays.
            switch (v.marker) {
            case 'd': size = 4; break;
            case 'U': size = 1; break;
            case 'l': size = 4; break;
            case 'L': size = 8; break;
            default: Fail("an unknown element type");
            }
            if (Byte() != '#') Fail("a typed array without its count");
            // The count is checked against size-byte elements before the reserve, so the
            // reservation never exceeds what the bytes can hold.
            const std::size_t n = Count(size);
            if (v.marker == 'd') {
                v.floats.reserve(n);
                for (std::size_t i = 0; i < n; ++i) v.floats.push_back(Float('d'));
            } else {
                v.integers.reserve(n);
                for (std::size_t i = 0; i < n; ++i) v.integers.push_back(Integer(v.marker));
            }
            return v;
        }
        if (next != '#') Fail("an array without its count");
        v.kind = UbjValue::Kind::Array;
        // Each item takes at least its marker byte, so a unit of 1 bounds the count.
        const std::size_t n = Count(1);
        for (std::size_t i = 0; i < n; ++i) v.items.push_back(Value(Byte(), depth));
        return v;
    }

    // Keys are read as bare lengths plus bytes, without an 'S' marker. The object ends at '}', and
    // the counted object form is not accepted.
    UbjValue Object(int depth) {
        if (depth > kUbjMaxDepth) Fail("nested too deep");
        UbjValue v;
        v.kind = UbjValue::Kind::Object;
        v.marker = '{';
        std::set<std::string_view> keys;
        while (true) {
            // The end test peeks at the next byte directly instead of calling Byte, so the bounds
            // check is done here by hand.
            if (!Left()) Fail("cut short");
            if (bytes_[pos_] == '}') {
                ++pos_;
                return v;
            }
            std::string key = Text();
            // The set stores a view into the input rather than `key`, because `key` is moved out
            // below.
            if (!keys.insert(bytes_.substr(pos_ - key.size(), key.size())).second) Fail("a key written twice");
            UbjValue member = Value(Byte(), depth);
            v.keys.push_back(std::move(key));
            v.values.push_back(std::move(member));
        }
    }

    std::string_view bytes_;
    std::size_t pos_ = 0;
    std::size_t values_ = 0;
};

// Writes the low `size` bytes of v, most significant first, which is the layout Unsigned reads.
void PutUnsigned(std::string& out, uint64_t v, int size) {
    for (int i = size - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

void PutInteger(std::string& out, char marker, int64_t v) {
    // 'i', 'U' and any other marker take one byte. A negative value keeps its two's-complement low
    // bytes.
    const int size = marker == 'I' ? 2 : marker == 'l' ? 4 : marker == 'L' ? 8 : 1;
    PutUnsigned(out, static_cast<uint64_t>(v), size);
}

void PutFloat(std::string& out, char marker, double v) {
    if (marker == 'd') {
        // Narrowing to float is exact for values that were read as float32, so they round-trip.
        const float f = static_cast<float>(v);
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        PutUnsigned(out, bits, 4);
    } else {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        PutUnsigned(out, bits, 8);
    }
}

void PutText(std::string& out, const std::string& s) {
    // Produces the 'L' plus eight-byte length that Count requires.
    out += 'L';
    PutUnsigned(out, s.size(), 8);
    out += s;
}

void Put(std::string& out, const UbjValue& v) {
    switch (v.kind) {
    case UbjValue::Kind::Null: out += 'Z'; return;
    case UbjValue::Kind::Bool: out += v.boolean ? 'T' : 'F'; return;
    case UbjValue::Kind::Int:
        out += v.marker;
        PutInteger(out, v.marker, v.integer);
        return;
    case UbjValue::Kind::Float:
        out += v.marker;
        PutFloat(out, v.marker, v.number);
        return;
    case UbjValue::Kind::String:
        out += 'S';
        PutText(out, v.text);
        return;
    case UbjValue::Kind::Array:
        // Always the counted form, matching the only plain-array form the reader accepts.
        out += "[#L";
        PutUnsigned(out, v.items.size(), 8);
        for (const UbjValue& item : v.items) Put(out, item);
        return;
    case UbjValue::Kind::TypedArray:
        out += "[$";
        out += v.marker;
        out += "#L";
        // Size() picks floats or integers by the marker, as the loop below does.
        PutUnsigned(out, v.Size(), 8);
        if (v.marker == 'd')
            for (double f : v.floats) PutFloat(out, 'd', f);
        else
            for (int64_t i : v.integers) PutInteger(out, v.marker, i);
        return;
    case UbjValue::Kind::Object:
        out += '{';
        // Members are written in stored order, so read order survives a round trip.
        for (std::size_t i = 0; i < v.keys.size(); ++i) {
            PutText(out, v.keys[i]);
            Put(out, v.values[i]);
        }
        out += '}';
        return;
    }
}

}  // namespace

// Linear search that returns the first match. Parsed objects never hold a duplicate key.
const UbjValue* UbjValue::Find(std::string_view key) const {
    if (kind != Kind::Object) return nullptr;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return &values[i];
    return nullptr;
}

UbjValue* UbjValue::Find(std::string_view key) {
    // The non-const overload reuses the const search and casts constness away only on the result.
    return const_cast<UbjValue*>(static_cast<const UbjValue*>(this)->Find(key));
}

UbjValue ParseUbj(std::string_view bytes) { return Reader(bytes).Document(); }

std::string WriteUbj(const UbjValue& value) {
    std::string out;
    Put(out, value);
    return out;
}

}  // namespace ap
