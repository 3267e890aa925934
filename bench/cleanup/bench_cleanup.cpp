// Generates HTML of the kind an office program saves (Office-style classes and
// styles, spans with attributes, conditional comments, an XML island, tables),
// then times the lower-casing and the whole clean-up on 1, 4 and 16 MB. The
// clean-up has to stay linear: the 16 MB / 4 MB time ratio should be near 4.

#include "ansi_text.h"
#include "html_cleanup.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Fixed document head in the style of Office-saved HTML: upper-case tags, CRLF line ends, a
// conditional comment around an XML island and a style block inside a comment.
QByteArray officeHead()
{
    return "<HTML xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\">\r\n"
           "<HEAD>\r\n"
           "<META http-equiv=Content-Type content=\"text/html; charset=gb2312\">\r\n"
           "<META name=Generator content=\"Microsoft Word 11\">\r\n"
           "<TITLE>\xb9\xab\xce\xc4</TITLE>\r\n"
           "<!--[if gte mso 9]><XML>\r\n <o:DocumentProperties>\r\n  <o:Author>OA</o:Author>\r\n"
           " </o:DocumentProperties>\r\n</XML><![endif]-->\r\n"
           "<STYLE>\r\n<!--\r\n p.MsoNormal {mso-style-parent:\"\"; margin:0cm; font-size:10.5pt;}\r\n-->\r\n</STYLE>\r\n"
           "</HEAD>\r\n\r\n<BODY lang=ZH-CN style='tab-interval:21.0pt'>\r\n<DIV class=Section1>\r\n\r\n";
}

// One paragraph block numbered n, with spans carrying lang and style attributes, a bold run, a
// conditional written outside a comment and an empty o:p element.
QByteArray paragraph(int n)
{
    return "<P class=MsoNormal><SPAN lang=EN-US style='font-size:12.0pt;font-family:\"Times New Roman\"'>Item "
           + QByteArray::number(n)
           + " </SPAN><SPAN style='font-family:\xcb\xce\xcc\xe5'>\xcd\xa8\xd6\xaa\xc4\xda\xc8\xdd\xa3\xac"
             "\xc7\xeb\xb2\xe9\xd4\xc4</SPAN><B style='mso-bidi-font-weight:normal'><SPAN>Bold</SPAN></B>"
             "<![if !supportEmptyParas]>&nbsp;<![endif]><o:p></o:p></P>\r\n\r\n";
}

// A 3 by 3 table whose cells are numbered n * 9 + row * 3 + col, so block 7 holds 63 to 71. It is
// followed by a VML conditional comment and its image fallback.
QByteArray table(int n)
{
    QByteArray t = "<TABLE class=MsoTableGrid border=1 cellspacing=0 cellpadding=0 style='border-collapse:collapse'>\r\n";
    for (int row = 0; row < 3; ++row) {
        t += " <TR style='mso-yfti-irow:" + QByteArray::number(row) + "'>\r\n";
        for (int col = 0; col < 3; ++col) {
            t += "  <TD width=189 valign=top style='width:142.0pt;border:solid windowtext 1.0pt'>"
                 "<P class=MsoNormal><SPAN lang=EN-US>"
                 + QByteArray::number(n * 9 + row * 3 + col) + "</SPAN></P></TD>\r\n";
        }
        t += " </TR>\r\n";
    }
    return t + "</TABLE>\r\n"
               "<!--[if gte vml 1]><v:shape id=\"_x0000_i1025\" type=\"#_x0000_t75\"><v:imagedata src=\"x.files/image001.png\"/>"
               "</v:shape><![endif]--><![if !vml]><IMG width=100 height=50 src=\"x.files/image002.jpg\" v:shapes=\"_x0000_i1025\"><![endif]>\r\n";
}

QByteArray officeDocument(qsizetype bytes)
{
    QByteArray doc = officeHead();
    // Paragraph and table blocks are each well under 4096 bytes, so the last block, which may
    // cross the target, and the closing tags fit without reallocating.
    doc.reserve(bytes + 4096);
    // Every eighth block is a table (n = 7, 15, 23, ...) and the rest are paragraphs. The loop
    // stops at the first block that reaches the size, so the document slightly exceeds it.
    for (int n = 0; doc.size() < bytes; ++n)
        doc += (n % 8 == 7) ? table(n) : paragraph(n);
    doc += "</DIV>\r\n</BODY>\r\n\r\n</HTML>\r\n";
    return doc;
}

struct Timing
{
    double wall = 0; // seconds on the clock
    double cpu = 0;  // seconds of processor time: what a busy machine does not inflate
    qsizetype outSize = 0;
};

// Best of a few runs, so a busy machine distorts the figures less.
Timing timeCleanUp(const QByteArray &document)
{
    const int runs = 7;
    std::vector<double> walls;
    std::vector<double> cpus;
    Timing timing;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        const std::clock_t cpuStart = std::clock();
        timer.start();
        // Lower-casing runs before cleanUpHtml and both are inside the timed span, so the figures
        // cover the pair; the move hands the lower-cased buffer to cleanUpHtml.
        QByteArray text = Ansi::lowerCase(document);
        text = cleanUpHtml(std::move(text));
        walls.push_back(double(timer.nsecsElapsed()) / 1e9);
        cpus.push_back(double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
        timing.outSize = text.size();
    }
    // The minimum, not the mean, is reported, because outside load only ever lengthens a run.
    timing.wall = *std::min_element(walls.begin(), walls.end());
    timing.cpu = *std::min_element(cpus.begin(), cpus.end());
    return timing;
}

} // namespace

int main()
{
    const qsizetype megabyte = 1024 * 1024;
    Timing time4;
    Timing time16;
    std::printf("lower-casing and the 19 clean-up steps, best of 7 runs\n");
    std::printf("%8s %10s %10s %10s %10s %8s\n", "size", "wall s", "wall MB/s", "cpu s", "cpu MB/s", "out MB");
    for (const int mb : {1, 4, 16}) {
        const QByteArray document = officeDocument(mb * megabyte);
        const Timing t = timeCleanUp(document);
        const double size = double(document.size()) / double(megabyte);
        // The sizes are those of the generated document, slightly above the nominal size. A zero
        // processor time on a small input prints 0 instead of dividing by zero.
        std::printf("%5d MB %10.4f %10.1f %10.4f %10.1f %8.2f\n", mb, t.wall, size / t.wall, t.cpu,
                    t.cpu > 0 ? size / t.cpu : 0.0, double(t.outSize) / double(megabyte));
        if (mb == 4)
            time4 = t;
        if (mb == 16)
            time16 = t;
    }
    // For linear work 16 MB takes about four times as long as 4 MB: 0.05 s and 0.20 s give 4.00. A
    // ratio well above 4 points to steps that grow faster than the input.
    std::printf("time(16 MB) / time(4 MB) = %.2f wall, %.2f cpu (linear: 4)\n", time16.wall / time4.wall,
                time4.cpu > 0 ? time16.cpu / time4.cpu : 0.0);
    return 0;
}
