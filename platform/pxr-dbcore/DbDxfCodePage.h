// The encoding of a drawing's value texts. Drawings of R2007 on ($ACADVER
// AC1021 and later) hold UTF-8; older ones hold the code page their
// $DWGCODEPAGE names ("ANSI_1252"), with "\U+XXXX" for a character outside
// it, and those that name none (or have no $ACADVER) the system's code page,
// as the programs that wrote them did. No value is ever written with a line
// end in it: a control character is written as its escape.
#pragma once

#include "OdString.h"

#include <string>
#include <string_view>

class ODSDK_EXPORT OdDxfCodePage
{
public:
    // UTF-8.
    OdDxfCodePage() = default;

    // The encoding of a drawing of `acadVersion` ($ACADVER) whose header names
    // `codePage` ($DWGCODEPAGE; empty when it has none), both as the file
    // holds them; systemCodePageName() for a drawing before R2007 that names
    // none. A code page this platform has no table for is read as Latin-1
    // (ISO 8859-1) and `known` is set false.
    static OdDxfCodePage forDrawing(std::string_view acadVersion, std::string_view codePage, bool *known = nullptr);
    // The header name ("ANSI_1252") of the code page the system services
    // report (OdRxSystemServices::systemCodePage, the one place the drawings
    // learn it); "ANSI_1252" without services or for a code page that is no
    // Windows ANSI one.
    static std::string systemCodePageName();

    bool isUtf8() const { return m_table < 0; }
    bool operator==(const OdDxfCodePage &o) const { return m_table == o.m_table; }
    bool operator!=(const OdDxfCodePage &o) const { return m_table != o.m_table; }
    // "UTF-8", or the name of the table in use ("windows-1252", "ISO-8859-1").
    std::string name() const;

    // The text of a value: its bytes (without the CRs a line ending in CR CR
    // LF leaves at its end, odDxfWithoutEndCrs) decoded, then each "\U+XXXX"
    // (exactly four hex digits; a pair of surrogate escapes makes one
    // character above U+FFFF, and so do eight digits whose first four are
    // 0001 to 0010, as in "\U+0001F600") and each "\M+nXXXX" (the
    // double-byte character XXXX of an East Asian code page, n from 1 to 5)
    // replaced by its character. An escape that names no character is kept as
    // it stands; UTF-8 bytes that are no character read as U+FFFD.
    OdString decode(std::string_view value) const;
    // The value of a text: UTF-8, or the bytes of the code page with
    // "\U+XXXX" for each character it cannot hold (two escapes, a surrogate
    // pair, beyond U+FFFF). A control character (below U+0020: CR, LF, tab)
    // and a line separator of Unicode (U+0085, U+2028, U+2029) are written as
    // escapes in every encoding, so that the value is one line. A backslash
    // that would start an escape is written as "\U+005C", so that decode
    // gives the text back as it was.
    std::string encode(const OdString &text) const;

private:
    explicit OdDxfCodePage(int table) : m_table(table) {}
    int m_table = -1; // index into the code page tables; -1 for UTF-8
};
