/*
 * Turns a ClassReport into one HTML page held in a single string. class_report_html writes the
 * head and the summary lines, then passes that string by reference to the section functions, which
 * append their markup, so the order of calls is the order of the page. Text from the report goes
 * through escaped() on its way in, while figures are written directly. Both charts share Chart,
 * which fixes the scale when it is built and must be used as begin, rows, finish. The report
 * itself is only read, and its score lists have to be sorted already.
 */
#include "report/report_html.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "console/utf8.h"

namespace korvela {

namespace {

// Goes into the style element as it stands, without escaping. The class names must match those the
// functions below write. The table-header-group rule lets a browser repeat the header row on each
// printed page, and break-inside keeps a row or a chart from being split between two.
constexpr const char* style = R"(
@page { size: A4; margin: 14mm 12mm; }
body { font-family: sans-serif; font-size: 10pt; color: #111; max-width: 186mm; margin: 1em auto; }
h1 { font-size: 16pt; margin: 0 0 .2em; }
h2 { font-size: 12pt; margin: 1.4em 0 .4em; break-after: avoid; }
p { margin: .3em 0; }
table { border-collapse: collapse; width: 100%; font-size: 8.5pt; }
table.summary { width: auto; min-width: 60%; }
th, td { border-bottom: 1px solid #bbb; padding: 2px 4px; text-align: right; white-space: nowrap; }
th { border-bottom: 1.5px solid #333; }
.l { text-align: left; }
.name { max-width: 30mm; overflow: hidden; text-overflow: ellipsis; }
thead { display: table-header-group; }
tr, svg, figure { break-inside: avoid; }
figure { margin: .8em 0; }
figcaption { font-weight: bold; margin-bottom: .3em; }
svg { width: 100%; height: auto; }
.note { font-size: 8.5pt; color: #444; }
.whole { white-space: nowrap; }
tr.also td { color: #666; }
@media print {
  body { margin: 0; }
  table.students { font-size: 7pt; }
  table.students th, table.students td { padding: 1px 2px; }
  .name { max-width: 22mm; }
}
)";

// Works by code point, not by byte, so the range 0x80 to 0x9f means control characters and not
// parts of longer sequences. Control characters, tab and line end included, become U+FFFD. Both
// quotes are replaced too, since the result also stands inside attributes such as title and
// aria-label.
std::string escaped(std::string_view text) {
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t ch = utf8::next(text, pos);
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: utf8::append(out, ch < 0x20 || (ch >= 0x7f && ch < 0xa0) ? U'\uFFFD' : ch);
        }
    }
    return out;
}

// The limit counts code points and includes the ellipsis: with 30, a title of 31 keeps 29 and
// gains the mark. `characters` must be at least 1, or the subtraction wraps. Cut before escaping,
// as the callers do, or an entity could be split.
std::string cut(std::string_view text, std::size_t characters) {
    if (utf8::length(text) <= characters) return std::string(text);
    return std::string(utf8::first_chars(text, characters - 1)) + "\u2026";
}

// For SVG coordinates and lengths: one decimal is fine enough for the drawing, so 342.857 becomes
// 342.9.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Unlike number(), %g drops needless zeros (5, 0.5) and rounds to six digits, which hides the
// error that builds up as begin() keeps adding the step: 0.6000000000000001 shows as 0.6.
std::string tick(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// An axis end and tick step that read well: 1, 2 or 5 times a power of ten.
std::pair<double, double> axis_for(double largest) {
    // With nothing to show the largest value is 0, whose logarithm is no use; 1 gives an axis from
    // 0 to 1 in steps of 0.2.
    if (largest <= 0) largest = 1;
    const double rough = largest / 5;
    const double power = std::pow(10, std::floor(std::log10(rough)));
    double step = power;
    // Takes the first round step that needs no more than about five intervals. For 37, rough is
    // 7.4 and power 1, so 1, 2 and 5 are too small and 10 is taken. The factor 10 ends the search,
    // as rough lies below ten times power.
    for (const double f : {1.0, 2.0, 5.0, 10.0}) {
        step = f * power;
        if (step >= rough) break;
    }
    // Rounding up to a whole number of steps puts the last tick on the axis end and keeps the
    // largest value inside the plot: 37 with step 10 gives 40.
    return {std::ceil(largest / step) * step, step};
}

// Parts of a sentence, each file name kept on one line.
std::string html_text(const std::vector<ReportText>& parts) {
    std::string out;
    for (const ReportText& part : parts)
        out += part.whole ? "<span class=\"whole\">" + escaped(part.text) + "</span>" : escaped(part.text);
    return out;
}

// Cells are right-aligned by the style sheet, which suits figures; class l turns that round for
// text.
std::string th(std::string_view text, bool left = false) {
    return std::string(left ? "<th class=\"l\">" : "<th>") + escaped(text) + "</th>";
}

// `cls` goes into the attribute unescaped, so pass a fixed class name, not text from the report.
std::string td(std::string_view text, const char* cls = nullptr) {
    return std::string(cls ? "<td class=\"" + std::string(cls) + "\">" : "<td>") + escaped(text) + "</td>";
}

// Decides both whether the Run column appears and whether the note under the table explains it, so
// the two cannot disagree.
bool any_twice(const ClassReport& report) {
    return std::any_of(report.rows.begin(), report.rows.end(), [](const ReportRow& r) { return r.found_twice; });
}

// The header and the rows must add the same cells in the same order: Run under the same condition,
// then one cell per entry of report.texts. A change to one needs the same change to the other.
void students_html(const ClassReport& report, std::string& out) {
    const bool runs = any_twice(report);
    out += "<table class=\"students\"><thead><tr>" + th("Name", true) + th("Section", true) + th("Date", true) +
           (runs ? th("Run", true) : "") + th("Score") + th("0-100") + th("Done");
    for (const TextSummary& t : report.texts)
        out += "<th title=\"" + escaped(t.title) + "\">" + std::to_string(t.slot) + "</th>";
    out += "</tr></thead><tbody>\n";
    for (const ReportRow& row : report.rows) {
        const ReportRow& s = row;
        const bool also = row.found_twice && !row.counted;
        // Score shows "-" for a student who signed in but did no text, while 0-100 still shows the
        // figure for anyone signed in. A student with a single run gets an empty Run cell when the
        // column is there, so the later cells stay under their headings.
        out += std::string(also ? "<tr class=\"also\">" : "<tr>") + td(shown_name(s), "l name") +
               td(s.section_code, "l") + td(s.date, "l") +
               (!runs              ? ""
                : !row.found_twice ? td("", "l")
                : row.counted      ? td("best run", "l")
                                   : td("also ran", "l")) +
               td(s.signed_in && s.texts_done > 0 ? std::to_string(s.score) : "-") +
               td(s.signed_in ? std::to_string(s.gradebook) : "-") + td(std::to_string(s.texts_done));
        // `tries` is indexed by the text's slot number, not by its place in report.texts, so a
        // slot must be a valid index there.
        for (const TextSummary& t : report.texts)
            out += td(s.tries[t.slot] > 0 ? std::to_string(s.tries[t.slot]) : "-");
        out += "</tr>\n";
    }
    out += "</tbody></table>\n";
}

// Who on the class list has no file, who has a file but is not on it.
void class_list_html(const ClassReport& report, std::string& out) {
    // Without a class list the section is left out altogether; a list with nobody missing still
    // prints and says "none".
    if (!report.class_list) return;
    const ClassListCheck& list = *report.class_list;
    // `missing` has to be a part of the listed students, since the subtraction is unsigned: 24
    // listed and 3 missing give 21 with a file.
    out += "<h2>Class list</h2>\n<p>" +
           html_text({{std::to_string(list.listed) + " students on the list in "},
                      {list.file, true},
                      {", " + std::to_string(list.listed - list.missing.size()) + " of them with a file."}}) +
           "</p>\n";
    out +=
        "<p>No file: " + (list.missing.empty() ? std::string("none") : std::to_string(list.missing.size())) + ".</p>\n";
    if (!list.missing.empty()) {
        out += "<ul class=\"missing\">\n";
        for (const auto& [login, section] : list.missing) out += "<li>" + escaped(login + " " + section) + "</li>\n";
        out += "</ul>\n";
    }
    out += "<p>A file but not on the list: " +
           (list.not_listed.empty() ? std::string("none") : std::to_string(list.not_listed.size())) + ".</p>\n";
    if (!list.not_listed.empty()) {
        out += "<ul class=\"not-listed\">\n";
        // These are positions in report.rows, so the rows must not be sorted or filtered after the
        // list was checked.
        for (const std::size_t i : list.not_listed) {
            const ReportRow& row = report.rows[i];
            out += "<li>" + html_text({{row.login_name + " " + row.section_code + " ("}, {row.path, true}, {")"}}) +
                   "</li>\n";
        }
        out += "</ul>\n";
    }
}

void texts_html(const ClassReport& report, std::string& out) {
    out += "<table class=\"summary\"><thead><tr>" + th("Text") + th("Title", true) + th("Fewest") + th("Done by") +
           th("Mean tries") + th("Median") + "</tr></thead><tbody>\n";
    for (const TextSummary& t : report.texts) {
        // A text nobody did has no mean or median, so both show "-"; the fewest turns do not
        // depend on the students and are shown regardless.
        const bool done = t.students > 0;
        out += "<tr>" + td(std::to_string(t.slot)) + td(t.title, "l") + td(std::to_string(t.fewest)) +
               td(std::to_string(t.students)) + td(done ? report_figure(t.mean_tries) : "-") +
               td(done ? report_figure(t.median_tries) : "-") + "</tr>\n";
    }
    out += "</tbody></table>\n";
}

void sections_html(const ClassReport& report, std::string& out) {
    out += "<table class=\"summary\"><thead><tr>" + th("Section", true) + th("Students") + th("Nothing done") +
           th("Mean score") + th("Lowest") + th("Highest") + th("Mean 0-100") + "</tr></thead><tbody>\n";
    for (const SectionSummary& s : report.sections) {
        // Guards front() and back(), which are undefined on an empty vector. They give the lowest
        // and highest score because `scores` is in ascending order.
        const bool any = !s.scores.empty();
        out += "<tr>" + td(s.section.empty() ? "(none)" : s.section, "l") + td(std::to_string(s.students)) +
               td(std::to_string(s.did_nothing)) + td(any ? report_figure(s.mean_score) : "-") +
               td(any ? std::to_string(s.scores.front()) : "-") + td(any ? std::to_string(s.scores.back()) : "-") +
               td(any ? report_figure(s.mean_gradebook) : "-") + "</tr>\n";
    }
    out += "</tbody></table>\n";
}

// A chart with a value axis from 0 across the page and one row per item.
struct Chart {
    // Units of the viewBox, not pixels: the style sheet scales the drawing to the page width. The
    // margin on the right takes the half of the last tick label that passes the axis end, and the
    // figure after a long bar.
    static constexpr double width = 700, top = 10, right = 40;
    double label;  // room for the row labels on the left
    double row;
    std::size_t rows;
    // Both are replaced in the constructor. axis_for() returns an end above 0, which x() and
    // length() divide by.
    double end = 1, step = 1;

    Chart(double label_width, double row_height, std::size_t row_count, double largest)
        : label(label_width), row(row_height), rows(row_count) {
        std::tie(end, step) = axis_for(largest);
    }
    double plot() const { return width - label - right; }
    double bottom() const { return top + row * static_cast<double>(rows); }
    // The 30 units below the plot hold the tick labels, 14 under its edge, and the axis title, 2
    // above the bottom.
    double height() const { return bottom() + 30; }
    // x() is a position and includes the label room, length() is a bare width. With 230 for labels
    // the plot is 430 wide, so on an axis to 5 the value 2 lies at 402.0 and has a length of
    // 172.0.
    std::string x(double value) const { return number(label + plot() * value / end); }
    std::string length(double value) const { return number(plot() * value / end); }

    // Draws the grid before any row, because SVG paints in document order and the bars and boxes
    // must lie over the lines. The tags opened here are closed by finish().
    void begin(std::string& out, std::string_view caption) const {
        out += "<figure><figcaption>" + escaped(caption) +
               "</figcaption>\n<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + number(width) + " " +
               number(height()) + "\" role=\"img\" aria-label=\"" + escaped(caption) +
               "\" font-family=\"sans-serif\" font-size=\"11\">\n";
        // The half step of slack keeps the last tick when the repeated additions end slightly
        // above `end`.
        for (double v = 0; v <= end + step / 2; v += step) {
            out += "<line x1=\"" + x(v) + "\" y1=\"" + number(top) + "\" x2=\"" + x(v) + "\" y2=\"" + number(bottom()) +
                   "\" stroke=\"#ccc\"/><text x=\"" + x(v) + "\" y=\"" + number(bottom() + 14) +
                   "\" text-anchor=\"middle\">" + tick(v) + "</text>\n";
        }
    }
    void finish(std::string& out, std::string_view axis) const {
        out += "<text x=\"" + number(label + plot() / 2) + "\" y=\"" + number(height() - 2) +
               "\" text-anchor=\"middle\">" + escaped(axis) + "</text>\n</svg></figure>\n";
    }
    // Where row i starts.
    double row_top(std::size_t i) const { return top + row * static_cast<double>(i); }
};

// Horizontal bars, one per text in use.
void tries_chart(const ClassReport& report, std::string& out) {
    // Stays 0 when no text was done; axis_for() then falls back to 1.
    double largest = 0;
    for (const TextSummary& t : report.texts) largest = std::max(largest, t.mean_tries);
    const Chart chart(230, 20, report.texts.size(), largest);
    chart.begin(out, "Mean tries per text");
    for (std::size_t i = 0; i < report.texts.size(); ++i) {
        const TextSummary& t = report.texts[i];
        // The text baseline lies 14 into a row of 20, and the bar is inset by 3 at both edges. The
        // third row starts at 50, so its baseline is 64 and its bar runs from 53 to 67.
        const std::string y = number(chart.row_top(i) + 14);
        out += "<text x=\"" + number(chart.label - 6) + "\" y=\"" + y + "\" text-anchor=\"end\">" +
               escaped(std::to_string(t.slot) + " " + cut(t.title, 30)) + "</text>";
        // A text nobody did gets words in place of a bar, so it does not pass for a mean of 0. The
        // figure beside a bar starts 4 units after its end, worked out anew because x() returns
        // text.
        if (t.students > 0) {
            out += "<rect x=\"" + chart.x(0) + "\" y=\"" + number(chart.row_top(i) + 3) + "\" width=\"" +
                   chart.length(t.mean_tries) + "\" height=\"" + number(chart.row - 6) + "\" fill=\"#3b6ea8\"/>" +
                   "<text x=\"" + number(chart.label + chart.plot() * t.mean_tries / chart.end + 4) + "\" y=\"" + y +
                   "\">" + report_figure(t.mean_tries) + "</text>";
        } else {
            out += "<text x=\"" + number(chart.label + 4) + "\" y=\"" + y + "\" fill=\"#707070\">not done</text>";
        }
        out += "\n";
    }
    chart.finish(out, "mean tries (students who did the text)");
}

// Interpolates between the two neighbouring scores. For 10, 20, 40, 80 and q = 0.25, `at` is 0.75,
// so the result is 10 + 0.75 * 10 = 17.5. The scores must be ascending and not empty, as size() -
// 1 would wrap, and q must lie from 0 to 1.
double quartile(const std::vector<long>& sorted, double q) {
    const double at = q * static_cast<double>(sorted.size() - 1);
    const auto low = static_cast<std::size_t>(std::floor(at));
    // Stops at the last score when q is 1 or there is just one score.
    const std::size_t high = std::min(low + 1, sorted.size() - 1);
    return static_cast<double>(sorted[low]) +
           (at - static_cast<double>(low)) * static_cast<double>(sorted[high] - sorted[low]);
}

// Per section: the range of scores, the middle half as a box, the median,
// and every student as a dot.
void spread_chart(const ClassReport& report, std::string& out) {
    double largest = 0;
    for (const SectionSummary& s : report.sections)
        if (!s.scores.empty()) largest = std::max(largest, static_cast<double>(s.scores.back()));
    const Chart chart(90, 34, report.sections.size(), largest);
    chart.begin(out, "Spread of overall scores per section");
    for (std::size_t i = 0; i < report.sections.size(); ++i) {
        const SectionSummary& s = report.sections[i];
        const double mid = chart.row_top(i) + chart.row / 2;
        const std::string name = s.section.empty() ? "(none)" : s.section;
        out += "<text x=\"" + number(chart.label - 8) + "\" y=\"" + number(mid + 4) + "\" text-anchor=\"end\">" +
               escaped(cut(name, 10)) + " (" + std::to_string(s.scores.size()) + ")</text>";
        // Must come before the quartiles, front() and back(), which need at least one score. The
        // section keeps its row, so the rows below stay where row_top() puts them.
        if (s.scores.empty()) {
            out += "<text x=\"" + number(chart.label + 4) + "\" y=\"" + number(mid + 4) +
                   "\" fill=\"#707070\">nothing done</text>\n";
            continue;
        }
        const double q1 = quartile(s.scores, 0.25), q3 = quartile(s.scores, 0.75), median = quartile(s.scores, 0.5);
        // Painted from back to front: the range line, the box over its middle, the median over the
        // box, the dots on top. When the quartiles are equal, as with a single score, the box has
        // no width and is not drawn; the median and the dots still show the place.
        out += "<line x1=\"" + chart.x(static_cast<double>(s.scores.front())) + "\" y1=\"" + number(mid) + "\" x2=\"" +
               chart.x(static_cast<double>(s.scores.back())) + "\" y2=\"" + number(mid) + "\" stroke=\"#333\"/>";
        out += "<rect x=\"" + chart.x(q1) + "\" y=\"" + number(mid - 8) + "\" width=\"" + chart.length(q3 - q1) +
               "\" height=\"16\" fill=\"#dbe6f3\" stroke=\"#333\"/>";
        out += "<line x1=\"" + chart.x(median) + "\" y1=\"" + number(mid - 8) + "\" x2=\"" + chart.x(median) +
               "\" y2=\"" + number(mid + 8) + "\" stroke=\"#000\" stroke-width=\"2.5\"/>";
        // The dots are partly transparent, so students with equal or close scores show as a darker
        // spot.
        for (const long score : s.scores) {
            out += "<circle cx=\"" + chart.x(static_cast<double>(score)) + "\" cy=\"" + number(mid) +
                   "\" r=\"3\" fill=\"#3b6ea8\" fill-opacity=\"0.7\"/>";
        }
        out += "\n";
    }
    chart.finish(out, "overall score (the sum of the tries)");
}

}  // namespace

std::string class_report_html(const ClassReport& report) {
    const std::size_t files = report.rows.size();
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Class report</title><style>";
    out += style;
    out += "</style></head><body>\n<h1>Class report</h1>\n";
    // The source, headline and students lines come without a full stop, which is added here. An
    // empty source would leave a paragraph holding just the stop, so it is skipped.
    if (const std::vector<ReportText> source = report_source(report); !source.empty())
        out += "<p class=\"source\">" + html_text(source) + ".</p>\n";
    out += "<p>" + escaped(report_headline(report)) + ".</p>\n<p>" + escaped(report_students_line(report)) + ".</p>\n";
    // Writes nothing for an empty list, not even the heading. The heading is not escaped, so it
    // must be a fixed text.
    const auto unread = [&](const char* heading, const std::vector<FileNote>& notes) {
        if (notes.empty()) return;
        out += std::string("<h2>") + heading + "</h2>\n<ul class=\"note\">\n";
        for (const FileNote& note : notes)
            out += "<li>" + html_text({{note.name, true}, {": " + note.why}}) + "</li>\n";
        out += "</ul>\n";
    };
    class_list_html(report, out);
    unread("Files not read", report.refused);
    unread("Skipped", report.skipped);
    // Comes after the class list and the unread files, so a report without a single row still says
    // what was missing or refused.
    if (files > 0) {
        out += "<h2>Students</h2>\n";
        students_html(report, out);
        out += "<p class=\"note\">Tries per text; - not done. Sorted by section and name.";
        out += " 0-100: each text done earns up to 10 points, all 10 in the fewest turns.";
        if (any_twice(report)) {
            out +=
                " Run: a student with more than one run counts once, from her best run (the highest 0-100, of "
                "two alike the latest); her other runs are listed as also ran and count in no figure.";
        }
        out += "</p>\n";
    }
    // Also keeps tries_chart() from drawing an empty frame when no text is in use.
    if (!report.texts.empty()) {
        out += "<h2>Texts</h2>\n";
        texts_html(report, out);
        tries_chart(report, out);
    }
    if (!report.sections.empty()) {
        out += "<h2>Sections</h2>\n";
        sections_html(report, out);
        spread_chart(report, out);
    }
    out += "</body></html>\n";
    return out;
}

}  // namespace korvela
