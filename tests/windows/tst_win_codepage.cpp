// The Windows converter against the Linux one: reads the cases that
// write_cp949_cases wrote with the Linux converter and requires the same
// bytes, characters and refusals from Windows' own converter, byte for byte.
//
//   tst_win_codepage FILE
#include "core/platform/Cp949Win.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace cp949 = orvane::platform::cp949;

namespace {

// One line of the case file. Which fields are filled depends on kind and outcome, as the field
// comments describe.
struct Case {
    std::size_t line = 0;
    char kind = 0;        // 'E' encode, 'D' decode
    char outcome = 0;     // '=' converted, '!' refused
    std::string input;    // as written, for the report
    std::u16string text;  // E: the text; D: the expected characters
    std::string bytes;    // E: the expected bytes; D: the input
    std::u16string named; // E refused: the character named
};

int hexDigit(char c)
{
    // Only uppercase hex digits are accepted. A lowercase digit gives -1, which makes the whole
    // line unreadable.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> parseBytes(const std::string& hex)
{
    // "-" stands for the empty byte string, matching what hexOf writes for empty input.
    if (hex == "-")
        return std::string();
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexDigit(hex[i]);
        const int low = hexDigit(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // For example, "C4" gives high 12 and low 4, which is the byte 196.
        out += static_cast<char>(high * 16 + low);
    }
    return out;
}

std::optional<std::u16string> parseUnits(const std::string& hex)
{
    // Units are big-endian byte pairs, so "AC00" gives the single unit 0xAC00. Six hex digits make
    // three bytes, an odd count, and are refused.
    const std::optional<std::string> bytes = parseBytes(hex);
    if (!bytes || bytes->size() % 2 != 0)
        return std::nullopt;
    std::u16string out;
    for (std::size_t i = 0; i < bytes->size(); i += 2)
        out += static_cast<char16_t>(static_cast<unsigned char>((*bytes)[i]) << 8
                                     | static_cast<unsigned char>((*bytes)[i + 1]));
    return out;
}

std::string hexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 15];
    }
    return out.empty() ? "-" : out;
}

std::string hexOf(const std::u16string& text)
{
    std::string bytes;
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit >> 8);
        bytes += static_cast<char>(unit & 0xFF);
    }
    return hexOf(bytes);
}

// "E <utf16> = <bytes>", "E <utf16> ! <utf16>" or "D <bytes> = <utf16>".
std::optional<Case> parseCase(const std::string& line, std::size_t number)
{
    std::istringstream in(line);
    std::string kind, input, outcome, result, extra;
    // A line must have exactly four whitespace-separated fields. A fifth field makes it
    // unreadable.
    if (!(in >> kind >> input >> outcome >> result) || (in >> extra))
        return std::nullopt;
    Case c;
    c.line = number;
    c.input = input;
    // Any other outcome token leaves 0, which both branches below reject.
    c.outcome = outcome == "=" ? '=' : outcome == "!" ? '!' : 0;
    if (kind == "E" && c.outcome) {
        c.kind = 'E';
        const auto text = parseUnits(input);
        if (!text)
            return std::nullopt;
        c.text = *text;
        if (c.outcome == '=') {
            const auto bytes = parseBytes(result);
            if (!bytes)
                return std::nullopt;
            c.bytes = *bytes;
        } else {
            const auto named = parseUnits(result);
            if (!named)
                return std::nullopt;
            c.named = *named;
        }
        return c;
    }
    // Decode cases only come with '=', so a "D ... !" line is unreadable.
    if (kind == "D" && c.outcome == '=') {
        c.kind = 'D';
        const auto bytes = parseBytes(input);
        const auto text = parseUnits(result);
        if (!bytes || !text)
            return std::nullopt;
        c.bytes = *bytes;
        c.text = *text;
        return c;
    }
    return std::nullopt;
}

// What the Windows converter makes of the case, when it differs.
std::optional<std::string> disagreement(const Case& c)
{
    if (c.kind == 'D') {
        const std::u16string text = cp949::decode(c.bytes);
        if (text == c.text)
            return std::nullopt;
        return "decodes to " + hexOf(text) + ", Linux " + hexOf(c.text);
    }
    const std::optional<std::string> bytes = cp949::encode(c.text);
    // Both functions run on every encode case. A converted case also fails when firstUnencodable
    // names a character, and a refused case passes only when encode fails and the named character
    // matches the Linux one.
    const std::optional<std::u16string> named = cp949::firstUnencodable(c.text);
    if (c.outcome == '=') {
        if (bytes && *bytes == c.bytes && !named)
            return std::nullopt;
        if (!bytes)
            return "refused, naming " + (named ? hexOf(*named) : std::string("nothing")) + "; Linux encodes to "
                   + hexOf(c.bytes);
        return "encodes to " + hexOf(*bytes) + ", Linux " + hexOf(c.bytes);
    }
    if (!bytes && named && *named == c.named)
        return std::nullopt;
    if (bytes)
        return "encodes to " + hexOf(*bytes) + "; Linux refuses, naming " + hexOf(c.named);
    return "refused, naming " + (named ? hexOf(*named) : std::string("nothing")) + "; Linux names " + hexOf(c.named);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tst_win_codepage FILE\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "FAIL: cannot read %s\n", argv[1]);
        return 1;
    }

    std::vector<Case> cases;
    std::string line;
    std::size_t number = 0;
    bool ended = false;
    // A line after END, an END that names the wrong line, or a missing END stops the run before
    // any comparison. For example, 100 cases must be followed by "END 101".
    while (std::getline(file, line)) {
        ++number;
        if (ended) {
            std::fprintf(stderr, "FAIL: line %zu comes after the END line\n", number);
            return 1;
        }
        if (line.rfind("END ", 0) == 0) {
            if (line != "END " + std::to_string(number)) {
                std::fprintf(stderr, "FAIL: line %zu: '%s', but this is line %zu\n", number, line.c_str(), number);
                return 1;
            }
            ended = true;
            continue;
        }
        std::optional<Case> c = parseCase(line, number);
        if (!c) {
            std::fprintf(stderr, "FAIL: line %zu cannot be read: '%s'\n", number, line.c_str());
            return 1;
        }
        cases.push_back(std::move(*c));
    }
    if (!ended) {
        std::fprintf(stderr, "FAIL: %s ends before its END line\n", argv[1]);
        return 1;
    }

    std::size_t encoded = 0, refused = 0, decoded = 0, faults = 0;
    for (const Case& c : cases) {
        (c.kind == 'D' ? decoded : c.outcome == '=' ? encoded : refused)++;
        if (const std::optional<std::string> fault = disagreement(c)) {
            // All disagreements are counted, but only the first 25 are printed, each with its
            // input cut to 64 characters.
            if (++faults <= 25)
                std::fprintf(stderr, "FAIL: line %zu, %c %s: %s\n", c.line, c.kind,
                             c.input.size() > 64 ? (c.input.substr(0, 64) + "...").c_str() : c.input.c_str(),
                             fault->c_str());
        }
    }
    std::printf("%zu texts encoded, %zu refused, %zu byte strings decoded: %zu disagreements with Linux\n", encoded,
                refused, decoded, faults);
    // The cases must reach every kind, or a shortened file would pass.
    if (encoded < 17000 || refused < 40000 || decoded < 65000) {
        std::fprintf(stderr, "FAIL: too few cases of a kind\n");
        return 1;
    }
    return faults == 0 ? 0 : 1;
}
