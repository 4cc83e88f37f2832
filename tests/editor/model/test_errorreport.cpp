// The model's error report: to standard output until a report is
// installed, then to that report, and back to standard output when it is
// taken away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/model/errorreport.h"
#include "editor/model/filexml.h"

namespace {

std::vector<std::string> reported;
// Copies the text into a string, so the test can check it after the reporting call has returned.
void collect(const char *text) { reported.push_back(text); }

TEST(ErrorReport, GoesToTheInstalledReportElseToStandardOutput) {
  FileXML file;
  file.append_text("x");
  // The parent folder does not exist, so opening fails even for a user whom permissions would not
  // stop.
  const char *unwritable = "/nonexistent-folder/project.xml";

  testing::internal::CaptureStdout();
  EXPECT_EQ(file.write_to_file(unwritable), 1);
  report_error("no newline");
  std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("Error while opening \"/nonexistent-folder/project.xml\" for writing"),
            std::string::npos);
  EXPECT_NE(console.find("no newline\n"), std::string::npos);

  reported.clear();
  set_error_report(collect);
  testing::internal::CaptureStdout();
  EXPECT_EQ(file.write_to_file(unwritable), 1);
  EXPECT_EQ(file.read_from_file("/nonexistent-folder/missing.xml"), 1);
  // The 1 silences the report but not the failing result, so three failures leave two texts.
  EXPECT_EQ(file.read_from_file("/nonexistent-folder/missing.xml", 1), 1);  // ignored
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Taken away before the ASSERT below, which returns on failure and would leave collect installed
  // for later tests.
  set_error_report(nullptr);
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_NE(reported[0].find("for writing"), std::string::npos);
  EXPECT_NE(reported[1].find("for reading"), std::string::npos);

  testing::internal::CaptureStdout();
  // Already ends in a newline and gets no second one, unlike "no newline" above, which gains one.
  report_error("back\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "back\n");
}

}  // namespace
