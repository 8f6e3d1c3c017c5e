/*
 * Reads JSON, with comments allowed, in one pass over the text by recursive descent. Cursor holds
 * the position and the shared grammar for white space, numbers and strings; Reader builds an
 * nlohmann tree with it, and DocReader fills a JsonDoc's flat table, where a container is followed
 * by its contents. A parsing method returns false at the first error and the whole read is given
 * up, wherever the position and depth then stand. ReadJson hands a text that Reader refused to
 * nlohmann's parser, while JsonDoc::Read just fails. JsonDoc's lookups and conversions work from
 * the finished table.
 */
#include "engine/io/JsonReader.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fern {

namespace {

using Json = nlohmann::json;

// Deeper trees go to nlohmann's parser, which keeps its own stack instead of recursing.
constexpr int kMaxDepth = 256;

// Characters by class, looked up once each: the game's files are mostly indentation and short
// strings, which a chain of comparisons per character made a fifth of reading them.
constexpr unsigned char kBlank = 1;  // white space between tokens
constexpr unsigned char kPlain = 2;  // a string's character that stands for itself
// Built at compile time. Control characters other than the blanks, and bytes from 0x80 up, get no
// class, so both end a plain run and are judged in StringRest.
constexpr auto kClasses = [] {
    std::array<unsigned char, 256> t{};
    for (const char c : {' ', '\n', '\r', '\t'})
        t[static_cast<unsigned char>(c)] = kBlank;
    for (int c = 0x20; c < 0x80; ++c)
        if (c != '"' && c != '\\') t[static_cast<std::size_t>(c)] |= kPlain;
    return t;
}();

inline bool Is(char c, unsigned char cls) {
    // The cast matters where char is signed: a byte from 0x80 up would index before the table.
    return (kClasses[static_cast<unsigned char>(c)] & cls) != 0;
}

#if defined(__SSE2__)
// Of sixteen characters, a mask of those that end a run of white space.
inline unsigned NotBlank(__m128i v) {
    const __m128i blank =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
                     _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'))));
    // The inversion also sets the upper sixteen bits, which are masked off so that sixteen blanks
    // give 0 and Skip moves on.
    return ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFFu;
}

// Of sixteen characters, a mask of those that do not stand for themselves in a string (a
// quote, a backslash, a control character or a byte of a longer UTF-8 sequence).
inline unsigned NotPlain(__m128i v) {
    // Signed: bytes from 0x80 up compare below 0x20 too.
    const __m128i stop = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)),
                                      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                                   _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
    return static_cast<unsigned>(_mm_movemask_epi8(stop));
}
#endif

// The first character from `p` not of class `cls` (white space, a string's plain characters),
// or `end`: a line's indentation and most strings are passed sixteen characters at a time.
template <unsigned char cls>
inline const char* Skip(const char* p, const char* end) {
#if defined(__SSE2__)
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Any class other than kBlank is taken as kPlain here, so a new class needs its own mask.
        const unsigned stops = cls == kBlank ? NotBlank(v) : NotPlain(v);
        // The lowest set bit is the first character that ends the run: a mask of 0b1000 gives p +
        // 3.
        if (stops != 0) return p + __builtin_ctz(stops);
        p += 16;
    }
#endif
    // Takes the last fifteen characters or fewer, or the whole run in a build without SSE2.
    while (p < end && Is(*p, cls))
        ++p;
    return p;
}

// A number as the lexer types it.
struct Number {
    Json::value_t type = Json::value_t::number_unsigned;
    Json::number_integer_t i = 0;
    Json::number_unsigned_t u = 0;
    double d = 0;
};

