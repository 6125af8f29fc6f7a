// Build tool: writes the licence agreement that the About box opens, License.pdf, as a
// one-page PDF in a standard font, so no PDF tooling and no font files are needed.
//
// Usage: qd_make_license <output.pdf>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The agreement, one entry a printed line; an entry starting with '#' is a heading.
const std::vector<std::string> &agreementLines()
{
    // Built once on first call and shared by every later call. Each entry becomes exactly one line
    // of the page. pageContent strips the leading '#' and prints that entry in the heading font.
    // Every entry goes through pdfString, so double quotes need no escaping here.
    static const std::vector<std::string> lines = {
        "#Quadrel End-User Licence Agreement",
        "",
        "This agreement is between you and Mereton, the maker of Quadrel.",
        "By installing or using Quadrel you accept the terms below.",
        "",
        "#1. Licence",
        "Mereton grants you a non-exclusive, non-transferable licence to install",
        "and use one copy of Quadrel on the computers of your organisation.",
        "",
        "#2. Restrictions",
        "You may not rent, lease or sell Quadrel, nor remove its notices.",
        "Plug-ins shipped with Quadrel keep the terms named in their notices,",
        "which the About box lists under \"Legal information\".",
        "",
        "#3. Your drawings",
        "Drawings you make with Quadrel are yours. Mereton claims no right to them.",
        "",
        "#4. No warranty",
        "Quadrel is provided \"as is\", without warranty of any kind. Mereton is not",
        "liable for any damage arising from its use, as far as the law allows.",
        "",
        "#5. Ending",
        "This licence ends when you break its terms; you then remove every copy.",
        "",
        "Questions: support@mereton.example",
    };
    return lines;
}

// A text in PDF string syntax: backslash, parentheses escaped.
std::string pdfString(const std::string &text)
{
    // Only these three characters end or escape a PDF literal string, so only they get a
    // backslash. Example: "a(b)" becomes "(a\(b\))". Unescaped, an unbalanced parenthesis would
    // end the string early.
    std::string out = "(";
    for (char c : text) {
        if (c == '\\' || c == '(' || c == ')')
            out += '\\';
        out += c;
    }
    return out + ")";
}

std::string pageContent()
{
    std::string content = "BT\n/F1 11 Tf\n14 TL\n72 770 Td\n";
    for (const std::string &line : agreementLines()) {
        // The emptiness check guards line[0]. An empty entry still emits "() Tj T*", so a blank
        // entry advances the text by one line.
        if (!line.empty() && line[0] == '#')
            content += "/F2 13 Tf\n" + pdfString(line.substr(1)) + " Tj T*\n/F1 11 Tf\n";
        else
            content += pdfString(line) + " Tj T*\n";
    }
    return content + "ET\n";
}

} // namespace

// Exits with 2 on a usage error and 1 on any write failure.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.pdf>\n", argv[0]);
        return 2;
    }
    const std::string content = pageContent();
    // Each object's number is its position plus one. The "n 0 R" references and the trailer's
    // /Root 1 and /Info 7 depend on this exact order. /Length must be the byte count of the
    // content alone, which sits between "stream\n" and "endstream".
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
        "<< /Title (Quadrel Licence Agreement) /Producer (qd_make_license) >>",
    };
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Records each object's byte offset from the start of the file before the object is
        // appended. The xref table below needs these offsets.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // The subsection starts at object 0 and counts objects.size()+1 = 8 entries. The first entry
    // is the free head entry with generation 65535.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char entry[24];
        // Every entry must be exactly 20 bytes. Example: offset 15 becomes "0000000015 00000 n
        // \n". The buffer of 24 bytes holds those 20 plus the terminating NUL.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R /Info 7 0 R >>\nstartxref\n"
           + std::to_string(xref) + "\n%%EOF\n";

    // Written beside the target and renamed, so a failed run leaves no half-written file.
    const std::string temporary = std::string(argv[1]) + ".part";
    std::FILE *out = std::fopen(temporary.c_str(), "wb");
    if (!out) {
        std::perror(temporary.c_str());
        return 1;
    }
    // The write result is taken before fclose, because fclose must run in every case. A close
    // error counts as a failure too, since buffered data may be lost at that point.
    const bool written = std::fwrite(pdf.data(), 1, pdf.size(), out) == pdf.size();
    // The rename runs only when both the write and the close succeeded. The || chain stops at the
    // first failure, and any failure removes the .part file.
    if (std::fclose(out) != 0 || !written || std::rename(temporary.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
