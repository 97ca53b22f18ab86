// Build-time generator: turns a PSF1 console font (Debian's console-data) into the game's glyph source file.
//
// Usage: delvaro_make_glyphs FONT.psf.gz OUTPUT.cpp
// The font must be PSF1 with 256 glyphs of 8x16 pixels in code-page-437 order and a Unicode table; the
// generator checks that, and that the table puts 'A' (U+0041) at 65 and the sun (U+263C) at 15, so a wrong
// font never silently becomes the game's text.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A font file becomes C++ source in one pass: it is unpacked into memory, its header and size are
// checked, its Unicode table is read into a map, and the bitmaps and the map are printed as two
// arrays with a lookup function. The checks come before the reads that rely on them, so later code
// can index the font bytes without testing again. The source is built whole in memory, and nothing
// is written until the font has passed every check. Failures end the program with a non-zero
// status, which lets a build stop there.
constexpr const char* kPackageHint =
    "install Debian's console-data package (apt-get install console-data), which provides "
    "/usr/share/consolefonts/default8x16.psf.gz";

// Returns the exit status, so main can report and leave in one statement.
int fail(const std::string& fontPath, const std::string& reason) {
    std::fprintf(stderr, "delvaro_make_glyphs: %s: %s\n  The game's 8x16 glyphs come from that font: %s\n",
                 fontPath.c_str(), reason.c_str(), kPackageHint);
    return 1;
}

