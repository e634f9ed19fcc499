/*
 * Runs the file dialog's state from opening to a chosen path; drawing is left to the interface.
 * openFileBrowser finds a readable start folder, and enterFolder loads each list through
 * listFolder and the current filter. acceptFileBrowser resolves the name field with target(), then
 * enters a folder, leaves a message, or asks about replacing through `replaceTarget`, which
 * answerReplace settles. Both ways of accepting a file end in `choose`, which closes the browser
 * and calls the callback.
 */
#include "app/file_browser.hpp"

#include <algorithm>
#include <system_error>

#include "platform/folders.hpp"
#include "platform/utf8.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;

// Leaves bytes outside A to Z alone, so the bytes of multi-byte UTF-8 characters compare exactly.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool globMatches(std::string_view name, std::string_view pattern) {
  // Greedy matching with one backtrack point per star is exact for "*"-only patterns.
  std::size_t n = 0, p = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && lowerAscii(pattern[p]) == lowerAscii(name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // The last star swallows one more character and matching restarts behind it. For "*.gz" and
      // "a.b.gz", the first dot matches, "b" fails against "g", and `resume` moves from 1 to 2 for
      // the next try.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), lowerAscii);
  return out;
}

bool isFolder(const fs::path& path) {
  std::error_code error;
  // The error code keeps a path that cannot be examined from throwing; it counts as no folder.
  return fs::is_directory(path, error);
}

// `target` must not refer to `replaceTarget`, which is cleared here before the path is used.
void choose(FileBrowser& browser, const fs::path& target) {
  browser.open = false;
  browser.replaceTarget.clear();
  browser.lastFolder = target.parent_path();
  // The callback may open the browser again for another question.
  auto chosen = std::move(browser.chosen);
  browser.chosen = nullptr;
  if (chosen) chosen(target);
}

}  // namespace

bool matchesFilePatterns(std::string_view name, std::string_view patterns) {
  bool any = false;
  while (!patterns.empty()) {
    const std::size_t end = patterns.find(';');
    const std::string_view pattern = patterns.substr(0, end);
    patterns = end == std::string_view::npos ? std::string_view() : patterns.substr(end + 1);
    // Empty pieces are skipped and do not count as patterns: ";" alone still matches everything,
    // while "*.png;" matches only PNG names.
    if (pattern.empty()) continue;
    any = true;
    if (globMatches(name, pattern)) return true;
  }
  return !any;
}

std::vector<FileBrowserEntry> listFolder(const fs::path& folder, std::string_view patterns) {
  std::vector<FileBrowserEntry> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    std::error_code error;
    const bool folderEntry = entry.is_directory(error);  // a link to a folder counts as one
    // Folders bypass the patterns, since otherwise a filter such as "*.png" would leave no way to
    // walk down the tree.
    if (!folderEntry && !matchesFilePatterns(name, patterns)) continue;
    entries.push_back({entry.path().filename(), replaceInvalidUtf8(name), folderEntry});
  }
  std::sort(entries.begin(), entries.end(), [](const FileBrowserEntry& a, const FileBrowserEntry& b) {
    if (a.folder != b.folder) return a.folder;
    const std::string x = lowered(a.shown), y = lowered(b.shown);
    // Names that differ only in case, such as "Plan" and "plan", fall back to the exact name, so
    // their order does not depend on how the directory was read.
    return x != y ? x < y : a.name < b.name;
  });
  return entries;
}

std::string_view FileBrowser::patterns() const {
  if (filter < 0 || std::size_t(filter) >= request.filters.size()) return {};
  return request.filters[std::size_t(filter)].pattern;
}

fs::path FileBrowser::target() const {
  if (name.empty()) return {};
  // Text typed over a clicked name no longer equals its shown form and is taken as typed. While
  // they agree, `picked` supplies the real bytes, which U+FFFD in the field could not reproduce.
  fs::path path = !picked.empty() && name == replaceInvalidUtf8(picked.string())
                      ? folder / picked
                      : fs::path(name).is_absolute() ? fs::path(name) : folder / fs::path(name);
  path = path.lexically_normal();
  // The default extension is stored without its dot: "plan" with "json" becomes "plan.json", while
  // "plan.v2" already has an extension and stays. An existing folder is left alone so that
  // accepting it can enter it.
  if (request.save && !request.defaultExtension.empty() && !path.has_extension() &&
      !isFolder(path))
    path += "." + request.defaultExtension;
  return path;
}