// The grammar shared by the readers: white space, comments, numbers and strings.
class Cursor {
public:
    explicit Cursor(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

protected:
    const char* p_;
    const char* end_;
    // Containers open at the moment; the readers compare it with kMaxDepth to bound their
    // recursion.
    int depth_ = 0;

    // `true`, `false` or `null`, stepped over.
    bool Word(std::string_view word) {
        // What follows the word is left to the caller: after "truex" the x is neither a comma, a
        // closing bracket nor the end, and is refused there.
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            return false;
        p_ += word.size();
        return true;
    }

    // No mark at all is fine. A first byte of 0xEF without the other two is refused, as no JSON
    // value starts with it.
    bool ByteOrderMark() {
        if (p_ < end_ && static_cast<unsigned char>(*p_) == 0xEF) {
            if (end_ - p_ < 3 || static_cast<unsigned char>(p_[1]) != 0xBB || static_cast<unsigned char>(p_[2]) != 0xBF)
                return false;
            p_ += 3;
        }
        return true;
    }

    // Skips white space and comments; false on a comment that is not one.
    // Most tokens follow the last with no space between, or with one.
    bool Space() {
        // True does not promise a character: at the end of the text the slower path also returns
        // true, so callers compare p_ with end_ themselves.
        if (p_ < end_ && !Is(*p_, kBlank) && *p_ != '/') return true;
        return SpaceAndComments();
    }

    bool SpaceAndComments() {
        for (;;) {
            p_ = Skip<kBlank>(p_, end_);
            if (p_ == end_ || *p_ != '/') return true;
            if (end_ - p_ < 2) return false;
            if (p_[1] == '/') {
                p_ += 2;
                // Stops at the line break, which the next Skip takes as white space; the end of
                // the text ends the comment as well.
                while (p_ < end_ && *p_ != '\n' && *p_ != '\r')
                    ++p_;
            } else if (p_[1] == '*') {
                p_ += 2;
                for (;; ++p_) {
                    if (end_ - p_ < 2) return false;
                    if (p_[0] == '*' && p_[1] == '/') break;
                }
                p_ += 2;
            } else {
                return false;
            }
        }
    }

    static bool Digit(char c) { return c >= '0' && c <= '9'; }

    bool Digits() {
        if (p_ == end_ || !Digit(*p_)) return false;
        while (p_ < end_ && Digit(*p_))
            ++p_;
        return true;
    }

    // Integers without a fraction or exponent keep an integer type (unsigned unless negative)
    // while they fit, like nlohmann's lexer; the rest are doubles, and one out of range is refused.
    bool ScanNumber(Number& out) {
        // The caller has made sure a character is there. Value sends anything it does not
        // recognise here, so the digit test below is also what refuses stray characters.
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_ || !Digit(*p_)) return false;
        // After a leading zero no further digit is taken: "012" scans as 0 and the caller then
        // refuses the 1.
        if (*p_ == '0')
            ++p_;
        else
            Digits();
        const char* digitsEnd = p_;
        bool integer = true;
        if (p_ < end_ && *p_ == '.') {
            ++p_;
            if (!Digits()) return false;
            integer = false;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!Digits()) return false;
            integer = false;
        }
        const char* first = start + (negative ? 1 : 0);
        // Eighteen digits reach at most 999,999,999,999,999,999, below 2^63, so neither the sum
        // nor the negation can overflow. "-0" comes out as the signed integer 0.
        if (integer && digitsEnd - first <= 18) {
            std::uint64_t v = 0;
            for (const char* d = first; d < digitsEnd; ++d)
                v = v * 10 + static_cast<std::uint64_t>(*d - '0');
            if (negative) {
                out.type = Json::value_t::number_integer;
                out.i = -static_cast<Json::number_integer_t>(v);
            } else {
                out.type = Json::value_t::number_unsigned;
                out.u = static_cast<Json::number_unsigned_t>(v);
            }
            return true;
        }
        out.type = Json::value_t::number_float;
        // The sign is left out of the conversion and put back after it, which keeps -0.0 negative.
        if (!integer)
            if (auto v = ExactDouble(first, p_)) {
                out.d = negative ? -*v : *v;
                return true;
            }
        const std::string token(start, p_);
        char* tail = nullptr;
        if (integer) {
            // These functions set errno on overflow but do not clear it on success.
            // 18446744073709551615 still fits unsigned; one more fails here and goes on to strtod
            // as a double.
            errno = 0;
            if (negative) {
                const long long v = std::strtoll(token.c_str(), &tail, 10);
                if (errno == 0) {
                    out.type = Json::value_t::number_integer;
                    out.i = static_cast<Json::number_integer_t>(v);
                    return true;
                }
            } else {
                const unsigned long long v = std::strtoull(token.c_str(), &tail, 10);
                if (errno == 0) {
                    out.type = Json::value_t::number_unsigned;
                    out.u = static_cast<Json::number_unsigned_t>(v);
                    return true;
                }
            }
        }
        const double v = std::strtod(token.c_str(), &tail);
        // 1e999 becomes infinity and is refused; a value too small for a double comes out as zero
        // or near it and passes.
        if (!std::isfinite(v)) return false;
        out.d = v;
        return true;
    }

    // Digits, fraction and exponent whose value is an exact double divided or multiplied by an
    // exact power of ten: one rounding, so the same double strtod gives. Empty otherwise.
    static std::optional<double> ExactDouble(const char* from, const char* to) {
        // 10^22 is the largest power of ten that a double holds exactly.
        static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        std::uint64_t mantissa = 0;
        int digits = 0, scale = 0;
        const char* c = from;
        // For "12.5" the mantissa is 125 and scale is -1, and 125 / 10 gives 12.5; "1.5e3" ends
        // with 15 and scale 2.
        for (; c < to && Digit(*c); ++c, ++digits)
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*c - '0');
        if (c < to && *c == '.')
            for (++c; c < to && Digit(*c); ++c, ++digits, --scale)
                mantissa = mantissa * 10 + static_cast<std::uint64_t>(*c - '0');
        // Nineteen digits always fit in 64 bits. With more the mantissa may have wrapped, so it is
        // thrown away here.
        if (digits > 19) return std::nullopt;
        if (c < to) {
            ++c;  // e or E
            const bool down = *c == '-';
            if (*c == '-' || *c == '+') ++c;
            if (to - c > 3) return std::nullopt;
            int e = 0;
            for (; c < to; ++c)
                e = e * 10 + (*c - '0');
            scale += down ? -e : e;
        }
        // Integers up to 2^53 convert to double without rounding, so the one operation below is
        // the sole rounding.
        if (mantissa > (std::uint64_t{1} << 53) || scale < -22 || scale > 22) return std::nullopt;
        const double m = static_cast<double>(mantissa);
        // Divides for a negative scale because 0.1 and its powers are not exact, and multiplying
        // by one would round twice.
        return scale < 0 ? m / kPowers[-scale] : m * kPowers[scale];
    }

    // Four hex digits after "\u".
    bool Hex4(std::uint32_t& cp) {
        if (end_ - p_ < 4) return false;
        cp = 0;
        for (int i = 0; i < 4; ++i, ++p_) {
            const char c = *p_;
            std::uint32_t d;
            if (c >= '0' && c <= '9')
                d = static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                d = static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                d = static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return false;
            // "00e9" adds up to 14 * 16 + 9 = 233. Escape relies on p_ being past the four digits
            // afterwards.
            cp = cp * 16 + d;
        }
        return true;
    }

    // Escape passes no surrogate and nothing past 0x10FFFF, so four bytes are enough. 0xE9 takes
    // the two-byte form: 0xC3, 0xA9.
    static void Append(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool Escape(std::string& out) {
        if (p_ == end_) return false;
        const char c = *p_++;
        switch (c) {
            case '"': out += '"'; return true;
            case '\\': out += '\\'; return true;
            case '/': out += '/'; return true;
            case 'b': out += '\b'; return true;
            case 'f': out += '\f'; return true;
            case 'n': out += '\n'; return true;
            case 'r': out += '\r'; return true;
            case 't': out += '\t'; return true;
            case 'u': break;
            default: return false;
        }
        std::uint32_t cp = 0;
        if (!Hex4(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            // 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        Append(out, cp);
        return true;
    }

    // One UTF-8 sequence of two to four bytes, well formed (no overlong form, no surrogate,
    // nothing past U+10FFFF).
    bool Utf8(std::string& out) {
        const auto b = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(p_[i]); };
        const unsigned char lead = b(0);
        int n;
        unsigned char lo = 0x80, hi = 0xBF;
        // 0xC0 and 0xC1 could just start overlong forms, so they are refused along with stray
        // continuation bytes. lo and hi narrow the second byte: after 0xE0 it starts at 0xA0 and
        // after 0xF0 at 0x90 to keep out overlong forms, after 0xED it ends at 0x9F to keep out
        // surrogates, and after 0xF4 at 0x8F to stay within U+10FFFF.
        if (lead >= 0xC2 && lead <= 0xDF) {
            n = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            n = 3;
            if (lead == 0xE0) lo = 0xA0;
            if (lead == 0xED) hi = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            n = 4;
            if (lead == 0xF0) lo = 0x90;
            if (lead == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        // The length is tested first, since b reads without a bound. Nothing is copied until the
        // whole sequence has passed.
        if (end_ - p_ < n || b(1) < lo || b(1) > hi) return false;
        for (int i = 2; i < n; ++i)
            if (b(i) < 0x80 || b(i) > 0xBF) return false;
        out.append(p_, static_cast<std::size_t>(n));
        p_ += n;
        return true;
    }

    // Starts on the opening quote and ends past the closing one. A string of plain characters is
    // copied in one go; at anything else StringRest goes on appending to what is there.
    bool String(std::string& out) {
        ++p_;
        const char* start = p_;
        p_ = Skip<kPlain>(p_, end_);
        out.assign(start, p_);
        if (p_ < end_ && *p_ == '"') {
            ++p_;
            return true;
        }
        return StringRest(out);
    }

    // The rest of a string after its plain start: escapes, UTF-8 and the closing quote.
    bool StringRest(std::string& out) {
        while (p_ < end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                ++p_;
                if (!Escape(out)) return false;
            } else if (c >= 0x80) {
                if (!Utf8(out)) return false;
            } else {
                out += static_cast<char>(c);
                ++p_;
            }
        }
        return false;
    }
};

// Reads into nlohmann's tree.
class Reader : public Cursor {
public:
    using Cursor::Cursor;

    // The tests run left to right, and the last refuses anything but white space and comments
    // after the value.
    bool Document(Json& out) { return ByteOrderMark() && Value(out) && Space() && p_ == end_; }

private:
    // One per depth, made at the start so that a deeper array never moves a shallower one's.
    std::vector<Json::array_t> scratch_ = std::vector<Json::array_t>(kMaxDepth);

    bool Value(Json& out) {
        if (!Space() || p_ == end_) return false;
        switch (*p_) {
            case '{': return Object(out);
            case '[': return Array(out);
            case '"': {
                std::string s;
                if (!String(s)) return false;
                out = std::move(s);
                return true;
            }
            case 't': return Word("true", Json(true), out);
            case 'f': return Word("false", Json(false), out);
            case 'n': return Word("null", Json(nullptr), out);
            default: {
                Number n;
                if (!ScanNumber(n)) return false;
                if (n.type == Json::value_t::number_integer)
                    out = n.i;
                else if (n.type == Json::value_t::number_unsigned)
                    out = n.u;
                else
                    out = n.d;
                return true;
            }
        }
    }

    // Hides Cursor's Word of the same name, hence the qualified call. The value is stored after a
    // match and not before.
    bool Word(std::string_view word, Json value, Json& out) {
        if (!Cursor::Word(word)) return false;
        out = std::move(value);
        return true;
    }

    bool Object(Json& out) {
        // The 257th open container fails the read; ReadJson then passes the whole text to
        // nlohmann's parser.
        if (++depth_ > kMaxDepth) return false;
        ++p_;
        out = Json(Json::value_t::object);
        auto& members = out.get_ref<Json::object_t&>();
        if (!Space()) return false;
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            --depth_;
            return true;
        }
        for (;;) {
            // After a comma this asks for another key, so {"a":1,} is refused.
            if (!Space() || p_ == end_ || *p_ != '"') return false;
            std::string key;
            if (!String(key) || !Space() || p_ == end_ || *p_ != ':') return false;
            ++p_;
            // A repeated key keeps its last value, as nlohmann's parser does.
            if (!Value(members[std::move(key)]) || !Space() || p_ == end_) return false;
            if (*p_ == '}') break;
            if (*p_ != ',') return false;
            ++p_;
        }
        ++p_;
        --depth_;
        return true;
    }

    bool Array(Json& out) {
        if (++depth_ > kMaxDepth) return false;
        ++p_;
        out = Json(Json::value_t::array);
        auto& items = out.get_ref<Json::array_t&>();
        if (!Space()) return false;
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            --depth_;
            return true;
        }
        // Items gather in a buffer kept per depth, so the array is allocated once at its size.
        Json::array_t& gathered = scratch_[static_cast<std::size_t>(depth_ - 1)];
        // May still hold moved-from items of an earlier array at this depth. Clearing keeps the
        // capacity for reuse.
        gathered.clear();
        for (;;) {
            // The reference from emplace_back stays valid during the call: deeper arrays gather in
            // other buffers, and this one grows again after the call returns.
            if (!Value(gathered.emplace_back()) || !Space() || p_ == end_) return false;
            if (*p_ == ']') break;
            if (*p_ != ',') return false;
            ++p_;
        }
        items.assign(std::make_move_iterator(gathered.begin()), std::make_move_iterator(gathered.end()));
        ++p_;
        --depth_;
        return true;
    }

};

}  // namespace

