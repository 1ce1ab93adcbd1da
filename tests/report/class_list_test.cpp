// The class list as a teacher types it or a spreadsheet saves it: the forms
// taken, and a bad line named so that nothing of a wrong list is used.

#include "report/class_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace korvela {
namespace {

using Students = std::vector<std::pair<std::string, std::string>>;

Students students_of(std::string_view bytes) {
    const ClassListReading reading = read_class_list("class.txt", bytes);
    if (const auto* problems = std::get_if<std::vector<std::string>>(&reading)) {
        ADD_FAILURE() << "refused: " << (problems->empty() ? "" : problems->front());
        return {};
    }
    return std::get<ClassList>(reading).students;
}

std::vector<std::string> problems_of(std::string_view bytes) {
    const ClassListReading reading = read_class_list("class.txt", bytes);
    if (const auto* problems = std::get_if<std::vector<std::string>>(&reading)) return *problems;
    return {};
}

TEST(ClassList, TakesTheFormsATeacherTypesOrASpreadsheetSaves) {
    const Students anna_ben{{"ANNA", "OPB"}, {"BEN", "OPA"}};
    struct Case {
        const char* bytes;
        Students students;
    };
    const Case cases[] = {
        {"ANNA OPB\nBEN OPA\n", anna_ben},
        {"ANNA   OPB\n\tBEN\tOPA", anna_ben},  // blanks and tabs; no line end at the end
        {"ANNA,OPB\r\nBEN,OPA\r\n", anna_ben},
        {"ANNA;OPB\nBEN;OPA\n", anna_ben},
        {"ANNA\tOPB\nBEN\tOPA\n", anna_ben},
        {" ANNA , OPB \n\n  \nBEN; OPA\n", anna_ben},  // blanks around fields, blank lines
        // A spreadsheet's: byte order mark, header row, quotes.
        {"\xEF\xBB\xBFLogin name;Section\r\nANNA;OPB\r\n\"BEN\";\"OPA\"\r\n", anna_ben},
        {"login,section code\nANNA,OPB\nBEN,OPA\n", anna_ben},
        {"\"ANN, MARIE\",OPB\n\"AL \"\"B\"\"\";OPA\n\"ANN MARIE\" OPC\n",
         {{"ANN, MARIE", "OPB"}, {"AL \"B\"", "OPA"}, {"ANN MARIE", "OPC"}}},
        {"J\xC3\xBCRGEN OPD\n", {{"J\xC3\xBCRGEN", "OPD"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(students_of(c.bytes), c.students) << c.bytes;
}

TEST(ClassList, EachBadLineIsNamedAndNothingOfTheListIsTaken) {
    struct Case {
        const char* bytes;
        std::vector<std::string> problems;
    };
    const std::string needed = "where a login name and a section are needed, such as ANNA OPB or ANNA,OPB";
    const Case cases[] = {
        {"ANNA OPB\nBEN\nCARL OPA\n", {"class.txt:2: only one field, " + needed}},
        {"ANN MARIE OPB\n", {"class.txt:1: 3 fields, " + needed}},
        {"ANNA,OPB,extra\n", {"class.txt:1: 3 fields, " + needed}},
        {"ANNA,\n",
         {"class.txt:1: the section is empty: a login name and a section are needed, such as ANNA OPB or "
          "ANNA,OPB"}},
        {"A;B,OPB\n",
         {"class.txt:1: both ';' and ',' separate fields: use one of them, or put a login name that holds one in "
          "double quotes"}},
        {"\"ANNA,OPB\n", {"class.txt:1: a double quote is not closed"}},
        {"ANNA OPB\nanna opb\n",
         {"class.txt:2: anna opb is on line 1 already (the lesson keeps the first 8 characters of a login name, in "
          "any letter case)"}},
        {"ALEXANDRA OPB\nALEXANDRE OPB\n",
         {"class.txt:2: ALEXANDRE OPB is on line 1 already (the lesson keeps the first 8 characters of a login name, "
          "in any letter case)"}},
        {"ANNA OPB\nB\xE9N OPA\n", {"class.txt:2: the byte 0xE9 is not UTF-8: save the list as UTF-8 text"}},
        {"ANNA\x01 OPB\n", {"class.txt:1: the byte 0x01 is a control character, which no class list holds"}},
        {"", {"class.txt: no student in the list"}},
        {"login;section\n\n", {"class.txt: no student in the list"}},
        // Every bad line, not only the first.
        {"A\nANNA OPB\nB\n", {"class.txt:1: only one field, " + needed, "class.txt:3: only one field, " + needed}},
    };
    for (const Case& c : cases) EXPECT_EQ(problems_of(c.bytes), c.problems) << c.bytes;

    // A list of nothing but bad lines names the first twenty and counts the rest.
    std::string many;
    for (int i = 0; i < 25; ++i) many += "X\n";
    const std::vector<std::string> problems = problems_of(many);
    ASSERT_EQ(problems.size(), 21u);
    EXPECT_EQ(problems.back(), "class.txt: 5 more bad lines");
}

}  // namespace
}  // namespace korvela
