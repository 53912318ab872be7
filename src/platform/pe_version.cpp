/*
 * Reads a PE image held whole in memory as plain bytes, without the system's loader. Both public
 * readers first take the section table and one data directory from readPeLayout, then use
 * rvaToOffset to turn addresses of the loaded image into file offsets. The version reader goes
 * down the resource tree to the version data and through its nested blocks by key, while the
 * export reader walks a table of name addresses. Numbers are read through Reader, which gives zero
 * outside the bytes; has() tells such a zero from a stored one.
 */
#include "platform/pe_version.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace tervalis::platform {

namespace {

constexpr std::uint32_t kRtVersion = 16;

// Holds a reference to the bytes, so the string must outlive the reader.
class Reader {
  public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    bool has(std::size_t offset, std::size_t size) const {
        // Subtracts rather than adding offset and size, which could wrap. With 10 bytes, size 2 at
        // offset 8 fits and size 3 does not.
        return offset <= bytes_.size() && size <= bytes_.size() - offset;
    }
    std::uint32_t u16(std::size_t offset) const { return read(offset, 2); }
    std::uint32_t u32(std::size_t offset) const { return read(offset, 4); }

  private:
    std::uint32_t read(std::size_t offset, int size) const {
        if (!has(offset, static_cast<std::size_t>(size))) {
            return 0;
        }
        std::uint32_t value = 0;
        // Numbers are stored lowest byte first, so the loop starts at the last one: bytes 4d 5a
        // give 0x5a4d. The unsigned cast keeps a byte of 0x80 or more from spreading its sign over
        // the higher bits.
        for (int i = size - 1; i >= 0; --i) {
            value = (value << 8) |
                    static_cast<unsigned char>(bytes_[offset + static_cast<std::size_t>(i)]);
        }
        return value;
    }
    const std::string& bytes_;
};

struct Section {
    std::uint32_t virtualAddress;
    std::uint32_t virtualSize;
    std::uint32_t rawSize;
    std::uint32_t rawOffset;
};

// Maps an address to the section that covers it. With a section at address 0x1000 stored at offset
// 0x400, 0x1010 becomes 0x410. The result may lie past the end of the file, so callers still check
// the bounds.
std::optional<std::size_t> rvaToOffset(const std::vector<Section>& sections, std::uint32_t rva) {
    for (const Section& section : sections) {
        const std::uint32_t span = std::max(section.virtualSize, section.rawSize);
        if (rva >= section.virtualAddress && rva - section.virtualAddress < span) {
            return static_cast<std::size_t>(section.rawOffset) + (rva - section.virtualAddress);
        }
    }
    return std::nullopt;
}

// One node of the version resource tree: wLength, wValueLength, wType, key,
// value, children, each aligned to four bytes from the resource's start.
struct Block {
    // The positions in a block are offsets into the whole file, not into the block.
    std::size_t start;
    std::size_t end;
    std::u16string key;
    std::size_t value;
    std::size_t valueLength;  // as stored: characters for text, bytes for binary
    std::size_t children;
};

// Rounds up relative to `base`, since the resource itself may start at any file offset: base 100
// and offset 105 give 108. The offset must not be below the base.
std::size_t align4(std::size_t offset, std::size_t base) {
    return base + ((offset - base + 3) & ~static_cast<std::size_t>(3));
}

// Reads the block at `start`, which must end by `limit`, the end of its parent or of the resource.
std::optional<Block> readBlock(const Reader& reader, std::size_t start, std::size_t limit,
                               std::size_t base) {
    if (!reader.has(start, 6) || start + 6 > limit) {
        return std::nullopt;
    }
    Block block{};
    block.start = start;
    const std::size_t length = reader.u16(start);
    // A length below the six header bytes is refused, which also guarantees that findChild moves
    // forward with each block it passes.
    if (length < 6 || start + length > limit) {
        return std::nullopt;
    }
    block.end = start + length;
    block.valueLength = reader.u16(start + 2);
    const bool text = reader.u16(start + 4) == 1;
    std::size_t cursor = start + 6;
    while (cursor + 2 <= block.end && reader.u16(cursor) != 0) {
        block.key += static_cast<char16_t>(reader.u16(cursor));
        cursor += 2;
    }
    // Steps over the key's two-byte terminator, then the padding. In a block at the base, the 11
    // letters of "Translation" end at 28, the terminator at 30, and the value starts at 32.
    cursor = align4(cursor + 2, base);
    block.value = cursor;
    const std::size_t valueBytes = text ? block.valueLength * 2 : block.valueLength;
    // A value length that reaches beyond the block leaves `children` at its end, so a search
    // beneath it finds nothing.
    block.children = std::min(align4(cursor + valueBytes, base), block.end);
    return block;
}

// Goes through the parent's children in order and returns the first with this key. A damaged child
// ends the search, because the place of the next one depends on its length.
std::optional<Block> findChild(const Reader& reader, const Block& parent, const std::u16string& key,
                               std::size_t base) {
    std::size_t cursor = parent.children;
    while (cursor < parent.end) {
        const auto child = readBlock(reader, cursor, parent.end, base);
        if (!child) {
            return std::nullopt;
        }
        bool equal = child->key.size() == key.size();
        for (std::size_t i = 0; equal && i < key.size(); ++i) {
            // Only ASCII letters are folded. This lets the lowercase hex name built for the string
            // table match one stored in capitals.
            const auto a = child->key[i] < 128 ? std::tolower(child->key[i]) : child->key[i];
            const auto b = key[i] < 128 ? std::tolower(key[i]) : key[i];
            equal = a == b;
        }
        if (equal) {
            return child;
        }
        cursor = align4(child->end, base);
    }
    return std::nullopt;
}

// Turns each byte into one UTF-16 unit, which holds only for ASCII.
std::u16string widen(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// The section table and one data directory's address of a PE image.
struct PeLayout {
    std::vector<Section> sections;
    std::uint32_t directoryRva;
};

// Index 0 asks for the export directory and 2 for the resources. An address of zero is passed on,
// and callers take it as absent.
std::optional<PeLayout> readPeLayout(const Reader& reader, std::size_t directoryIndex) {
    if (reader.u16(0) != 0x5a4d) {
        return std::nullopt;
    }
    const std::size_t pe = reader.u32(0x3c);
    if (reader.u32(pe) != 0x00004550) {
        return std::nullopt;
    }
    const std::size_t sectionCount = reader.u16(pe + 6);
    const std::size_t optionalSize = reader.u16(pe + 20);
    const std::size_t optional = pe + 24;
    const std::uint32_t magic = reader.u16(optional);
    // The 0x20b form of the optional header has wider fields, so its directory count and
    // directories lie 16 bytes further on.
    const std::size_t directories = magic == 0x20b ? optional + 112 : optional + 96;
    const std::size_t directoryCount = reader.u32(magic == 0x20b ? optional + 108 : optional + 92);
    if (directoryCount <= directoryIndex) {
        return std::nullopt;
    }
    PeLayout layout{{}, reader.u32(directories + directoryIndex * 8)};
    // The sections follow the optional header by its stated size, however many directories it
    // holds.
    const std::size_t table = optional + optionalSize;
    // A header may claim 65535 sections; only those inside the file exist.
    for (std::size_t i = 0; i < sectionCount && reader.has(table + i * 40, 40); ++i) {
        const std::size_t entry = table + i * 40;
        // The file stores the virtual size before the address, the reverse of Section's order,
        // hence 12 before 8.
        layout.sections.push_back({reader.u32(entry + 12), reader.u32(entry + 8),
                                   reader.u32(entry + 16), reader.u32(entry + 20)});
    }
    return layout;
}

// Finds the version resource's bytes: type 16, its first name, its first language.
std::optional<std::pair<std::size_t, std::size_t>> findVersionResource(const Reader& reader) {
    const auto layout = readPeLayout(reader, 2);
    if (!layout) {
        return std::nullopt;
    }
    const std::vector<Section>& sections = layout->sections;
    const std::uint32_t resourceRva = layout->directoryRva;
    const auto root = rvaToOffset(sections, resourceRva);
    if (!root || resourceRva == 0) {
        return std::nullopt;
    }
    // Walks one level: the entry with `id`, or the first entry when id is 0.
    auto descend = [&](std::size_t directory, std::uint32_t id) -> std::optional<std::uint32_t> {
        // Named entries and numbered ones sit in one run, so both counts are added.
        const std::size_t count = reader.u16(directory + 12) + reader.u16(directory + 14);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t entry = directory + 16 + i * 8;
            if (!reader.has(entry, 8)) {
                return std::nullopt;
            }
            if (id == 0 || reader.u32(entry) == id) {
                return reader.u32(entry + 4);
            }
        }
        return std::nullopt;
    };
    std::size_t directory = *root;
    // One step for each level: type, name, language.
    for (std::uint32_t id : {kRtVersion, 0u, 0u}) {
        const auto next = descend(directory, id);
        if (!next) {
            return std::nullopt;
        }
        // Offsets within the tree count from its root. The top bit marks a further directory:
        // 0x80000030 leads to one at root + 0x30, while 0x30 leads to a data entry there.
        directory = *root + (*next & 0x7fffffffu);
        if ((*next & 0x80000000u) == 0) {
            // Unlike the tree's offsets, a data entry holds an image address, so it goes through
            // the section table again. Its size follows.
            const auto data = rvaToOffset(sections, reader.u32(directory));
            if (!data) {
                return std::nullopt;
            }
            return std::make_pair(*data, static_cast<std::size_t>(reader.u32(directory + 4)));
        }
    }
    // A third level that still points to a directory is refused, which bounds the walk.
    return std::nullopt;
}

}  // namespace