// Reads into a JsonDoc's table.
class DocReader : public Cursor {
public:
    explicit DocReader(JsonDoc& doc) : Cursor(doc.text_), doc_(doc) {}

    bool Document() { return ByteOrderMark() && Value() && Space() && p_ == end_; }

private:
    JsonDoc& doc_;

    std::uint32_t Offset(const char* at) const { return static_cast<std::uint32_t>(at - doc_.text_.data()); }

    // A string as an offset and length, in the text when nothing in it is escaped.
    bool String(std::uint32_t& at, std::uint32_t& length) {
        ++p_;
        const char* start = p_;
        p_ = Skip<kPlain>(p_, end_);
        if (p_ < end_ && *p_ == '"') {
            at = Offset(start);
            length = static_cast<std::uint32_t>(p_ - start);
            ++p_;
            return true;
        }
        // A string with characters beyond ASCII comes here too, even without a backslash.
        std::string decoded(start, p_);
        if (!StringRest(decoded)) return false;
        // Taken before the append, so it is where this string starts. kDecoded marks the offset as
        // one into decoded_. Decoding does not lengthen a string, so decoded_ stays shorter than
        // text_ and its offsets fit as well.
        at = static_cast<std::uint32_t>(doc_.decoded_.size()) | JsonDoc::kDecoded;
        length = static_cast<std::uint32_t>(decoded.size());
        doc_.decoded_ += decoded;
        return true;
    }

