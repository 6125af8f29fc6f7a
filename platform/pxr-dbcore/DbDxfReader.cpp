// Reads ASCII DXF into an OdDbDatabase: the file is taken whole (at most
// OdDbDatabase::kMaxFileBytes), split into pairs of lines (group code, value)
// and gathered into records, each starting at a group 0. The section and
// table records steer which typed record a group 0 makes. Every fault is an
// OdError naming its line; nothing is read past 0/EOF, and what follows it is
// kept as it stands.
//
// The lines keep their own form so that the drawing is written back byte for
// byte: the line end most lines have and the padding of the first short code
// are the drawing's (OdDxfLineForm); a line that differs (an LF line among
// CR LF ones, a last line without its end, a code line with a tab or other
// blanks) says so in its tag's layout. Every CR LF is a line end, also among
// LF lines (a drawing pieced together from files of both kinds), so that no
// value keeps the CR.
//
// What the records take in memory is estimated as they are made and held to a
// fixed multiple of the file's size: real drawings stay below it, while a
// file of many tiny records (each costing far more than its few bytes) is
// refused before it exhausts the memory. The progress meter of the database's
// services follows the share of the bytes read. A cancel request (a signal,
// say) ends the read within a few thousand groups with OdEdCancel.
#include "DbDatabase.h"
#include "DbHostAppServices.h"
#include "DbSymbolTable.h"
#include "DbLayout.h"
#include "OdCancelRequest.h"
#include "OdPublishWatch.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cstring>
#include <unordered_map>

class OdDbDxfReader
{
public:
    explicit OdDbDxfReader(OdDbDatabase *database) : m_db(database) {}

    void read(OdStreamBuf *stream)
    {
        OdDbMeterScope meter(m_db->appServices(), meterText(stream));
        readAll(stream);
        m_budget = std::max(OdDbDatabase::kMinRecordBudget, OdUInt64(m_data.size()) * OdDbDatabase::kRecordBytesPerFileByte);
        meter.setLimit(kMeterSteps);
        m_meter = &meter;
        m_nextStepAt = nextStepAt();
        static const char binarySentinel[] = "AutoCAD Binary DXF";
        if (m_data.compare(0, sizeof binarySentinel - 1, binarySentinel) == 0)
            fail(1, "binary DXF is not read; save the drawing as ASCII DXF");
        if (m_data.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            m_pos = 3;
            m_db->m_lineForm.byteOrderMark = true;
        }
        if (m_pos >= m_data.size())
            fail(1, "the drawing is empty");
        refuseOtherTextForms();
        m_crLf = mostLinesEndInCrLf();
        m_db->m_lineForm.crLf = m_crLf;

        std::string_view codeLine;
        std::string_view value;
        unsigned codeEnd = kOdDxfCommonEnd;
        unsigned valueEnd = kOdDxfCommonEnd;
        while (!m_sawEof && nextLine(codeLine, codeEnd)) {
            checkCancel();
            if (m_pos >= m_nextStepAt) {
                meter.advanceTo(m_pos, m_data.size());
                m_nextStepAt = nextStepAt();
            }
            const int line = m_line;
            bool commonCodeLine = true;
            const int code = groupCode(codeLine, commonCodeLine);
            if (!nextLine(value, valueEnd))
                fail(m_line + 1, "value expected after group code " + std::to_string(code)
                                     + ", found the end of the file");
            if (value.size() > size_t(OdDbDatabase::kMaxValueBytes))
                fail(m_line, "value longer than " + std::to_string(OdDbDatabase::kMaxValueBytes) + " bytes");
            if (code == 0)
                startRecord(value, line);
            else if (!m_current) {
                if (code != 999)
                    fail(line, "group 0 expected at the start of the drawing");
                spend(line, recordBytes<OdDbObject>());
                add(OdRxObjectImpl<OdDbObject>::createObject());
            } else if (m_afterEndsec && !m_strayLine && code != 999) {
                m_strayLine = line;
                m_strayCode = code;
            }
            const OdUInt32 ownCode = commonCodeLine ? 0 : ownCodeLine(codeLine, code, line);
            m_tags.emplace_back(code, codeEnd | valueEnd << 2 | ownCode << 8, value);
            spend(line, tagBytes(value.size()));
        }
        finishRecord();
        if (m_sawEof) {
            m_db->m_lineForm.trailer.assign(m_data, m_pos, std::string::npos);
            takeCodePage();
            meter.advanceTo(m_data.size(), m_data.size());
            return;
        }
        if (m_inSection)
            fail(m_line + 1, "the drawing ends inside the section " + quoted(m_section) + " (0/ENDSEC missing)");
        fail(m_line + 1, "the drawing ends without 0/EOF");
    }

private:
    enum class Pending { None, Section, Table };

