#include "ElfFile.h"

#include <QFile>

#include <elf.h>
#include <link.h>

#include <cstring>
#include <optional>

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
    explicit Reader(const QString& path) : m_file(path)
    {
        if (m_file.open(QIODevice::ReadOnly)) {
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

bool isPie(Reader& reader, const ElfW(Ehdr) & header, const QList<ElfW(Shdr)>& sections)
{
    if (header.e_phentsize == sizeof(ElfW(Phdr))) {
        if (const auto table = reader.read(header.e_phoff, header.e_phnum, sizeof(ElfW(Phdr)))) {
            for (qsizetype i = 0; i < header.e_phnum; ++i) {
                // Only programs name a program interpreter.
                if (recordAt<ElfW(Phdr)>(*table, i).p_type == PT_INTERP) {
                    return true;
                }
            }
        }
    }
    for (const ElfW(Shdr) & section : sections) {
        if (section.sh_type != SHT_DYNAMIC) {
            continue;
        }
        const auto table = reader.read(section.sh_offset, section.sh_size / sizeof(ElfW(Dyn)), sizeof(ElfW(Dyn)));
        for (qsizetype i = 0; table && i < table->size() / qsizetype(sizeof(ElfW(Dyn))); ++i) {
            const auto entry = recordAt<ElfW(Dyn)>(*table, i);
            if (entry.d_tag == DT_NULL) {
                break;
            }
            if (entry.d_tag == DT_FLAGS_1 && (entry.d_un.d_val & DF_1_PIE)) {
                return true;
            }
        }
    }
    return false;
}

QList<QByteArray> definedFunctions(Reader& reader, const QList<ElfW(Shdr)>& sections)
{
    QList<QByteArray> names;
    for (const ElfW(Shdr) & section : sections) {
        if (section.sh_type != SHT_DYNSYM || section.sh_link >= quint64(sections.size())) {
            continue;
        }
        const ElfW(Shdr)& strings = sections[section.sh_link];
        const auto symbols = reader.read(section.sh_offset, section.sh_size / sizeof(ElfW(Sym)), sizeof(ElfW(Sym)));
        const auto text = reader.read(strings.sh_offset, strings.sh_size, 1);
        if (!symbols || !text) {
            continue;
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
    }
    return names;
}

} // namespace

ElfFile ElfFile::inspect(const QString& path)
{
    ElfFile elf;
    Reader reader(path);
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

    QList<ElfW(Shdr)> sections;
    if (header.e_shentsize == sizeof(ElfW(Shdr))) {
        if (const auto table = reader.read(header.e_shoff, header.e_shnum, sizeof(ElfW(Shdr)))) {
            for (qsizetype i = 0; i < header.e_shnum; ++i) {
                sections.append(recordAt<ElfW(Shdr)>(*table, i));
            }
        }
    }
    if (header.e_type == ET_EXEC || isPie(reader, header, sections)) {
        elf.m_kind = Kind::Executable;
        return elf;
    }
    elf.m_kind = Kind::Library;
    elf.m_functions = definedFunctions(reader, sections);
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