std::string readPeProductVersion(const std::string& bytes) {
    const Reader reader(bytes);
    const auto resource = findVersionResource(reader);
    if (!resource || !reader.has(resource->first, resource->second)) {
        return {};
    }
    const std::size_t base = resource->first;
    const std::size_t limit = base + resource->second;
    const auto root = readBlock(reader, base, limit, base);
    if (!root) {
        return {};
    }
    const auto varInfo = findChild(reader, *root, u"VarFileInfo", base);
    const auto translation =
        varInfo ? findChild(reader, *varInfo, u"Translation", base) : std::nullopt;
    // The value must hold at least one pair of language and code page, two bytes each; later pairs
    // are not looked at.
    if (!translation || translation->valueLength < 4) {
        return {};
    }
    const std::uint32_t language = reader.u16(translation->value);
    const std::uint32_t codePage = reader.u16(translation->value + 2);
    char tableName[16];
    // Language 0x0409 with code page 0x04b0 gives "040904b0", the key of the string table.
    std::snprintf(tableName, sizeof tableName, "%08lx",
                  static_cast<unsigned long>(language * 65536u + codePage));
    const auto stringInfo = findChild(reader, *root, u"StringFileInfo", base);
    const auto table =
        stringInfo ? findChild(reader, *stringInfo, widen(tableName), base) : std::nullopt;
    const auto value = table ? findChild(reader, *table, u"ProductVersion", base) : std::nullopt;
    if (!value) {
        return {};
    }
    std::string text;
    // The text ends at its first zero or at the end of the block; the stored value length is not
    // used.
    for (std::size_t cursor = value->value; cursor + 2 <= value->end; cursor += 2) {
        const std::uint32_t unit = reader.u16(cursor);
        if (unit == 0) {
            break;
        }
        // Version texts are ASCII; anything else would not parse as a number anyway.
        text += unit < 128 ? static_cast<char>(unit) : '?';
    }
    return text;
}

