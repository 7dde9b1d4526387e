#include "ElfFile.h"

#include <QFile>

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace {

// No header table or symbol table we read may be larger than this.
constexpr qint64 kMaxTable = qint64(64) * 1024 * 1024;

#if defined(__x86_64__)
constexpr int kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr int kMachine = EM_386;
#elif defined(__arm__)
constexpr int kMachine = EM_ARM;
#elif defined(__riscv)
constexpr int kMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr int kMachine = EM_PPC64;
#elif defined(__s390x__)
constexpr int kMachine = EM_S390;
#else
#error "unknown machine: add its ELF machine number"
#endif

constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kData = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

class Reader
{
public:
    explicit Reader(int fd)
    {
        if (fd >= 0 && m_file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
            m_size = m_file.size();
        }
    }

    // `count` records of `size` bytes at `offset`, or none when they do not lie inside the file.
    std::optional<QByteArray> read(quint64 offset, quint64 count, quint64 size)
    {
        if (size == 0 || count > quint64(kMaxTable) / size) {
            return std::nullopt;
        }
        const quint64 length = count * size;
        if (offset > quint64(m_size) || length > quint64(m_size) - offset || !m_file.seek(qint64(offset))) {
            return std::nullopt;
        }
        QByteArray bytes = m_file.read(qint64(length));
        if (quint64(bytes.size()) != length) {
            return std::nullopt;
        }
        return bytes;
    }

private:
    QFile m_file;
    qint64 m_size = 0;
};

template <class T>
T recordAt(const QByteArray& table, qsizetype index)
{
    T record;
    std::memcpy(&record, table.constData() + index * qsizetype(sizeof(T)), sizeof(T));
    return record;
}

// A part of the file that the loader maps to memory.
struct Segment
{
    quint64 address = 0;
    quint64 offset = 0;
    quint64 size = 0; // bytes in the file
};

// What the dynamic segment says, the way the loader reads it.
struct Dynamic
{
    bool pie = false;
    std::optional<quint64> symbols, strings, stringsSize, symbolSize, hash, gnuHash;
};

// The file offset of a loaded address and the bytes of its segment from there on.
std::optional<std::pair<quint64, quint64>> spanAt(const QList<Segment>& loads, quint64 address)
{
    for (const Segment& load : loads) {
        if (address >= load.address && address - load.address <= load.size) {
            return std::pair(load.offset + (address - load.address), load.size - (address - load.address));
        }
    }
    return std::nullopt;
}

// The file offset of `length` bytes at a loaded address; none when they do not lie in one segment.
std::optional<quint64> offsetOf(const QList<Segment>& loads, std::optional<quint64> address, quint64 length)
{
    const auto span = address ? spanAt(loads, *address) : std::nullopt;
    return span && length <= span->second ? std::optional<quint64>(span->first) : std::nullopt;
}

std::optional<quint32> word32At(Reader& reader, std::optional<quint64> offset)
{
    const auto bytes = offset ? reader.read(*offset, 1, sizeof(quint32)) : std::nullopt;
    return bytes ? std::optional<quint32>(recordAt<quint32>(*bytes, 0)) : std::nullopt;
}

Dynamic readDynamic(Reader& reader, const ElfW(Phdr) & segment)
{
    Dynamic dynamic;
    const auto table = reader.read(segment.p_offset, segment.p_filesz / sizeof(ElfW(Dyn)), sizeof(ElfW(Dyn)));
    for (qsizetype i = 0; table && i < table->size() / qsizetype(sizeof(ElfW(Dyn))); ++i) {
        const auto entry = recordAt<ElfW(Dyn)>(*table, i);
        switch (entry.d_tag) {
        case DT_NULL:
            return dynamic;
        case DT_FLAGS_1:
            dynamic.pie = dynamic.pie || (entry.d_un.d_val & DF_1_PIE) != 0;
            break;
        case DT_SYMTAB:
            dynamic.symbols = entry.d_un.d_ptr;
            break;
        case DT_STRTAB:
            dynamic.strings = entry.d_un.d_ptr;
            break;
        case DT_STRSZ:
            dynamic.stringsSize = entry.d_un.d_val;
            break;
        case DT_SYMENT:
            dynamic.symbolSize = entry.d_un.d_val;
            break;
        case DT_HASH:
            dynamic.hash = entry.d_un.d_ptr;
            break;
        case DT_GNU_HASH:
            dynamic.gnuHash = entry.d_un.d_ptr;
            break;
        default:
            break;
        }
    }
    return dynamic;
}

// The number of symbols the hash tables cover, which is all the loader can find; none when
// neither table can be read.
std::optional<quint64> symbolCount(Reader& reader, const QList<Segment>& loads, const Dynamic& dynamic)
{
    constexpr quint64 kMaxSymbols = quint64(kMaxTable) / sizeof(ElfW(Sym));
    if (dynamic.hash) {
        // nbucket, nchain, ...: one chain entry per symbol.
        const auto chains = word32At(reader, offsetOf(loads, *dynamic.hash + 4, 4));
        return chains && *chains <= kMaxSymbols ? std::optional<quint64>(*chains) : std::nullopt;
    }
    if (!dynamic.gnuHash) {
        return std::nullopt;
    }
    // nbuckets, symoffset, bloom words, bloom shift; the bloom filter; the buckets (the first
    // symbol of each chain); the chains, one word per hashed symbol, the last of a chain odd.
    const auto header = reader.read(offsetOf(loads, dynamic.gnuHash, 16).value_or(~quint64(0)), 4, 4);
    if (!header) {
        return std::nullopt;
    }
    const quint64 buckets = recordAt<quint32>(*header, 0);
    const quint64 first = recordAt<quint32>(*header, 1);
    const quint64 bloom = recordAt<quint32>(*header, 2);
    const quint64 bucketsAt = *dynamic.gnuHash + 16 + bloom * sizeof(ElfW(Addr));
    const auto bucketTable = reader.read(offsetOf(loads, bucketsAt, buckets * 4).value_or(~quint64(0)), buckets, 4);
    if (!bucketTable || bloom > kMaxSymbols) {
        return std::nullopt;
    }
    quint64 last = 0;
    for (qsizetype i = 0; i < qsizetype(buckets); ++i) {
        last = std::max<quint64>(last, recordAt<quint32>(*bucketTable, i));
    }
    if (last < first) {
        return first; // no hashed symbol
    }
    // The last chain ends at the highest symbol; read a piece at a time, as far as its segment goes.
    const quint64 chainsAt = bucketsAt + buckets * 4;
    for (quint64 index = last; index < kMaxSymbols;) {
        const auto span = spanAt(loads, chainsAt + (index - first) * 4);
        const quint64 words = span ? std::min<quint64>(4096, span->second / 4) : 0;
        const auto piece = words ? reader.read(span->first, words, 4) : std::nullopt;
        if (!piece) {
            return std::nullopt;
        }
        for (qsizetype i = 0; i < qsizetype(words); ++i) {
            if (recordAt<quint32>(*piece, i) & 1) {
                return index + quint64(i) + 1;
            }
        }
        index += words;
    }
    return std::nullopt;
}

QList<QByteArray> definedFunctions(Reader& reader, const QList<Segment>& loads, const Dynamic& dynamic)
{
    QList<QByteArray> names;
    const std::optional<quint64> count = symbolCount(reader, loads, dynamic);
    if (!count || !dynamic.stringsSize || (dynamic.symbolSize && *dynamic.symbolSize != sizeof(ElfW(Sym)))) {
        return names;
    }
    const auto symbolsAt = offsetOf(loads, dynamic.symbols, *count * sizeof(ElfW(Sym)));
    const auto stringsAt = offsetOf(loads, dynamic.strings, *dynamic.stringsSize);
    const auto symbols = symbolsAt ? reader.read(*symbolsAt, *count, sizeof(ElfW(Sym))) : std::nullopt;
    const auto text = stringsAt ? reader.read(*stringsAt, *dynamic.stringsSize, 1) : std::nullopt;
    if (!symbols || !text) {
        return names;
    }
    for (qsizetype i = 0; i < symbols->size() / qsizetype(sizeof(ElfW(Sym))); ++i) {
        const auto symbol = recordAt<ElfW(Sym)>(*symbols, i);
        const int type = ELF64_ST_TYPE(symbol.st_info);
        const int binding = ELF64_ST_BIND(symbol.st_info);
        if ((type != STT_FUNC && type != STT_GNU_IFUNC) || (binding != STB_GLOBAL && binding != STB_WEAK) ||
            symbol.st_shndx == SHN_UNDEF || symbol.st_name >= quint64(text->size())) {
            continue;
        }
        const char* start = text->constData() + symbol.st_name;
        const void* end = std::memchr(start, '\0', size_t(text->size() - qsizetype(symbol.st_name)));
        if (end) {
            names.append(QByteArray(start, static_cast<const char*>(end) - start));
        }
    }
    return names;
}

} // namespace

