// A strict JSON reader for the simulator's tests: it accepts only what RFC 8259 allows (no
// trailing commas, no bare words, no control characters in strings, nothing after the value)
// and gives the value as a tree to look into.
#pragma once

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tovrin::sim::test {

// Only the member that matches type holds meaning; the others keep their defaults.
struct JsonValue {
    enum class Type { Null, Boolean, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    double number = 0.0;
    std::string string;
    std::vector<JsonValue> array;
    std::map<std::string, JsonValue> object;

    // A member that must be there; throws otherwise.
    const JsonValue& operator[](const std::string& key) const {
        // Throws for a value that is not an object as well, so a wrong path in a test fails loudly
        // instead of reading a default.
        const auto it = object.find(key);
        if (type != Type::Object || it == object.end())
            throw std::runtime_error("no member \"" + key + "\"");
        return it->second;
    }
    bool isNull() const { return type == Type::Null; }
};

class JsonReader {
  public:
    // The whole text must be one value, with only whitespace after it.
    static JsonValue parse(const std::string& text) {
        JsonReader r(text);
        JsonValue v = r.value();
        r.space();
        if (r.i_ != text.size()) r.fail("text after the value");
        return v;
    }

  private:
    // Holds a reference to the text, which must outlive the reader; parse keeps both alive
    // together.
    explicit JsonReader(const std::string& t) : t_(t) {}

    // The offset in the message is where reading stopped.
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(i_));
    }
    // Skips only the four whitespace characters JSON allows.
    void space() {
        while (i_ < t_.size() &&
               (t_[i_] == ' ' || t_[i_] == '\n' || t_[i_] == '\r' || t_[i_] == '\t'))
            ++i_;
    }
    // Skips whitespace before looking, so callers need not.
    bool take(char c) {
        space();
        if (i_ < t_.size() && t_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!take(c)) fail(std::string("expected '") + c + "'");
    }
    // Does not skip whitespace and does not check a word boundary; text left after a word is
    // caught later as a missing comma or as text after the value.
    bool word(const char* w) {
        const std::string s(w);
        if (t_.compare(i_, s.size(), s) != 0) return false;
        i_ += s.size();
        return true;
    }

    JsonValue value() {
        space();
        if (i_ >= t_.size()) fail("missing value");
        JsonValue v;
        const char c = t_[i_];
        if (c == '{') {
            ++i_;
            v.type = JsonValue::Type::Object;
            if (take('}')) return v;
            do {
                // take consumed only the '{', so whitespace before each key must be skipped here.
                space();
                const std::string key = str();
                expect(':');
                // emplace keeps the first entry and reports the second, which turns a duplicate
                // key into an error.
                if (!v.object.emplace(key, value()).second) fail("duplicate key " + key);
            } while (take(','));
            expect('}');
        } else if (c == '[') {
            ++i_;
            v.type = JsonValue::Type::Array;
            if (take(']')) return v;
            do v.array.push_back(value());
            while (take(','));
            expect(']');
        } else if (c == '"') {
            v.type = JsonValue::Type::String;
            v.string = str();
        } else if (word("true") || word("false")) {
            v.type = JsonValue::Type::Boolean;
            // Tells true from false by the last two characters consumed: "ue" against "se".
            v.boolean = t_[i_ - 1] == 'e' && t_[i_ - 2] == 'u';
        } else if (word("null")) {
        } else {
            // Anything else must be a number; a bare word such as NaN fails inside num with "bad
            // value".
            v.type = JsonValue::Type::Number;
            v.number = num();
        }
        return v;
    }

    std::string str() {
        if (i_ >= t_.size() || t_[i_] != '"') fail("expected a string");
        ++i_;
        std::string s;
        while (true) {
            if (i_ >= t_.size()) fail("unterminated string");
            const char c = t_[i_++];
            if (c == '"') return s;
            // Raw control characters are refused; only their escaped forms are allowed.
            if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
            if (c != '\\') {
                s += c;
                continue;
            }
            if (i_ >= t_.size()) fail("unterminated escape");
            const char e = t_[i_++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    s += e;
                    break;
                case 'b':
                    s += '\b';
                    break;
                case 'f':
                    s += '\f';
                    break;
                case 'n':
                    s += '\n';
                    break;
                case 'r':
                    s += '\r';
                    break;
                case 't':
                    s += '\t';
                    break;
                case 'u': {
                    if (i_ + 4 > t_.size()) fail("short \\u escape");
                    for (int k = 0; k < 4; ++k)
                        if (!std::isxdigit(static_cast<unsigned char>(t_[i_ + k])))
                            fail("bad \\u escape");
                    // The four hex digits were checked above, so strtol reads all of them.
                    const long code = std::strtol(t_.substr(i_, 4).c_str(), nullptr, 16);
                    i_ += 4;
                    // Only ASCII is accepted, so each escape is one byte and surrogate pairs never
                    // arise.
                    if (code >= 0x80) fail("non-ASCII \\u escape (not needed by these tests)");
                    s += static_cast<char>(code);
                    break;
                }
                default:
                    fail("bad escape");
            }
        }
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    double num() {
        const std::size_t start = i_;
        auto digits = [&] {
            const std::size_t from = i_;
            while (i_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[i_]))) ++i_;
            return i_ - from;
        };
        if (i_ < t_.size() && t_[i_] == '-') ++i_;
        // A leading 0 is taken alone, so "01" stops after the 0 and the 1 is left over.
        if (i_ < t_.size() && t_[i_] == '0')
            ++i_;
        else if (digits() == 0)
            fail("bad value");
        if (i_ < t_.size() && t_[i_] == '.') {
            ++i_;
            if (digits() == 0) fail("no digits after '.'");
        }
        if (i_ < t_.size() && (t_[i_] == 'e' || t_[i_] == 'E')) {
            ++i_;
            if (i_ < t_.size() && (t_[i_] == '+' || t_[i_] == '-')) ++i_;
            if (digits() == 0) fail("no digits in the exponent");
        }
        // strtod reads only the slice already matched by the grammar, so it cannot accept more
        // than that.
        return std::strtod(t_.substr(start, i_ - start).c_str(), nullptr);
    }

    const std::string& t_;
    std::size_t i_ = 0;
};

}  // namespace tovrin::sim::test