    // The meter's steps over the bytes of the drawing.
    static constexpr int kMeterSteps = 100;

    static OdString meterText(OdStreamBuf *stream)
    {
        OdString name;
        try {
            name = stream ? stream->fileName() : OdString();
        } catch (const OdError &) {
        }
        const int slash = std::max(name.reverseFind(L'/'), name.reverseFind(L'\\'));
        if (slash >= 0)
            name = name.mid(slash + 1);
        return name.isEmpty() ? OdString(L"Reading the drawing") : OdString(L"Reading ") + name;
    }

    // The byte position at which the meter takes its next step.
    size_t nextStepAt() const
    {
        const int steps = m_meter ? m_meter->steps() : kMeterSteps;
        if (steps >= kMeterSteps)
            return std::string::npos;
        return size_t(double(m_data.size()) * (steps + 1) / kMeterSteps);
    }

    // What a group takes in memory: the group itself, and the value's own
    // allocation when it is too long to be kept inside the string.
    static OdUInt64 tagBytes(size_t valueLength)
    {
        const size_t inPlace = std::string().capacity();
        return sizeof(OdDxfTag) + (valueLength > inPlace ? valueLength + 1 + kAllocationOverhead : 0);
    }

    // What a record of type T takes: the object, and its places in the
    // database's lists (which grow by doubling, so up to two places each).
    template <class T>
    static OdUInt64 recordBytes()
    {
        return sizeof(OdRxObjectImpl<T>) + kAllocationOverhead + 4 * sizeof(void *);
    }

    // Counts `bytes` against the budget; a drawing that would need more is refused.
    void spend(int line, OdUInt64 bytes)
    {
        m_spent += bytes;
        if (m_spent > m_budget)
            fail(line, "the drawing's records need more than " + std::to_string(OdDbDatabase::kRecordBytesPerFileByte)
                           + " times the file's size in memory (too many tiny records); it is not read");
    }

    static constexpr OdUInt64 kAllocationOverhead = 16;

    // Groups read between two looks at the cancel request: a look costs a
    // load, and a thousand groups take well under a millisecond.
    static constexpr unsigned kGroupsPerCancelCheck = 1024;

    void checkCancel()
    {
        if (++m_groupsSinceCheck < kGroupsPerCancelCheck)
            return;
        m_groupsSinceCheck = 0;
        if (odCancelRequested())
            throw OdEdCancel();
    }

    [[noreturn]] static void fail(int line, const std::string &what)
    {
        throw OdError(eInvalidInput, OdString(("Line " + std::to_string(line) + ": " + what).c_str()));
    }

    // The text of a line as a message may quote it: at most 32 bytes, blanks
    // and printable ASCII kept, anything else shown as '?'.
    static std::string quoted(std::string_view text)
    {
        std::string result = "\"";
        for (size_t i = 0; i < text.size() && i < 32; ++i)
            result += text[i] >= 0x20 && text[i] < 0x7F ? text[i] : '?';
        if (text.size() > 32)
            result += "...";
        return result + "\"";
    }

