/*
 * Walks a client folder and lists its files with their stamps, following links that lead to places
 * inside it. Each entry is sorted by kind: folders are walked, files recorded, and the rest noted
 * as problems instead of stopping the walk. The name below the root and the place on disk are
 * carried separately, because they part ways behind a link.
 */
#include "tools/publish/ClientTree.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "tools/publish/FileHelpers.h"
#include "tools/publish/PrintablePath.h"

namespace arvenhold::publish {
namespace fs = std::filesystem;

namespace {

class TreeWalk {
public:
    // Link targets are resolved to canonical paths, so the root must be canonical too for isInside
    // to compare like with like.
    explicit TreeWalk(const fs::path& root) : root_(fs::canonical(root)) {}

    ClientTree run() {
        walk(root_, "");
        // A directory iterator gives no fixed order; sorting makes the result the same for the
        // same tree.
        std::sort(tree_.files.begin(), tree_.files.end(),
                  [](const ClientFile& a, const ClientFile& b) { return a.relative < b.relative; });
        std::sort(tree_.problems.begin(), tree_.problems.end());
        // The result is moved out, so a TreeWalk is good for one run.
        return std::move(tree_);
    }

private:
    void walk(const fs::path& folder, const std::string& prefix) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string relative = prefix + entry.path().filename().string();
            visit(entry.path(), relative);
        }
    }

    void visit(const fs::path& path, const std::string& relative) {
        // symlink_status looks at the link itself; a status that follows it would bypass the
        // checks in visitLink.
        const auto status = fs::symlink_status(path);
        if (fs::is_symlink(status)) return visitLink(path, relative);
        if (fs::is_directory(status)) return walk(path, relative + "/");
        if (fs::is_regular_file(status)) return addFile(path, relative);
        tree_.problems.push_back(shown(relative) + ": not a regular file or folder");
    }

    void visitLink(const fs::path& path, const std::string& relative) {
        std::error_code error;
        const fs::path target = fs::canonical(path, error);
        if (error) {
            tree_.problems.push_back(shown(relative) + ": symlink whose target does not exist");
            return;
        }
        if (!isInside(target, root_)) {
            tree_.problems.push_back(shown(relative) + ": symlink pointing outside the client folder (" +
                                     shown(target.string()) + ")");
            return;
        }
        if (fs::is_directory(target)) {
            // With "a/b/up" linking to "a", the link's folder "a/b" lies inside the target, and
            // walking it would meet "up" again without end.
            if (isInside(fs::canonical(path.parent_path()), target)) {
                tree_.problems.push_back(shown(relative) + ": symlink to a folder that contains it (a loop)");
                return;
            }
            return walk(target, relative + "/");
        }
        // The file keeps the link's name as `relative` but is read from the resolved target, so
        // one file can be listed under two names.
        if (fs::is_regular_file(target)) return addFile(target, relative);
        tree_.problems.push_back(shown(relative) + ": symlink to something that is not a regular file or folder");
    }

    void addFile(const fs::path& path, const std::string& relative) {
        tree_.files.push_back({relative, path, stampOf(path)});
    }

    static FileStamp stampOf(const fs::path& path) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            throw std::system_error(errno, std::generic_category(), "cannot read the status of " + path.string());
        }
        // Seconds and nanoseconds become one number: 12 s and 5 ns give 12,000,000,005.
        constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;
        return {static_cast<std::uintmax_t>(info.st_size),
                static_cast<std::int64_t>(info.st_mtim.tv_sec) * nanosecondsPerSecond + info.st_mtim.tv_nsec,
                static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    }

    fs::path root_;
    ClientTree tree_;
};

}  // namespace

ClientTree scanClientTree(const fs::path& root) { return TreeWalk(root).run(); }

}  // namespace arvenhold::publish
