#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace pelk {

// Pixel size of every report page; the page maps onto an A4 media box of 595 x 842 points.
constexpr int kReportPageWidth = 1100;
constexpr int kReportPageHeight = 1556;

inline constexpr const char* kPdfCannotWrite = "Cannot write the PDF. Choose a writable folder.";
inline constexpr const char* kPdfCannotSave =
    "Cannot save the PDF. Close it in other applications or choose another filename.";
inline constexpr const char* kPdfDiskFull =
    "Cannot save the PDF: the disk is full. Free some space or choose another drive.";
inline constexpr const char* kPdfNameTooLong =
    "Cannot save the PDF: the file name is too long. Choose a shorter name.";
inline constexpr const char* kPdfWriteFailed =
    "Cannot save the PDF: the file could not be written. Check the disk or choose another folder.";

// The PDF 1.4 document whose pages are the given run-length-encoded RGB images of the page size,
// one image covering each A4 page, and nothing else: the same pages give the same bytes.
std::string reportPdfBytes(const std::vector<std::string>& pages);

// Replaces `target` with that document in one step; the previous file stays whole on failure.
// Throws std::runtime_error with the sentence of the cause: kPdfNameTooLong for a name the file
// system cannot hold, kPdfDiskFull when the disk or the user's quota is full, kPdfCannotWrite
// when no file can be created beside the target, kPdfWriteFailed when writing fails otherwise
// and kPdfCannotSave when the replacement is refused.
void writeReportPdf(const std::vector<std::string>& pages, const std::filesystem::path& target);

}  // namespace pelk
