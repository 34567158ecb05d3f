#include "service/exam_table.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(ExamTableTest, FirstRowInTheLastFiveCharacters) {
  std::vector<zymlan::ExamEntry> table = zymlan::builtin_exam_rows();
  struct Case { const char* function_string; int row; };
  for (Case c : {Case{"EXAM D:\\DL\\FILE.ARJ", 2}, Case{"EXAM D:\\DL\\FILEZIP", 0}, Case{"EXAM D:\\DL\\FILE.XYZ", -1},
                 Case{"EXAM D:\\ZIP\\FILE", -1}, Case{"ARC", 3}}) {
    std::optional<size_t> row = zymlan::find_exam_entry(table, c.function_string);
    EXPECT_EQ(row ? static_cast<int>(*row) : -1, c.row) << c.function_string;
  }
  std::vector<zymlan::ExamEntry> configured = {{"zip", "a"}, {"*", "any"}};
  EXPECT_EQ(zymlan::find_exam_entry(configured, "EXAM X.ZIP"), 0u);
  EXPECT_EQ(configured[0].extension, "ZIP");  // upper-cased in place
  EXPECT_EQ(zymlan::find_exam_entry(configured, "EXAM X.RAR"), 1u);
}

}  // namespace