    void readAll(OdStreamBuf *stream)
    {
        if (!stream)
            throw OdError(eNullObjectPointer);
        const OdUInt64 cap = OdDbDatabase::kMaxFileBytes;
        const std::string tooLarge = "The drawing is larger than " + std::to_string(cap >> 20) + " MiB; it is not read.";
        OdUInt64 size = 0;
        bool sized = true;
        bool fromStart = false;
        try {
            const OdUInt64 length = stream->length();
            const OdUInt64 position = stream->tell();
            size = length > position ? length - position : 0;
            fromStart = position == 0;
        } catch (const OdError &) {
            sized = false;
        }
        // The reader's caller may take a checksum of the bytes as they are read.
        OdReadChecksum *checksum = OdReadChecksum::current();
        if (checksum)
            checksum->begin(fromStart);
        if (sized) {
            if (size > cap)
                throw OdError(eInvalidInput, OdString(tooLarge.c_str()));
            m_data.resize(size_t(size));
            const size_t block = size_t(1) << 24;
            for (size_t done = 0; done < m_data.size();) {
                const size_t n = std::min(block, m_data.size() - done);
                stream->getBytes(&m_data[done], OdUInt32(n));
                if (checksum)
                    checksum->add(&m_data[done], n);
                done += n;
            }
            return;
        }
        while (!stream->isEof()) {
            if (m_data.size() >= cap)
                throw OdError(eInvalidInput, OdString(tooLarge.c_str()));
            m_data += char(stream->getByte());
        }
    }