    bool Value() {
        if (!Space() || p_ == end_) return false;
        // The entry is added before its contents, so a container comes ahead of its members.
        // Object and Array get the index rather than v, because adding entries can move the table.
        const auto index = static_cast<JsonDoc::Index>(doc_.values_.size());
        JsonDoc::Value& v = doc_.values_.emplace_back();
        v.end = index + 1;
        switch (*p_) {
            case '{': return Object(index);
            case '[': return Array(index);
            case '"': {
                v.type = JsonDoc::Type::string;
                return String(v.at, v.count);
            }
            case 't': v.type = JsonDoc::Type::boolean; v.boolean = true; return Word("true");
            case 'f': v.type = JsonDoc::Type::boolean; v.boolean = false; return Word("false");
            // Sets no type: the entry keeps the one it was created with.
            case 'n': return Word("null");
            default: {
                Number n;
                if (!ScanNumber(n)) return false;
                v.type = n.type;
                if (n.type == JsonDoc::Type::number_integer)
                    v.integer = n.i;
                else if (n.type == JsonDoc::Type::number_unsigned)
                    v.unsigned_ = n.u;
                else
                    v.real = n.d;
                return true;
            }
        }
    }

    // Closes container `index`; the table may have moved since it was opened.
    bool Close(JsonDoc::Index index, std::uint32_t count) {
        // When the whole text is [1,2], the array is entry 0 and its items are entries 1 and 2, so
        // count becomes 2 and end 3.
        JsonDoc::Value& v = doc_.values_[index];
        v.count = count;
        v.end = static_cast<JsonDoc::Index>(doc_.values_.size());
        ++p_;
        --depth_;
        return true;
    }