// Appends the unpacked data to bytes. After a false result, bytes may hold the part read before
// the error, so it must not be used.
bool readGzipFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::array<std::uint8_t, 4096> chunk{};
    for (;;) {
        const int got = gzread(file, chunk.data(), static_cast<unsigned>(chunk.size()));
        if (got < 0) {
            gzclose(file);
            return false;
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
    // Closing can still fail: zlib reports here a gzip stream that ended in the middle, which the
    // read loop may have taken for a plain end of file.
    return gzclose(file) == Z_OK;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: delvaro_make_glyphs FONT.psf.gz OUTPUT.cpp\n");
        return 2;
    }
    const std::string fontPath = argv[1];
    const std::string outputPath = argv[2];

    std::vector<std::uint8_t> font;
    if (!readGzipFile(fontPath, font)) return fail(fontPath, "cannot be read (missing or not gzip data)");

    constexpr std::size_t kHeader = 4;
    constexpr std::size_t kGlyphCount = 256;
    constexpr std::size_t kGlyphBytes = 16;
    constexpr std::uint8_t kModeHasTable = 0x02;
    constexpr std::uint8_t kModeSequences = 0x04;
    // The size is tested first, so the four header bytes exist before any is looked at.
    if (font.size() < kHeader || font[0] != 0x36 || font[1] != 0x04) return fail(fontPath, "not a PSF1 font");
    const std::uint8_t mode = font[2];
    if ((mode & 0x01) != 0) return fail(fontPath, "has 512 glyphs, not 256");
    if (font[3] != kGlyphBytes) return fail(fontPath, "glyphs are not 16 bytes (8x16 pixels)");
    if ((mode & (kModeHasTable | kModeSequences)) == 0) return fail(fontPath, "has no Unicode table");
    // The bitmaps need 4 + 256 * 16 = 4100 bytes. The printing loop below relies on this check.
    if (font.size() < kHeader + kGlyphCount * kGlyphBytes) return fail(fontPath, "is cut short");

    // The Unicode table: for each glyph, 16-bit little-endian code points, optional sequences after 0xFFFE,
    // ended by 0xFFFF. Only single code points name a glyph; sequences are skipped.
    std::map<std::uint32_t, std::size_t> glyphOfCodePoint;
    // The table follows the last bitmap directly, at offset 4100.
    std::size_t at = kHeader + kGlyphCount * kGlyphBytes;
    for (std::size_t glyph = 0; glyph < kGlyphCount; ++glyph) {
        bool inSequence = false;
        for (;;) {
            if (at + 2 > font.size()) return fail(fontPath, "Unicode table is cut short");
            // The low byte comes first: 0x3C followed by 0x26 gives 0x263C.
            const std::uint32_t value = static_cast<std::uint32_t>(font[at] | (font[at + 1] << 8));
            at += 2;
            if (value == 0xFFFF) break;
            // Once set, the flag lasts until this glyph's 0xFFFF, so the code points of all its
            // sequences are passed over.
            if (value == 0xFFFE) {
                inSequence = true;
                continue;
            }
            // emplace keeps an existing entry: a code point listed for two glyphs stays with the
            // lower-numbered one.
            if (!inSequence) glyphOfCodePoint.emplace(value, glyph);
        }
    }
    // False both when the code point is absent and when it belongs to another glyph.
    const auto placed = [&](std::uint32_t codePoint, std::size_t glyph) {
        const auto found = glyphOfCodePoint.find(codePoint);
        return found != glyphOfCodePoint.end() && found->second == glyph;
    };
    if (!placed(0x0041, 65) || !placed(0x263C, 15)) {
        return fail(fontPath, "is not in code-page-437 order (U+0041 must be glyph 65 and U+263C glyph 15)");
    }

    std::ostringstream out;
    out << "// Generated at build time by delvaro_make_glyphs from " << fontPath << ".\n"
        << "// The glyphs are those of Debian's console-data package, distributed under the GPL-2.\n"
        << "#include \"platform/Glyphs.h\"\n\n#include <algorithm>\n#include <iterator>\n#include "
           "<utility>\n\n"
        << "namespace delvaro {\n\nconst std::array<std::array<std::uint8_t, 16>, 256> kGlyphs = {{\n";
    for (std::size_t glyph = 0; glyph < kGlyphCount; ++glyph) {
        out << "    {{";
        for (std::size_t row = 0; row < kGlyphBytes; ++row) {
            char hex[8];
            // Row 0 of glyph 65 is at 4 + 65 * 16 = 1044. The text is four characters and a
            // terminator, which fits in hex.
            std::snprintf(hex, sizeof hex, "0x%02X", font[kHeader + glyph * kGlyphBytes + row]);
            out << hex << (row + 1 < kGlyphBytes ? ", " : "");
        }
        out << "}},\n";
    }
    out << "}};\n\nnamespace {\n\n// Code point and glyph, sorted by code point.\n"
        << "constexpr std::pair<char32_t, std::uint8_t> kUnicodeToGlyph[] = {\n";
    // The map gives its code points in ascending order, which the binary search in the generated
    // function depends on.
    for (const auto& [codePoint, glyph] : glyphOfCodePoint) {
        // std::hex stays in force until changed, so std::dec is needed for the glyph number: the
        // sun is printed as {0x263c, 15}.
        out << "    {0x" << std::hex << codePoint << std::dec << ", " << glyph << "},\n";
    }
    // lower_bound stops at the first entry not below the code point, which may be a larger one,
    // hence the generated test for equality before the glyph is returned.
    out << "};\n\n} // namespace\n\n"
        << "std::optional<std::uint8_t> codePage437FromUnicode(char32_t codePoint) {\n"
        << "    const auto found = std::lower_bound(std::begin(kUnicodeToGlyph), std::end(kUnicodeToGlyph), "
           "codePoint,\n"
        << "                                        [](const auto& entry, char32_t value) { return "
           "entry.first < value; });\n"
        << "    if (found == std::end(kUnicodeToGlyph) || found->first != codePoint) return std::nullopt;\n"
        << "    return found->second;\n}\n\n} // namespace delvaro\n";

    // Written through a temporary name so an interrupted build never leaves half a source file behind.
    const std::string temporary = outputPath + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << out.str();
        // Flushing here brings out write errors, such as a full disk, before the rename. The block
        // then closes the file, so the rename acts on a finished one.
        if (!file.flush()) {
            std::fprintf(stderr, "delvaro_make_glyphs: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), outputPath.c_str()) != 0) {
        std::fprintf(stderr, "delvaro_make_glyphs: cannot rename %s to %s\n", temporary.c_str(),
                     outputPath.c_str());
        return 1;
    }
    return 0;
}