void openFileBrowser(FileBrowser& browser, FileDialogRequest request,
                     std::function<void(const fs::path&)> chosen, const fs::path& fallback) {
  browser.open = true;
  browser.filter = 0;
  browser.name.clear();
  browser.picked.clear();
  browser.message.clear();
  browser.replaceTarget.clear();
  browser.chosen = std::move(chosen);
  // Copied first, because the request is moved away on the next line and the path is needed twice
  // below.
  const fs::path proposed = request.proposed;
  browser.request = std::move(request);
  std::vector<fs::path> starts;
  if (proposed.is_absolute()) starts.push_back(proposed.parent_path());
  starts.push_back(browser.lastFolder);
  starts.push_back(fallback);
  try {
    starts.push_back(homeFolder());
  } catch (const std::exception&) {
  }
  starts.push_back("/");
  // A start that cannot be listed leaves `folder` as it was, so clearing it keeps the previous
  // dialog's folder from passing for a success.
  browser.folder.clear();
  for (const fs::path& start : starts) {
    if (start.empty() || !start.is_absolute() || !isFolder(start)) continue;
    enterFolder(browser, start);
    if (browser.folder == start) break;
  }
  if (browser.request.save && !proposed.empty())
    browser.name = replaceInvalidUtf8(proposed.filename().string());
}

void enterFolder(FileBrowser& browser, const fs::path& folder) {
  const fs::path normal = folder.lexically_normal();
  try {
    // The list is read before `folder` changes: if reading throws, the old folder and its old
    // entries still belong together.
    browser.entries = listFolder(normal, browser.patterns());
    browser.folder = normal;
    browser.clicksHeld = true;
    browser.message.clear();
  } catch (const fs::filesystem_error&) {
    browser.message = kFolderUnreadable;
  }
  browser.picked.clear();
}

void refreshFileBrowser(FileBrowser& browser) { enterFolder(browser, browser.folder); }

void acceptFileBrowser(FileBrowser& browser) {
  const fs::path target = browser.target();
  if (target.empty()) return;
  if (isFolder(target)) {
    enterFolder(browser, target);
    // The name is cleared only once the folder was entered; after a failure it stays in the field
    // beside the message.
    if (browser.folder == target.lexically_normal()) browser.name.clear();
    return;
  }
  std::error_code error;
  const fs::file_status status = fs::status(target, error);
  if (!browser.request.save) {
    if (fs::is_regular_file(status)) {
      choose(browser, target);
    } else {
      // A pipe, a socket or a device is there, but holds no project.
      browser.message = fs::exists(status) ? kNotAFile : kFileMissing;
    }
    return;
  }
  // Checked before the path is handed on, because nothing here creates folders.
  if (!isFolder(target.parent_path())) {
    browser.message = kFolderMissing;
    return;
  }
  if (fs::exists(status)) {
    // The browser stays open with the path parked here; nothing reaches the callback until
    // answerReplace is told yes.
    browser.replaceTarget = target;
    return;
  }
  choose(browser, target);
}

void answerReplace(FileBrowser& browser, bool replace) {
  // Taken into a local because `choose` receives it by reference. A "no" leaves the browser open
  // with its name field unchanged.
  const fs::path target = std::move(browser.replaceTarget);
  browser.replaceTarget.clear();
  if (replace && !target.empty()) choose(browser, target);
}

void cancelFileBrowser(FileBrowser& browser) {
  browser.open = false;
  browser.replaceTarget.clear();
  // Drops the callback uncalled, with whatever it captured; `lastFolder` stays for the next
  // dialog.
  browser.chosen = nullptr;
}

}  // namespace pelk
