/*
 * Builds small PE32+ DLL images in memory, with either a version resource or a table of export
 * names, for code that reads such files. Each public function lays out the content of a single
 * section and passes it to imageWith, which puts the headers in front. Addresses inside the
 * content are kSectionRva plus an offset, so the content has to start at the section's first byte.
 * All numbers go through put, which fixes the byte order.
 */
#include "support/pe_builder.h"

#include <cstdint>
#include <vector>

namespace tervalis::test {

namespace {

using Bytes = std::vector<unsigned char>;

// Writes the low `size` bytes of the value, lowest first: 0x5a4d in two bytes becomes 4d 5a. The
// buffer grows with zeros as needed, so fields that are never put read as 0.
void put(Bytes& out, std::size_t offset, std::uint64_t value, int size) {
    if (out.size() < offset + static_cast<std::size_t>(size)) {
        out.resize(offset + static_cast<std::size_t>(size));
    }
    for (int i = 0; i < size; ++i) {
        out[offset + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
    }
}

void append16(Bytes& out, std::uint32_t value) {
    put(out, out.size(), value, 2);
}

void appendWide(Bytes& out, const std::string& text) {
    for (char c : text) {
        // The cast keeps a byte above 0x7f from being sign-extended: 0xe9 becomes 0x00e9, not
        // 0xffe9.
        append16(out, static_cast<unsigned char>(c));
    }
    append16(out, 0);
}

void pad4(Bytes& out) {
    while (out.size() % 4 != 0) {
        out.push_back(0);
    }
}

// wLength, wValueLength, wType, key, value, children; each aligned to four bytes.
Bytes block(const std::string& key, const Bytes& value, std::uint32_t valueLength, bool text,
            const std::vector<Bytes>& children) {
    Bytes out;
    // Holds the place of the length, which is known only once the children are in.
    append16(out, 0);
    // Passed in and not taken from the value, because text counts in characters and binary data in
    // bytes: "14.0" counts 5 with its terminator but fills 10 bytes.
    append16(out, valueLength);
    append16(out, text ? 1 : 0);
    appendWide(out, key);
    pad4(out);
    out.insert(out.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        // Padding goes before a child and not after it. A child is aligned within itself, so it
        // stays aligned only if it starts on a multiple of four here.
        pad4(out);
        out.insert(out.end(), child.begin(), child.end());
    }
    // The length covers header, key, padding, value and children. For "Translation" that is 6 + 24
    // bytes, padded to 32, plus a value of 4, so 36.
    put(out, 0, out.size(), 2);
    return out;
}

Bytes versionInfo(const std::string& productVersion) {
    Bytes fixed;
    put(fixed, 0, 0xFEEF04BD, 4);
    put(fixed, 4, 0x00010000, 4);
    // Writing the last field stretches the fixed part to its full 52 bytes.
    put(fixed, 48, 0, 4);
    std::vector<Bytes> children;
    // An empty version leaves out the string table altogether, so a reader finds a version
    // resource without a product version.
    if (!productVersion.empty()) {
        Bytes value;
        appendWide(value, productVersion);
        const Bytes product =
            block("ProductVersion", value, static_cast<std::uint32_t>(productVersion.size() + 1),
                  true, {});
        Bytes company;
        appendWide(company, "Test");
        const Bytes other = block("CompanyName", company, 5, true, {});
        // ProductVersion comes second, so a reader has to step over another string to reach it.
        const Bytes table = block("040904b0", {}, 0, true, {other, product});
        children.push_back(block("StringFileInfo", {}, 0, true, {table}));
        Bytes translation;
        // Language and code page must match the table's key, 040904b0, since readers build that
        // key from this pair.
        put(translation, 0, 0x0409, 2);
        put(translation, 2, 0x04b0, 2);
        const Bytes var = block("Translation", translation, 4, false, {});
        children.push_back(block("VarFileInfo", {}, 0, true, {var}));
    }
    return block("VS_VERSION_INFO", fixed, static_cast<std::uint32_t>(fixed.size()), false,
                 children);
}

constexpr std::uint32_t kSectionRva = 0x1000;

// A PE32+ DLL image of one section at kSectionRva, whose data directory
// `directory` covers the section's first `directorySize` bytes.
std::string imageWith(Bytes section, std::size_t directory, std::size_t directorySize) {
    constexpr std::size_t kPe = 0x40;
    constexpr std::size_t kOptional = kPe + 24;
    constexpr std::size_t kOptionalSize = 240;
    constexpr std::size_t kSectionTable = kOptional + kOptionalSize;
    constexpr std::size_t kRawSection = 0x200;
    // Rounds up to the file alignment of 0x200: 0x201 becomes 0x400, and 0x200 stays.
    const std::size_t rawSize = (section.size() + 0x1ff) & ~static_cast<std::size_t>(0x1ff);
    section.resize(rawSize);

    // All headers fit in front of the section: the section table starts at 0x148 and its one entry
    // ends at 0x170, below 0x200.
    Bytes image(kRawSection, 0);
    put(image, 0, 0x5a4d, 2);
    put(image, 0x3c, kPe, 4);
    put(image, kPe, 0x00004550, 4);
    put(image, kPe + 4, 0x8664, 2);
    put(image, kPe + 6, 1, 2);
    put(image, kPe + 20, kOptionalSize, 2);
    put(image, kPe + 22, 0x2022, 2);
    put(image, kOptional, 0x20b, 2);
    put(image, kOptional + 24, 0x180000000ull, 8);
    put(image, kOptional + 32, 0x1000, 4);
    put(image, kOptional + 36, 0x200, 4);
    put(image, kOptional + 40, 6, 2);
    put(image, kOptional + 48, 6, 2);
    // The size in memory rounds up to whole pages of 0x1000: 0x400 bytes of section data give
    // 0x2000 with the header page.
    put(image, kOptional + 56, kSectionRva + ((rawSize + 0xfff) & ~static_cast<std::size_t>(0xfff)),
        4);
    put(image, kOptional + 60, kRawSection, 4);
    put(image, kOptional + 68, 2, 2);
    put(image, kOptional + 72, 0x100000, 8);
    put(image, kOptional + 80, 0x1000, 8);
    put(image, kOptional + 88, 0x100000, 8);
    put(image, kOptional + 96, 0x1000, 8);
    put(image, kOptional + 108, 16, 4);
    // Directory entries are 8 bytes each from offset 112, so exports (0) lie at 112 and resources
    // (2) at 128.
    put(image, kOptional + 112 + directory * 8, kSectionRva, 4);
    put(image, kOptional + 112 + directory * 8 + 4, directorySize, 4);
    const char name[8] = {'.', 'd', 'a', 't', 'a', 0, 0, 0};
    for (std::size_t i = 0; i < 8; ++i) {
        image[kSectionTable + i] = static_cast<unsigned char>(name[i]);
    }
    // The size in memory is the unpadded one, while the size in the file, below, includes the
    // padding.
    put(image, kSectionTable + 8, directorySize, 4);
    put(image, kSectionTable + 12, kSectionRva, 4);
    put(image, kSectionTable + 16, rawSize, 4);
    put(image, kSectionTable + 20, kRawSection, 4);
    put(image, kSectionTable + 36, 0x40000040, 4);
    image.insert(image.end(), section.begin(), section.end());
    return std::string(image.begin(), image.end());
}

}  // namespace

std::string peWithProductVersion(const std::string& productVersion) {
    // Each directory is a 16-byte header and one 8-byte entry, so the three start at 0, 0x18 and
    // 0x30, and the data entry follows at 0x48. The high bit marks an offset that leads to another
    // directory; the language entry lacks it because it leads to data.
    Bytes resources;
    // Type directory -> id 16 -> name directory -> id 1 -> language directory
    // -> 0x409 -> data entry -> the version block.
    put(resources, 14, 1, 2);
    put(resources, 16, 16, 4);
    put(resources, 20, 0x80000000u | 0x18, 4);
    put(resources, 0x18 + 14, 1, 2);
    put(resources, 0x18 + 16, 1, 4);
    put(resources, 0x18 + 20, 0x80000000u | 0x30, 4);
    put(resources, 0x30 + 14, 1, 2);
    put(resources, 0x30 + 16, 0x409, 4);
    put(resources, 0x30 + 20, 0x48, 4);
    const Bytes info = versionInfo(productVersion);
    // Unlike the offsets above, which count from the start of the resources, the data entry holds
    // an address in the image.
    put(resources, 0x48, kSectionRva + 0x58, 4);
    put(resources, 0x4c, info.size(), 4);
    // Fills the data entry up to 16 bytes; otherwise the version block would start before the
    // address just written.
    resources.resize(0x58);
    resources.insert(resources.end(), info.begin(), info.end());
    const std::size_t size = resources.size();
    return imageWith(std::move(resources), 2, size);
}

std::string peWithExports(const std::vector<std::string>& names) {
    // The export directory, the table of name addresses, then the names.
    Bytes section(40, 0);
    // Only the number of names and the address of their table are filled in; the directory's other
    // fields stay 0.
    put(section, 24, names.size(), 4);
    put(section, 32, kSectionRva + 40, 4);
    // Tracks where each name will land, so names must be appended in this same order. For "a" and
    // "bc" the text starts at 48, giving the addresses 0x1030 and 0x1032.
    std::size_t text = 40 + names.size() * 4;
    for (std::size_t i = 0; i < names.size(); ++i) {
        put(section, 40 + i * 4, kSectionRva + text, 4);
        text += names[i].size() + 1;
    }
    for (const std::string& name : names) {
        section.insert(section.end(), name.begin(), name.end());
        section.push_back(0);
    }
    // Taken before the move, which leaves the vector's size unspecified.
    const std::size_t size = section.size();
    return imageWith(std::move(section), 0, size);
}

}  // namespace tervalis::test
