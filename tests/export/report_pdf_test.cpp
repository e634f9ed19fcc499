/*
 * Tests the report PDF as bytes and as a file. The byte test follows the document as a reader
 * does, from startxref to the cross-reference table and on to the objects. The file tests write
 * into a TempFolder and check what a success, a failed write or a refusal leaves or reports. The
 * pages are white images, run-length encoded before the writer gets them.
 */
#include "export/report_pdf.hpp"

#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "export/run_length.hpp"
#include "file_size_limit.hpp"
#include "message_of.hpp"
#include "platform/pdf_inspect.hpp"
#include "platform/safe_file.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// Encoded on the first call and kept in a static, so the reference stays valid and later pages
// cost no second encoding.
const std::string& whitePage() {
  static const std::string page =
      encodeRunLength(std::string(std::size_t(kReportPageWidth) * kReportPageHeight * 3, char(255)));
  return page;
}

// Parsing stops at the first character that is no digit. Base 10 is explicit because the offsets
// are padded with zeros: 0000000058 must read as 58, not as octal.
std::size_t number(const std::string& text, std::size_t at) {
  return std::size_t(std::strtoull(text.c_str() + at, nullptr, 10));
}

TEST(ReportPdf, ObjectsKidsAndCrossReferencesMatchTheirOffsets) {
  struct Case {
    std::size_t pages;
    const char* pageTree;
  };
  const Case cases[] = {
      {0, "<< /Type /Pages /Count 0 /Kids [] >>"},
      {2, "<< /Type /Pages /Count 2 /Kids [3 0 R 6 0 R ] >>"},
      {4, "<< /Type /Pages /Count 4 /Kids [3 0 R 6 0 R 9 0 R 12 0 R ] >>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages);
    const std::vector<std::string> pages(c.pages, whitePage());
    const std::string pdf = reportPdfBytes(pages);
    // Entry 0 heads the free list, objects 1 and 2 are the catalog and the page tree, and each
    // page adds three: two pages give 9 entries, with the pages at 3 and 6.
    const std::size_t size = 3 * c.pages + 3;
    EXPECT_EQ(pdf.rfind("%PDF-1.4\n1 0 obj\n", 0), 0u);
    EXPECT_NE(pdf.find(std::string("2 0 obj\n") + c.pageTree + "\nendobj\n"), std::string::npos);
    EXPECT_EQ(pdf.find('\r'), std::string::npos);

    // startxref points at the table; each entry at the line that opens its object.
    const std::size_t startxref = pdf.rfind("startxref\n");
    // The later checks index from this position, so a missing keyword has to end the test here.
    ASSERT_NE(startxref, std::string::npos);
    const std::size_t xref = number(pdf, startxref + 10);
    ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
    const std::string head = "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    ASSERT_EQ(pdf.compare(xref, head.size(), head), 0);
    for (std::size_t k = 1; k < size; ++k) {
      // An entry is 20 bytes, ten digits of offset and the ten characters compared below. Entry 0
      // is already in head, so object k stands k - 1 entries after it.
      const std::size_t entry = xref + head.size() + (k - 1) * 20;
      ASSERT_EQ(pdf.compare(entry + 10, 10, " 00000 n \n"), 0);
      const std::size_t offset = number(pdf, entry);
      EXPECT_EQ(pdf.compare(offset, std::to_string(k).size() + 7, std::to_string(k) + " 0 obj\n"), 0)
          << "object " << k;
    }
    const std::string trailer = "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R >>\n";
    EXPECT_EQ(pdf.compare(xref + head.size() + (size - 1) * 20, trailer.size(), trailer), 0);
    EXPECT_TRUE(pdf.ends_with("startxref\n" + std::to_string(xref) + "\n%%EOF\n"));
  }
  // Object 2 always starts at byte 58.
  EXPECT_EQ(reportPdfBytes({whitePage()}).compare(58, 8, "2 0 obj\n"), 0);
}

TEST(ReportPdf, ReadersOpenEveryPageAsA4) {
  TempFolder folder;
  const fs::path target = folder.path / "report.pdf";
  writeReportPdf({whitePage(), whitePage(), whitePage()}, target);
  const PdfDocumentInfo info = inspectPdf(target);
  ASSERT_TRUE(info.readable);
  ASSERT_EQ(info.pages.size(), 3u);
  for (const PdfPageSize& page : info.pages) {
    EXPECT_DOUBLE_EQ(page.widthPt, 595.0);
    EXPECT_DOUBLE_EQ(page.heightPt, 842.0);
  }
}

// A write that runs out of room (here a file-size limit, as a full disk) says so, keeps the old
// file and leaves no temporary.
TEST(ReportPdf, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  TempFolder folder;
  const fs::path target = folder.path / "report.pdf";
  replaceFileSafely(target, "previous report");
  const std::string message = test::withFileSizeLimit(
      4096, [&] { return messageOf([&] { writeReportPdf({whitePage()}, target); }); });
  EXPECT_EQ(message, kPdfDiskFull);
  EXPECT_EQ(readFileBytes(target, 100), "previous report");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"report.pdf"});
}

// Each refusal names its own cause.
TEST(ReportPdf, RefusalsNameTheirCause) {
  TempFolder folder;
  struct Case {
    const char* name;
    fs::path target;
    const char* message;
  };
  // 252 letters and ".pdf" make 256 bytes, one over the limit.
  const Case cases[] = {
      {"missing folder", folder.path / "gone" / "report.pdf", kPdfCannotWrite},
      {"name over 255 bytes", folder.path / (std::string(252, 'r') + ".pdf"), kPdfNameTooLong},
      {"a folder in the target's place", folder.path, kPdfCannotWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No pages are needed: an empty list still gives a whole document, so the target alone causes
    // the refusal.
    EXPECT_EQ(messageOf([&] { writeReportPdf({}, c.target); }), c.message);
  }
}

}  // namespace
}  // namespace pelk
