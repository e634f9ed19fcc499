/*
 * Builds a whole PDF in memory from already encoded page images and puts it on disk by replacing
 * the target. Each object's byte offset is noted as the object is written, and the cross-reference
 * table at the end is made from those offsets, so finished bytes must not shift afterwards. Errors
 * of the replacement are turned into sentences for the user.
 */
#include "export/report_pdf.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include "platform/safe_file.hpp"

namespace pelk {
namespace {

// The page image is drawn over the whole media box.
constexpr std::string_view kPageDrawing = "q 595 0 0 842 0 0 cm /Image Do Q";

struct PdfOutput {
  std::string bytes;
  std::vector<std::uint64_t> offsets;  // by object number; entry 0 unused

  // The body arrives in pieces, so that a page's data is copied once, straight into the file.
  void writePdfObject(std::size_t number, std::initializer_list<std::string_view> body) {
    // Taken before the object's first byte, since the table must point at its "obj" line;
    // `offsets` must already have an entry for `number`.
    offsets[number] = bytes.size();
    fmt::format_to(std::back_inserter(bytes), "{} 0 obj\n", number);
    for (std::string_view piece : body) bytes.append(piece);
    bytes.append("\nendobj\n");
  }
};

}  // namespace

std::string reportPdfBytes(const std::vector<std::string>& pages) {
  // Entry 0, the catalog, the page tree and three objects per page: two pages give 9 entries, the
  // second page using 6, 7 and 8.
  const std::size_t objects = 3 * pages.size() + 3;
  std::size_t total = 1024 * (pages.size() + 1);
  for (const std::string& page : pages) total += page.size();
  PdfOutput out;
  out.bytes.reserve(total);
  out.offsets.assign(objects, 0);
  out.bytes.append("%PDF-1.4\n");
  out.writePdfObject(1, {"<< /Type /Catalog /Pages 2 0 R >>"});
  std::string kids;
  for (std::size_t i = 0; i < pages.size(); ++i) kids += fmt::format("{} 0 R ", 3 * i + 3);
  out.writePdfObject(2, {fmt::format("<< /Type /Pages /Count {} /Kids [{}] >>", pages.size(), kids)});
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::size_t page = 3 * i + 3;
    out.writePdfObject(page, {fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
                                          "/Resources << /XObject << /Image {} 0 R >> >> "
                                          "/Contents {} 0 R >>",
                                          page + 1, page + 2)});
    const std::string imageHead = fmt::format(
        "<< /Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8 /Filter /RunLengthDecode /Length {} >>\nstream\n",
        kReportPageWidth, kReportPageHeight, pages[i].size());
    // /Length counts the image bytes alone, so the line break before "endstream" stays outside it.
    out.writePdfObject(page + 1, {imageHead, pages[i], "\nendstream"});
    out.writePdfObject(page + 2, {fmt::format("<< /Length {} >>\nstream\n{}\nendstream",
                                              kPageDrawing.size(), kPageDrawing)});
  }
  const std::size_t xref = out.bytes.size();
  fmt::format_to(std::back_inserter(out.bytes), "xref\n0 {}\n0000000000 65535 f \n", objects);
  // Each entry must be exactly 20 bytes, including the space before the line break, because
  // readers find entries by multiplication. Object 1 follows the 9-byte header line, so its entry
  // starts with 0000000009.
  for (std::size_t j = 1; j < objects; ++j)
    fmt::format_to(std::back_inserter(out.bytes), "{:010} 00000 n \n", out.offsets[j]);
  fmt::format_to(std::back_inserter(out.bytes),
                 "trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", objects, xref);
  // A member of a local variable is not moved implicitly; without std::move the whole document
  // would be copied.
  return std::move(out.bytes);
}

void writeReportPdf(const std::vector<std::string>& pages, const std::filesystem::path& target) {
  const std::string bytes = reportPdfBytes(pages);
  try {
    replaceFileSafely(target, bytes);
  } catch (const std::exception& failure) {
    const auto* refused = dynamic_cast<const FileStepError*>(&failure);
    const FileFailureCause cause = refused ? refused->cause : FileFailureCause::other;
    // The cause is tested before the step, so a full disk is reported as such whichever step ran
    // into it.
    if (cause == FileFailureCause::nameTooLong) throw std::runtime_error(kPdfNameTooLong);
    if (cause == FileFailureCause::diskFull) throw std::runtime_error(kPdfDiskFull);
    // The safe replacement names its failed step first; only a file that could not be created
    // at all means the folder is the problem, and only a refused replacement the target.
    const std::string_view what = failure.what();
    // The step is recognised by the start of the message text, so rewording those messages changes
    // which sentence is thrown.
    if (what.starts_with("Cannot create")) throw std::runtime_error(kPdfCannotWrite);
    throw std::runtime_error(what.starts_with("Cannot replace") ? kPdfCannotSave : kPdfWriteFailed);
  }
}

}  // namespace pelk