    bool Object(JsonDoc::Index index) {
        doc_.values_[index].type = JsonDoc::Type::object;
        if (++depth_ > kMaxDepth) return false;
        ++p_;
        if (!Space()) return false;
        if (p_ < end_ && *p_ == '}') return Close(index, 0);
        std::uint32_t count = 0;
        for (;;) {
            if (!Space() || p_ == end_ || *p_ != '"') return false;
            std::uint32_t at = 0, length = 0;
            if (!String(at, length) || !Space() || p_ == end_ || *p_ != ':') return false;
            ++p_;
            // Value adds its entry exactly here, so the index is known before the entry exists;
            // the key is filled in after Value returns.
            const auto member = static_cast<JsonDoc::Index>(doc_.values_.size());
            // keyLength has 16 bits, so a key over 65,535 bytes fails the read.
            if (length > 0xFFFF || !Value() || !Space() || p_ == end_) return false;
            doc_.values_[member].keyAt = at;
            doc_.values_[member].keyLength = static_cast<std::uint16_t>(length);
            // A repeated key is counted and kept as an entry of its own; find and ToJson settle on
            // the last.
            ++count;
            if (*p_ == '}') break;
            if (*p_ != ',') return false;
            ++p_;
        }
        return Close(index, count);
    }

    bool Array(JsonDoc::Index index) {
        doc_.values_[index].type = JsonDoc::Type::array;
        if (++depth_ > kMaxDepth) return false;
        ++p_;
        if (!Space()) return false;
        if (p_ < end_ && *p_ == ']') return Close(index, 0);
        std::uint32_t count = 0;
        for (;;) {
            if (!Value() || !Space() || p_ == end_) return false;
            ++count;
            if (*p_ == ']') break;
            if (*p_ != ',') return false;
            ++p_;
        }
        return Close(index, count);
    }
};

