// A strict reader of JSON text (RFC 8259) for the tests of the host's JSON
// output: it refuses anything a conforming parser would, and keeps the
// members of an object in their written order.
#ifndef TARNWICK_TESTS_CLI_JSON_HPP
#define TARNWICK_TESTS_CLI_JSON_HPP

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick_test {

// Holds a JSON document as a tree of plain values and builds that tree from text by recursive
// descent. JsonReader::parse walks the text once, left to right, with a single offset shared by
// its private methods; value() picks a branch from the next character and calls itself for array
// items and object members. Each Json node is tagged by kind, and the fields that do not belong to
// that kind stay at their defaults. Errors surface as exceptions, so a caller gets either a
// complete tree or none.
struct Json {
    enum class Kind { kNull, kBoolean, kNumber, kString, kArray, kObject };
    Kind kind = Kind::kNull;
    bool boolean = false;
    double number = 0.0;
    std::string text;  // a string, or a number as written
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> members;

    bool isNull() const { return kind == Kind::kNull; }

    // The member `name` of an object; throws when there is none.
    const Json &operator[](const std::string &name) const {
        // A linear search in written order, so if a name occurs twice the first one wins. A node
        // that is not an object has no members and ends in the throw below.
        for (const auto &[key, value] : members) {
            if (key == name) {
                return value;
            }
        }
        throw std::runtime_error("no member " + name);
    }
    // The bounds check in at() turns a missing item, or an index into something that is not an
    // array, into std::out_of_range.
    const Json &operator[](size_t i) const { return items.at(i); }
    bool has(const std::string &name) const {
        for (const auto &member : members) {
            if (member.first == name) {
                return true;
            }
        }
        return false;
    }
    // A repeated name is listed as often as it was written, so comparing this list with an
    // expected one checks order and duplicates together.
    std::vector<std::string> keys() const {
        std::vector<std::string> names;
        for (const auto &member : members) {
            names.push_back(member.first);
        }
        return names;
    }
};

class JsonReader {
public:
    // The one value `text` holds, blanks around it allowed; throws on anything else.
    static Json parse(const std::string &text) {
        JsonReader reader(text);
        // value() does not skip blanks itself; whoever calls it must have done so, here and before
        // each item or member value.
        reader.blanks();
        Json value = reader.value();
        reader.blanks();
        // Without this check "1 2" or "01" would pass: number() stops after the first 0 of "01"
        // and leaves the 1 unread.
        if (reader.at_ != text.size()) {
            reader.fail("text after the value");
        }
        return value;
    }

private:
    explicit JsonReader(const std::string &text) : s_(text) {}

    // Being noreturn matters to the callers, which carry on after a failed check as if the
    // condition held. The offset reported is where reading stood, which can be just past the
    // offending character.
    [[noreturn]] void fail(const std::string &why) const {
        throw std::runtime_error("JSON: " + why + " at offset " + std::to_string(at_));
    }
    // The end of the text reads as '\0', which matches none of the characters the callers test
    // for, so they need no bounds check of their own.
    char peek() const { return at_ < s_.size() ? s_[at_] : '\0'; }
    void blanks() {
        while (at_ < s_.size() &&
               (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) {
            ++at_;
        }
    }
    // Leaves at_ alone on a mismatch, so the error points at the start of the expected word. At
    // the end of the text the comparison is with an empty remainder and fails too.
    void expect(const std::string &word) {
        if (s_.compare(at_, word.size(), word) != 0) {
            fail("expected " + word);
        }
        at_ += word.size();
    }

    Json value() {
        Json v;
        const char c = peek();
        if (c == '{') {
            v.kind = Json::Kind::kObject;
            ++at_;
            blanks();
            // The empty object is settled before the loop because the loop demands a member name,
            // both at the start and after a comma. That is also what refuses {"a":1,}.
            if (peek() == '}') {
                ++at_;
                return v;
            }
            while (true) {
                blanks();
                if (peek() != '"') {
                    fail("expected a member name");
                }
                std::string name = string();
                blanks();
                expect(":");
                blanks();
                // The recursive call runs before emplace_back adds the pair, so a member joins the
                // object once its value is complete.
                v.members.emplace_back(std::move(name), value());
                blanks();
                if (peek() == ',') {
                    ++at_;
                    continue;
                }
                expect("}");
                return v;
            }
        }
        if (c == '[') {
            v.kind = Json::Kind::kArray;
            ++at_;
            blanks();
            if (peek() == ']') {
                ++at_;
                return v;
            }
            // After a comma the loop goes straight to value(), so in [1,] the closing bracket
            // reaches number() and is refused as "expected a value".
            while (true) {
                blanks();
                v.items.push_back(value());
                blanks();
                if (peek() == ',') {
                    ++at_;
                    continue;
                }
                expect("]");
                return v;
            }
        }
        if (c == '"') {
            v.kind = Json::Kind::kString;
            v.text = string();
            return v;
        }
        if (c == 't' || c == 'f') {
            v.kind = Json::Kind::kBoolean;
            v.boolean = c == 't';
            expect(c == 't' ? "true" : "false");
            return v;
        }
        if (c == 'n') {
            expect("null");
            return v;
        }
        // Whatever starts no other kind is tried as a number, including the end of the text, so
        // stray characters are reported from there.
        return number();
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    Json number() {
        const size_t start = at_;
        auto digits = [&] {
            const size_t from = at_;
            while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') {
                ++at_;
            }
            return at_ - from;
        };
        if (peek() == '-') {
            ++at_;
        }
        // A leading 0 ends the integer part at once; digits() would have let 012 through as one
        // number.
        if (peek() == '0') {
            ++at_;
        } else if (digits() == 0) {
            fail("expected a value");
        }
        if (peek() == '.') {
            ++at_;
            if (digits() == 0) {
                fail("expected digits after the point");
            }
        }
        if (peek() == 'e' || peek() == 'E') {
            ++at_;
            if (peek() == '+' || peek() == '-') {
                ++at_;
            }
            if (digits() == 0) {
                fail("expected exponent digits");
            }
        }
        Json v;
        v.kind = Json::Kind::kNumber;
        // strtod gets a slice already checked against the grammar, so the hex, "inf" and "nan"
        // forms it also understands do not reach it. The slice stays in text, which keeps 1.50
        // distinct from 1.5.
        v.text = s_.substr(start, at_ - start);
        v.number = std::strtod(v.text.c_str(), nullptr);
        return v;
    }

    std::string string() {
        expect("\"");
        std::string out;
        while (true) {
            if (at_ >= s_.size()) {
                fail("unterminated string");
            }
            // Through a signed char, UTF-8 bytes from 0x80 up would be negative and fall under the
            // control character test below.
            const unsigned char c = static_cast<unsigned char>(s_[at_++]);
            if (c == '"') {
                return out;
            }
            if (c < 0x20) {
                fail("a control character in a string");
            }
            if (c != '\\') {
                out.push_back(static_cast<char>(c));
                continue;
            }
            const char e = peek();
            // At the end of the text this steps one past it, which is harmless because '\0' goes
            // to the default case and fail() throws before another read.
            ++at_;
            switch (e) {
                case '"':
                    out.push_back('"');
                    break;
                case '\\':
                    out.push_back('\\');
                    break;
                case '/':
                    out.push_back('/');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u': {
                    const std::string hex = s_.substr(at_, 4);
                    // strtoul alone would accept a sign, leading blanks or a 0x prefix, so all
                    // four characters are checked first. Fewer than four left in the text gives a
                    // short slice and fails on its size.
                    if (hex.size() != 4 ||
                        hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
                        fail("a bad \\u escape");
                    }
                    at_ += 4;
                    const unsigned code =
                        static_cast<unsigned>(std::strtoul(hex.c_str(), nullptr, 16));
                    if (code < 0x80) {
                        out.push_back(static_cast<char>(code));
                    } else if (code < 0x800) {
                        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
                        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
                    } else {
                        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
                        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
                        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
                    }
                    break;
                }
                default:
                    fail("a bad escape");
            }
        }
    }

    // A reference, not a copy: the text must outlive the reader, which holds because parse()
    // creates the reader and drops it within one call.
    const std::string &s_;
    size_t at_ = 0;
};

}  // namespace tarnwick_test

#endif