ElfFile ElfFile::inspect(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const ElfFile elf = inspect(fd);
    if (fd >= 0) {
        ::close(fd);
    }
    return elf;
}

ElfFile ElfFile::inspect(int fd)
{
    ElfFile elf;
    Reader reader(fd);
    const auto bytes = reader.read(0, 1, sizeof(ElfW(Ehdr)));
    if (!bytes) {
        return elf;
    }
    const auto header = recordAt<ElfW(Ehdr)>(*bytes, 0);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != kClass ||
        header.e_ident[EI_DATA] != kData || header.e_ident[EI_VERSION] != EV_CURRENT || header.e_machine != kMachine ||
        (header.e_type != ET_EXEC && header.e_type != ET_DYN)) {
        return elf;
    }

    // The program headers and the dynamic segment, as the loader reads them; section headers
    // are for linkers and debuggers, and a file may well have none.
    const auto table = header.e_phentsize == sizeof(ElfW(Phdr))
                           ? reader.read(header.e_phoff, header.e_phnum, sizeof(ElfW(Phdr)))
                           : std::nullopt;
    QList<Segment> loads;
    std::optional<ElfW(Phdr)> dynamicSegment;
    bool interpreter = false;
    for (qsizetype i = 0; table && i < header.e_phnum; ++i) {
        const auto segment = recordAt<ElfW(Phdr)>(*table, i);
        if (segment.p_type == PT_LOAD) {
            loads.append({segment.p_vaddr, segment.p_offset, segment.p_filesz});
        } else if (segment.p_type == PT_DYNAMIC && !dynamicSegment) {
            dynamicSegment = segment;
        } else if (segment.p_type == PT_INTERP) {
            interpreter = true; // only programs name a program interpreter
        }
    }
    const Dynamic dynamic = dynamicSegment ? readDynamic(reader, *dynamicSegment) : Dynamic();
    if (header.e_type == ET_EXEC || interpreter || dynamic.pie) {
        elf.m_kind = Kind::Executable;
        return elf;
    }
    elf.m_kind = Kind::Library;
    elf.m_functions = definedFunctions(reader, loads, dynamic);
    return elf;
}

bool ElfFile::exportsFunction(QByteArrayView name) const
{
    for (const QByteArray& function : m_functions) {
        if (function == name) {
            return true;
        }
    }
    return false;
}
