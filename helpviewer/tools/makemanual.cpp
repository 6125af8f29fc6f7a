// Build tool: writes the sample product manual as a small PDF with visible text on
// every page and a nested outline, so the help viewer has a real document to show.
//
// Usage: qdhelp_make_manual [manual|untitled|empty] <output.pdf>
//   manual    the shipped sample manual (default)
//   untitled  the same with one more top-level outline entry whose title is empty
//   empty     a document without pages and without outline

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// One page of the manual: a large heading at the top and text lines below it, one per entry. An
// empty string gives a blank line, because T* still moves down.
struct Page
{
    std::string heading;
    std::vector<std::string> lines;
};

// One outline entry. The page is a zero-based index into the page list and must be a valid index,
// because writeOutline looks it up in pageObjects.
struct Entry
{
    std::string title;
    int page;
    std::vector<Entry> children;
};

// Built once and returned by reference. Its six pages have the indices 0 to 5 that the outline
// uses.
const std::vector<Page> &manualPages()
{
    static const std::vector<Page> pages = {
        {"Quadrel Manual",
         {"Introduction", "", "Quadrel is a desktop drawing application.",
          "This manual explains how to start it, draw and print.", "", "Conventions: commands are written in bold",
          "and typed in the command line at the bottom of the window."}},
        {"Getting started",
         {"Installation", "", "Copy the program folder to your computer and start",
          "the launcher. Support paths can be given with /s."}},
        {"First drawing",
         {"Type \"open\" to pick a drawing, or start a new one.", "Use the ribbon to pick drawing tools."}},
        {"Reference",
         {"Commands", "", "Every command can be typed in the command line.",
          "The following pages describe the plotting commands."}},
        {"Plot and Page setup",
         {"plot      sends the current layout to a plotter.", "pagesetup changes the page set-up of a layout."}},
        {"Add-on modules and the help viewer",
         {"Installation of add-on modules: list them in the section", "LoadModules of the start-up settings file.", "",
          "Help viewer: the bookmarks on the left open their pages;", "zoom with the tool bar, the keys or Ctrl and the wheel."}},
    };
    return pages;
}

// The outline; "Installation" is present twice on purpose (setting up the program and
// installing add-on modules), as real manuals have it.
std::vector<Entry> manualOutline()
{
    // Every page index here is between 0 and 5, matching the six pages of manualPages.
    return {
        {"Introduction", 0, {{"About this manual", 0, {}}, {"Conventions", 0, {}}}},
        {"Getting started", 1, {{"Installation", 1, {}}, {"First drawing", 2, {}}}},
        {"Reference", 3,
         {{"Commands", 3, {{"Plot", 4, {}}, {"Page setup", 4, {}}}}, {"Installation", 5, {}}}},
        {"Help viewer", 5, {{"Bookmarks", 5, {}}, {"Zoom and pages", 5, {}}}},
    };
}

// Writes a PDF literal string, putting a backslash in front of each parenthesis and backslash:
// a(b) becomes (a\(b\)). All other bytes are copied unchanged.
std::string pdfText(const std::string &text)
{
    std::string out = "(";
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ")";
}

// Hands out object numbers, appends each object to one string and records where it starts. Every
// reserved number has to be written exactly once before finish. Objects can be written in any
// order, since offsets are kept by number.
class PdfWriter
{
public:
    // Numbers start at 1, because entry 0 of the cross-reference table is the head of the free
    // list.
    int reserve() { return ++m_count; }

    void object(int number, const std::string &body)
    {
        // The offset counts from the first byte of the file, header included, which is what the
        // cross-reference table needs.
        m_offsets[number] = m_out.size();
        m_out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }

    void stream(int number, const std::string &data)
    {
        // /Length counts only the data; the newline in front of endstream is not part of it.
        object(number, "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
    }

    std::string finish(int root)
    {
        const size_t xref = m_out.size();
        // A single subsection from 0 to m_count. Each entry is exactly 20 bytes: an offset of 15
        // becomes "0000000015 00000 n " followed by a newline.
        m_out += "xref\n0 " + std::to_string(m_count + 1) + "\n0000000000 65535 f \n";
        for (int i = 1; i <= m_count; ++i) {
            char line[32];
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", m_offsets[i]);
            m_out += line;
        }
        m_out += "trailer\n<< /Size " + std::to_string(m_count + 1) + " /Root " + ref(root) + " >>\nstartxref\n"
                 + std::to_string(xref) + "\n%%EOF\n";
        return m_out;
    }

    static std::string ref(int number) { return std::to_string(number) + " 0 R"; }

private:
    std::string m_out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::map<int, size_t> m_offsets;
    int m_count = 0;
};

// Counts entries at every depth. The manual's outline has 4 top entries, 8 children and 2
// grandchildren, 14 in total; untitled mode makes it 15. A positive /Count shows the entry opened.
int countEntries(const std::vector<Entry> &entries)
{
    int n = int(entries.size());
    for (const Entry &e : entries)
        n += countEntries(e.children);
    return n;
}

// Writes the entries of one level, linked to their parent and to each other.
void writeOutline(PdfWriter &pdf, const std::vector<Entry> &entries, const std::vector<int> &numbers, int parent,
                  const std::vector<int> &pageObjects)
{
    // Numbers for the children are reserved before the entry is written, so /First and /Last can
    // name them. The numbers of the siblings come from the caller, already reserved, for /Prev and
    // /Next.
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry &e = entries[i];
        std::vector<int> childNumbers;
        for (size_t c = 0; c < e.children.size(); ++c)
            childNumbers.push_back(pdf.reserve());
        std::string body = "<< /Title " + pdfText(e.title) + " /Parent " + PdfWriter::ref(parent);
        if (i > 0)
            body += " /Prev " + PdfWriter::ref(numbers[i - 1]);
        if (i + 1 < entries.size())
            body += " /Next " + PdfWriter::ref(numbers[i + 1]);
        if (!childNumbers.empty())
            body += " /First " + PdfWriter::ref(childNumbers.front()) + " /Last " + PdfWriter::ref(childNumbers.back())
                    + " /Count " + std::to_string(countEntries(e.children));
        // The destination's top of 842 is the top edge of the 595 x 842 page; the zoom of 0 leaves
        // the viewer's zoom as it is.
        body += " /Dest [" + PdfWriter::ref(pageObjects[e.page]) + " /XYZ 0 842 0] >>";
        pdf.object(numbers[i], body);
        writeOutline(pdf, e.children, childNumbers, numbers[i], pageObjects);
    }
}