std::vector<std::string> readPeExportNames(const std::string& bytes) {
    const Reader reader(bytes);
    std::vector<std::string> names;
    const auto layout = readPeLayout(reader, 0);
    if (!layout || layout->directoryRva == 0) {
        return names;
    }
    const auto directory = rvaToOffset(layout->sections, layout->directoryRva);
    if (!directory || !reader.has(*directory, 40)) {
        return names;
    }
    // Counts names, not functions, so exports known only by number do not appear.
    const std::size_t count = reader.u32(*directory + 24);
    const auto table = rvaToOffset(layout->sections, reader.u32(*directory + 32));
    // Only the names inside the file exist, however many the header claims.
    for (std::size_t i = 0; table && i < count && reader.has(*table + i * 4, 4); ++i) {
        const auto name = rvaToOffset(layout->sections, reader.u32(*table + i * 4));
        // An address that leads nowhere skips that one name and keeps the rest. The bound also
        // matters to substr, which throws when it starts past the end.
        if (!name || *name >= bytes.size()) {
            continue;
        }
        const std::size_t end = bytes.find('\0', *name);
        // A name without a terminator runs to the end of the bytes.
        names.push_back(bytes.substr(*name, end == std::string::npos ? end : end - *name));
    }
    return names;
}

}  // namespace tervalis::platform
