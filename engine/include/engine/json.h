// A small streaming JSON writer for state dumps and reports.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Appends `s` as a quoted JSON string.
void appendJsonString(std::string& out, std::string_view s);

// Builds JSON text in one string through chained calls; inside an object, a key goes before its
// value, and `field` does both.
class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view k);
    JsonWriter& value(std::string_view s);
    // Without this overload a string literal would convert to bool, not string_view; a null
    // pointer becomes empty text.
    JsonWriter& value(const char* s) { return value(std::string_view(s ? s : "")); }
    JsonWriter& value(double d);
    JsonWriter& value(float f) { return value(double(f)); }
    // Without this an int would be ambiguous between double, long long and bool.
    JsonWriter& value(int i) { return value(static_cast<long long>(i)); }
    JsonWriter& value(long long i);
    JsonWriter& value(bool b);
    JsonWriter& null();
    template <class T>
    JsonWriter& field(std::string_view k, const T& v) {
        key(k);
        return value(v);
    }
    // Refers to the writer's own buffer: copy it to outlive the writer.
    const std::string& str() const { return out_; }

private:
    void separate();
    std::string out_;
    std::vector<bool> first_;
    bool afterKey_ = false;
};

}  // namespace eng