// Positions are in points from the lower left corner. The body starts at 712 and each T* moves
// down by the 18-point leading. Page index 0 of 6 gets the footer "Page 1 of 6".
std::string pageContent(const Page &page, int index, int count)
{
    std::string s = "BT /F1 24 Tf 72 760 Td " + pdfText(page.heading) + " Tj ET\n";
    s += "BT /F1 13 Tf 18 TL 72 712 Td\n";
    for (const std::string &line : page.lines)
        s += pdfText(line) + " Tj T*\n";
    s += "ET\n";
    s += "BT /F1 10 Tf 270 40 Td " + pdfText("Page " + std::to_string(index + 1) + " of " + std::to_string(count))
         + " Tj ET";
    return s;
}

std::string makeDocument(const std::string &mode)
{
    PdfWriter pdf;
    // Catalog, pages node and font get numbers 1 to 3. For the manual, pages are then 4 to 9 and
    // their contents 10 to 15; the outline root is 16 and the top entries 17 to 20.
    const int catalog = pdf.reserve();
    const int pagesNode = pdf.reserve();
    const int font = pdf.reserve();

    const std::vector<Page> pages = mode == "empty" ? std::vector<Page>{} : manualPages();
    std::vector<Entry> outline = mode == "empty" ? std::vector<Entry>{} : manualOutline();
    if (mode == "untitled")
        outline.push_back({"", 5, {}});

    std::vector<int> pageObjects;
    std::string kids;
    // All page numbers are reserved before any page is written, so /Kids can be built first.
    for (size_t i = 0; i < pages.size(); ++i) {
        pageObjects.push_back(pdf.reserve());
        kids += (i ? " " : "") + PdfWriter::ref(pageObjects.back());
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        const int content = pdf.reserve();
        pdf.object(pageObjects[i], "<< /Type /Page /Parent " + PdfWriter::ref(pagesNode)
                                       + " /MediaBox [0 0 595 842] /Resources << /Font << /F1 "
                                       + PdfWriter::ref(font) + " >> >> /Contents " + PdfWriter::ref(content) + " >>");
        pdf.stream(content, pageContent(pages[i], int(i), int(pages.size())));
    }
    pdf.object(pagesNode, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    pdf.object(font, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");

    std::string catalogBody = "<< /Type /Catalog /Pages " + PdfWriter::ref(pagesNode);
    // The outline root is written only when there are entries, since /First and /Last need
    // top.front() and top.back(). /UseOutlines asks the viewer to open its bookmarks pane.
    if (!outline.empty()) {
        const int root = pdf.reserve();
        std::vector<int> top;
        for (size_t i = 0; i < outline.size(); ++i)
            top.push_back(pdf.reserve());
        pdf.object(root, "<< /Type /Outlines /First " + PdfWriter::ref(top.front()) + " /Last "
                             + PdfWriter::ref(top.back()) + " /Count " + std::to_string(countEntries(outline)) + " >>");
        writeOutline(pdf, outline, top, root, pageObjects);
        catalogBody += " /Outlines " + PdfWriter::ref(root) + " /PageMode /UseOutlines";
    }
    pdf.object(catalog, catalogBody + " >>");
    return pdf.finish(catalog);
}

} // namespace

int main(int argc, char **argv)
{
    std::string mode = "manual";
    const char *output = nullptr;
    // One argument is the output file in manual mode, and two are mode then output; any other
    // count, or an unknown mode, prints the usage and returns 2.
    if (argc == 2) {
        output = argv[1];
    } else if (argc == 3) {
        mode = argv[1];
        output = argv[2];
    }
    if (!output || (mode != "manual" && mode != "untitled" && mode != "empty")) {
        std::fprintf(stderr, "usage: %s [manual|untitled|empty] <output.pdf>\n", argv[0]);
        return 2;
    }
    // The whole document is built in memory before the output file is opened.
    const std::string data = makeDocument(mode);
    std::FILE *f = std::fopen(output, "wb");
    if (!f) {
        std::perror(output);
        return 1;
    }
    const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // A short write and a failing fclose are both reported, and the program returns 1.
    if (std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "cannot write %s\n", output);
        return 1;
    }
    return 0;
}