bool JsonDoc::Read(std::string text) {
    values_.clear();
    decoded_.clear();
    text_ = std::move(text);
    // Offsets are 31 bits.
    if (text_.size() >= kDecoded) return false;
    // The game's files hold about one value per twenty bytes.
    values_.reserve(text_.size() / 16 + 1);
    // There is no second parser here, so nesting past kMaxDepth makes Read fail too.
    if (DocReader(*this).Document()) return true;
    values_.clear();
    return false;
}

JsonDoc::Index JsonDoc::find(Index i, std::string_view name) const {
    // 0 stands for not found: entry 0 is the root, which is a member of nothing.
    Index found = 0;
    const Index end = values_[i].end;
    // Runs through to the end instead of stopping at a match, so the last of repeated keys wins,
    // as in the trees Reader builds.
    for (Index m = first(i); m < end; m = next(m))
        if (key(m) == name) found = m;
    return found;
}

nlohmann::json JsonDoc::ToJson(Index i) const {
    const Value& v = values_[i];
    switch (v.type) {
        case Type::object: {
            Json out(Type::object);
            auto& members = out.get_ref<Json::object_t&>();
            for (Index m = first(i); m < v.end; m = next(m))
                members[std::string(key(m))] = ToJson(m);
            return out;
        }
        case Type::array: {
            Json out(Type::array);
            auto& items = out.get_ref<Json::array_t&>();
            items.reserve(v.count);
            for (Index m = first(i); m < v.end; m = next(m))
                items.push_back(ToJson(m));
            return out;
        }
        case Type::string: return Json(std::string(string(i)));
        case Type::boolean: return Json(v.boolean);
        case Type::number_integer: return Json(static_cast<Json::number_integer_t>(v.integer));
        case Type::number_unsigned: return Json(static_cast<Json::number_unsigned_t>(v.unsigned_));
        case Type::number_float: return Json(v.real);
        default: return Json(nullptr);
    }
}

// Reuses what out already holds, which saves allocations when a tree of much the same shape is
// refilled.
void JsonDoc::ToJsonInto(Index i, Json& out) const {
    const Value& v = values_[i];
    // A number or flag over one of its kind is written in place.
    if (v.type == out.type()) {
        switch (v.type) {
            case Type::boolean: *out.get_ptr<Json::boolean_t*>() = v.boolean; return;
            case Type::number_integer: *out.get_ptr<Json::number_integer_t*>() = v.integer; return;
            case Type::number_unsigned: *out.get_ptr<Json::number_unsigned_t*>() = v.unsigned_; return;
            case Type::number_float: *out.get_ptr<Json::number_float_t*>() = v.real; return;
            case Type::null: return;
            default: break;
        }
    }
    if (v.type == Type::array) {
        if (!out.is_array()) out = Json(Type::array);
        auto& items = out.get_ref<Json::array_t&>();
        // Items that remain keep their old values as targets for the recursion; surplus ones are
        // dropped and new ones start as null.
        items.resize(v.count);
        std::size_t k = 0;
        for (Index m = first(i); m < v.end; m = next(m))
            ToJsonInto(m, items[k++]);
    } else if (v.type == Type::string) {
        if (!out.is_string()) out = Json(Type::string);
        out.get_ref<Json::string_t&>().assign(string(i));
    } else {
        // Objects are rebuilt whole, so no key of the old one lingers. Numbers, flags and null of
        // a different type than out's come here as well.
        out = ToJson(i);
    }
}

bool ReadJson(std::string_view text, nlohmann::json& out) {
    if (Reader(text).Document(out)) return true;
    // What the fast reader turns down is judged by nlohmann's parser, so a text is refused (or
    // accepted from very deep nesting) by one set of rules.
    out = Json::parse(text.begin(), text.end(), nullptr, false, true);
    // The parser is told not to throw and to accept comments; a malformed text yields a discarded
    // value, which then stays in out.
    return !out.is_discarded();
}

}  // namespace fern
