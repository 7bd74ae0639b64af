// The binary JSON (UBJSON) that XGBoost writes its models in, read strictly: only the forms
// XGBoost's own writer produces are taken, every length is checked against the bytes that are
// left, a key never appears twice in an object and nesting stays shallow. XGBoost's reader trusts
// the lengths inside its data; the model loader runs this reader first, so XGBoost only ever sees
// bytes that this reader took whole and that mean the same to both.
//
// The writer gives back the same bytes for a value read (tests build crafted model files with it).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ap {

// Bytes that are not UBJSON of XGBoost's kind; `Offset` is where the reader stopped.
class UbjError : public std::runtime_error {
public:
    UbjError(const std::string& what, std::size_t offset) : std::runtime_error(what), Offset(offset) {}
    std::size_t Offset;
};

struct UbjValue {
    enum class Kind { Null, Bool, Int, Float, String, Array, TypedArray, Object };
    Kind kind = Kind::Null;
    // Scalars: the marker written ('i', 'U', 'I', 'l', 'L' for Int; 'd', 'D' for Float). For a
    // typed array the element marker ('d' float32, 'U' uint8, 'l' int32, 'L' int64).
    char marker = 'Z';
    bool boolean = false;
    int64_t integer = 0;
    double number = 0;
    std::string text;
    std::vector<UbjValue> items;                          // Array
    std::vector<double> floats;                           // TypedArray of 'd'
    std::vector<int64_t> integers;                        // TypedArray of 'U', 'l', 'L'
    std::vector<std::string> keys;                        // Object, in file order,
    std::vector<UbjValue> values;                         // the value of each key

    // The member named `key` of an object; nullptr when there is none or this is no object.
    const UbjValue* Find(std::string_view key) const;
    UbjValue* Find(std::string_view key);
    // Elements of a typed array.
    std::size_t Size() const { return marker == 'd' ? floats.size() : integers.size(); }
};

inline constexpr int kUbjMaxDepth = 16;
// Values other than the elements of typed arrays (a model of 224 trees has about 5 000): a value
// takes far more memory than its byte, so their number is bounded, not only by the bytes.
inline constexpr std::size_t kUbjMaxValues = std::size_t{1} << 18;

// The one value `bytes` hold, with nothing after it. UbjError otherwise.
UbjValue ParseUbj(std::string_view bytes);
std::string WriteUbj(const UbjValue& value);

}  // namespace ap