    // Whether most of the drawing's first lines (those of its first 64 KiB)
    // end in CR LF; else LF, also for a drawing of one line without its end.
    // The other lines keep their own ends whatever this gives; it decides
    // only which of the two ends a line's layout names as its own.
    bool mostLinesEndInCrLf() const
    {
        const char *const begin = m_data.data() + m_pos;
        const char *const end = begin + std::min(m_data.size() - m_pos, kLineEndSample);
        size_t lines = 0;
        size_t crLfLines = 0;
        for (const char *p = begin; (p = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)))); ++p) {
            ++lines;
            crLfLines += p > begin && p[-1] == '\r';
        }
        return crLfLines * 2 > lines;
    }
    static constexpr size_t kLineEndSample = size_t(64) << 10;

    // The place plus one of a code line that is not written as the drawing's
    // padding writes its code among the line form's own code lines (each text
    // kept once).
    OdUInt32 ownCodeLine(std::string_view text, int code, int line)
    {
        const auto known = m_codeLines.find(std::string(text));
        if (known != m_codeLines.end())
            return known->second;
        std::vector<std::pair<int, std::string>> &codeLines = m_db->m_lineForm.codeLines;
        if (codeLines.size() >= kMaxCodeLines)
            fail(line, "more than " + std::to_string(kMaxCodeLines) + " differently written group codes");
        spend(line, 2 * (sizeof(std::pair<int, std::string>) + text.size() + kAllocationOverhead));
        codeLines.emplace_back(code, std::string(text));
        const OdUInt32 place = OdUInt32(codeLines.size());
        m_codeLines.emplace(std::string(text), place);
        return place;
    }
    // The code line places a tag's layout has room for.
    static constexpr size_t kMaxCodeLines = (size_t(1) << 24) - 1;

    // The first code shorter than three digits tells whether the drawing pads
    // its codes to three columns.
    void notePadding(std::string_view codeLine, int code)
    {
        if (m_paddingSeen || code < 0 || code > 99)
            return;
        m_paddingSeen = true;
        m_db->m_lineForm.paddedCodes = !codeLine.empty() && codeLine.front() == ' ';
    }

    // The encoding of the texts, from the header just read; a code page
    // without a table is said once, through the services' warning.
    void takeCodePage()
    {
        // A UTF-8 byte-order mark says what the texts are, whatever the header names.
        if (m_db->m_lineForm.byteOrderMark) {
            m_db->m_codePage = OdDxfCodePage();
            return;
        }
        const auto first = [this](const wchar_t *name) {
            const OdDxfTagList value = m_db->headerVariable(OdString(name));
            return value.empty() ? std::string() : value.front().value;
        };
        const std::string codePage = first(L"$DWGCODEPAGE");
        bool known = true;
        m_db->m_codePage = OdDxfCodePage::forDrawing(first(L"$ACADVER"), codePage, &known);
        // A drawing that names no code page is read in the system's.
        const std::string whose = codePage.find_first_not_of(" \t\r") == std::string::npos
            ? "The system's code page " + quoted(OdDxfCodePage::systemCodePageName())
            : "The drawing's code page " + quoted(codePage);
        if (!known && m_db->appServices())
            m_db->appServices()->warning(nullptr, OdString((whose + " is not known; the drawing's texts are read as"
                                                                   " Latin-1 (ISO 8859-1).")
                                                               .c_str()));
    }

    // The next line without its end, and how it ends (kOdDxfCommonEnd when as
    // most lines do); false at the end of the drawing.
    bool nextLine(std::string_view &line, unsigned &lineEnd)
    {
        if (m_pos >= m_data.size())
            return false;
        ++m_line;
        const char *start = m_data.data() + m_pos;
        const size_t left = m_data.size() - m_pos;
        const auto *end = static_cast<const char *>(std::memchr(start, '\n', left));
        size_t length = end ? size_t(end - start) : left;
        m_pos += length + (end ? 1 : 0);
        const bool crLf = end && length > 0 && start[length - 1] == '\r';
        length -= crLf ? 1 : 0;
        if (!end)
            lineEnd = kOdDxfNoEnd;
        else if (crLf != m_crLf)
            lineEnd = crLf ? kOdDxfCrLf : kOdDxfLf;
        else
            lineEnd = kOdDxfCommonEnd;
        line = std::string_view(start, length);
        if (std::memchr(start, '\0', length))
            fail(m_line, "a zero byte; this is not a text drawing");
        return true;
    }

    // The code of a code line; `common` tells whether the line is written as
    // the drawing's padding writes the code (its digits without a leading
    // zero after the padding's spaces, nothing behind). The first short code
    // sets the padding.
    int groupCode(std::string_view text, bool &common)
    {
        // The usual line: spaces, then up to four digits.
        size_t lead = 0;
        while (lead < text.size() && text[lead] == ' ')
            ++lead;
        const size_t length = text.size() - lead;
        if (length > 0 && length <= 4 && (text[lead] != '0' || length == 1)) {
            int code = 0;
            size_t i = lead;
            for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
                code = code * 10 + (text[i] - '0');
            if (i == text.size() && code <= kOdDxfMaxGroupCode) {
                if (!m_paddingSeen)
                    notePadding(text, code);
                common = lead == (m_db->m_lineForm.paddedCodes && length < 3 ? 3 - length : 0);
                return code;
            }
        }
        // Any other: tabs, blanks or a CR of the line's own (before its CR
        // LF) around the code, a sign, leading zeros.
        common = false;
        std::string_view digits = text;
        while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t'))
            digits.remove_prefix(1);
        while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t' || digits.back() == '\r'))
            digits.remove_suffix(1);
        int code = 0;
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), code);
        if (digits.empty() || digits.size() > 6 || r.ec != std::errc() || r.ptr != digits.data() + digits.size())
            fail(m_line, "group code expected, found " + quoted(text));
        if (code < kOdDxfMinGroupCode || code > kOdDxfMaxGroupCode)
            fail(m_line, "group code " + std::to_string(code) + " is out of range");
        if (!m_paddingSeen)
            notePadding(text, code);
        return code;
    }

    void add(const OdDbObjectPtr &record)
    {
        m_current = record;
        m_current->m_database = m_db;
        m_db->m_records.push_back(m_current);
    }

    template <class T>
    T *make()
    {
        spend(m_recordLine, recordBytes<T>());
        OdSmartPtr<T> record = OdRxObjectImpl<T>::createObject();
        add(OdDbObjectPtr(record.get()));
        return record.get();
    }

    OdDbEntity *makeEntity(std::string_view kind)
    {
        if (kind == "LINE")
            return make<OdDbLine>();
        if (kind == "CIRCLE")
            return make<OdDbCircle>();
        if (kind == "ARC")
            return make<OdDbArc>();
        if (kind == "TEXT")
            return make<OdDbText>();
        if (kind == "LWPOLYLINE")
            return make<OdDbPolyline>();
        return make<OdDbEntity>();
    }

    // A group 0 with the value `kind` on `line`: ends the record before and
    // starts the one this group makes.
    void startRecord(std::string_view kind, int line)
    {
        finishRecord();
        while (!kind.empty() && (kind.back() == ' ' || kind.back() == '\r'))
            kind.remove_suffix(1);
        while (!kind.empty() && kind.front() == ' ')
            kind.remove_prefix(1);
        m_recordLine = line;
        // A record needs a type: an empty one makes a record out of three bytes.
        if (kind.empty())
            fail(line, "group 0 without a record type");
        if (!m_inSection) {
            if (kind == "ENDSEC" && m_headerClosed) {
                rejoinHeader();
                make<OdDbObject>();
                return;
            }
            m_afterEndsec = false;
            m_headerClosed = false;
            if (kind == "SECTION") {
                m_pending = Pending::Section;
                m_strayLine = 0;
            } else if (kind == "EOF") {
                m_sawEof = true;
            } else if (m_strayLine) {
                fail(m_strayLine, "group " + std::to_string(m_strayCode) + " after 0/ENDSEC of the section "
                                      + quoted(m_closedSection) + "; 0/SECTION or 0/EOF expected");
            } else {
                fail(line, "0/SECTION or 0/EOF expected, found group 0 " + quoted(kind));
            }
            make<OdDbObject>();
            return;
        }
        if (kind == "ENDSEC") {
            if (!m_table.empty())
                fail(line, "the table " + quoted(m_table) + " is not closed (0/ENDTAB missing)");
            m_inSection = false;
            m_afterEndsec = true;
            m_headerClosed = m_section == "HEADER";
            m_closedSection = m_section;
            m_section.clear();
            make<OdDbObject>();
            return;
        }
        if (kind == "SECTION" || kind == "EOF")
            fail(line, "the section " + quoted(m_section) + " is not closed (0/ENDSEC missing)");
        if (m_section == "TABLES") {
            if (kind == "TABLE") {
                if (!m_table.empty())
                    fail(line, "the table " + quoted(m_table) + " is not closed (0/ENDTAB missing)");
                m_pending = Pending::Table;
                make<OdDbSymbolTable>();
            } else if (kind == "ENDTAB") {
                if (m_table.empty())
                    fail(line, "0/ENDTAB without 0/TABLE");
                m_table.clear();
                make<OdDbObject>();
            } else if (m_table == "LAYER" && kind == "LAYER") {
                m_db->m_layers.push_back(make<OdDbLayerTableRecord>());
            } else if (m_table == "LTYPE" && kind == "LTYPE") {
                m_db->m_linetypes.push_back(make<OdDbLinetypeTableRecord>());
            } else if (m_table == "STYLE" && kind == "STYLE") {
                m_db->m_textStyles.push_back(make<OdDbTextStyleTableRecord>());
            } else if (m_table == "BLOCK_RECORD" && kind == "BLOCK_RECORD") {
                make<OdDbBlockTableRecord>();
            } else {
                make<OdDbObject>();
            }
            return;
        }
        if (m_section == "ENTITIES") {
            OdDbEntity *entity = makeEntity(kind);
            // The vertices and attributes of an entity, and the end of their
            // list, are records of that entity, not entities of their own.
            if (kind != "VERTEX" && kind != "SEQEND" && kind != "ATTRIB")
                m_db->m_entities.push_back(entity);
            return;
        }
        if (m_section == "OBJECTS" && kind == "LAYOUT")
            make<OdDbLayout>();
        else if (m_section == "OBJECTS" && kind == "PLOTSETTINGS")
            make<OdDbPlotSettings>();
        else
            make<OdDbObject>();
    }

    // Old writers end the header with a 0/ENDSEC too early and go on with
    // header variables up to a second one: the header runs to the last 0/ENDSEC
    // before the next section. The early end, with the groups after it, goes
    // back into the header's last record (the header's own record, unless the
    // header holds records of its own), which writes them back as they were.
    void rejoinHeader()
    {
        std::vector<OdDbObjectPtr> &records = m_db->m_records;
        if (records.size() < 2 || records.back() != m_current)
            fail(m_recordLine, "0/ENDSEC without a section");
        OdDxfTagList &tags = records[records.size() - 2]->m_tags;
        OdDxfTagList &early = m_current->m_tags;
        tags.reserve(tags.size() + early.size());
        std::move(early.begin(), early.end(), std::back_inserter(tags));
        m_current->m_database = nullptr;
        records.pop_back();
        m_current = nullptr;
        m_strayLine = 0;
    }

    // Refuses, with what they are, text drawings this reader does not take:
    // UTF-16 text, and lines that end in a CR alone (classic Mac OS).
    void refuseOtherTextForms() const
    {
        const auto byte = [this](size_t i) { return i < m_data.size() ? static_cast<unsigned char>(m_data[i]) : 0x100u; };
        const bool utf16Mark = (byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF);
        const bool utf16Text = (byte(0) != 0 && byte(1) == 0) || (byte(0) == 0 && byte(1) != 0 && byte(1) < 0x80);
        if (utf16Mark || utf16Text)
            fail(1, "the drawing is UTF-16 text; the reader takes 8-bit text (UTF-8 or the code page the header"
                    " names): save it as ASCII DXF");
        const char *const start = m_data.data() + m_pos;
        const size_t left = m_data.size() - m_pos;
        if (!std::memchr(start, '\n', left) && std::memchr(start, '\r', left))
            fail(1, "the lines end in a CR alone (a classic Mac OS text file); the reader takes lines that end in"
                    " LF or CR LF");
    }

    // Moves the gathered groups into the record (one allocation of the right
    // size) and takes the name of a section or table from its group 2.
    void finishRecord()
    {
        if (m_current && !m_tags.empty()) {
            OdDxfTagList &tags = m_current->m_tags;
            tags.reserve(tags.size() + m_tags.size());
            std::move(m_tags.begin(), m_tags.end(), std::back_inserter(tags));
            m_tags.clear();
        }
        if (m_pending == Pending::None)
            return;
        const Pending pending = m_pending;
        m_pending = Pending::None;
        const int i = odDxfFind(m_current->m_tags, 2);
        const std::string what = pending == Pending::Section ? "section" : "table";
        if (i < 0 || m_current->m_tags[size_t(i)].value.empty())
            fail(m_recordLine, what + " name (group 2) expected after 0/" + (pending == Pending::Section ? "SECTION" : "TABLE"));
        std::string name = m_current->m_tags[size_t(i)].value;
        while (name.size() > 1 && name.back() == '\r')
            name.pop_back();
        if (pending == Pending::Section) {
            m_inSection = true;
            m_section = name;
            if (name == "HEADER")
                m_db->m_header = m_current.get();
        } else {
            m_table = name;
        }
    }

    OdDbDatabase *m_db;
    OdDbMeterScope *m_meter = nullptr; // while the groups are read
    size_t m_nextStepAt = std::string::npos;
    OdUInt64 m_budget = 0;
    OdUInt64 m_spent = 0;
    std::string m_data;
    size_t m_pos = 0;
    int m_line = 0;
    OdDbObjectPtr m_current;
    OdDxfTagList m_tags; // of the current record, until it ends
    int m_recordLine = 0;
    Pending m_pending = Pending::None;
    bool m_inSection = false;
    bool m_sawEof = false;
    unsigned m_groupsSinceCheck = 0;
    bool m_paddingSeen = false;
    bool m_crLf = false; // whether most lines end in CR LF
    // After a section's 0/ENDSEC, until the next record: that section, and the
    // first group other than a comment there (0 when none), named when the
    // drawing is refused for what followed.
    bool m_afterEndsec = false;
    bool m_headerClosed = false; // the section so closed is the header
    std::string m_closedSection;
    int m_strayLine = 0;
    int m_strayCode = 0;
    std::unordered_map<std::string, OdUInt32> m_codeLines; // places among the line form's code lines
    std::string m_section;
    std::string m_table;
};

void OdDbDatabase::readFile(OdStreamBuf *stream)
{
    clear();
    try {
        OdDbDxfReader(this).read(stream);
    } catch (...) {
        clear();
        throw;
    }
    m_modified = false;
}
