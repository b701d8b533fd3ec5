#pragma once
#include <QString>

#include <cstdint>

// What tells one state of a file from another without reading it: a hand edit in place changes the
// size or the times, a save through a new file (ours, or an editor's) changes the inode too.
struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    // Through links: the stamp of the file a link points at.
    static FileStamp of(const QString &path);
    // The file behind an open descriptor, wherever its name now points.
    static FileStamp ofOpenFile(int fd);
    bool operator==(const FileStamp &) const = default;
    // The same file with the same contents as far as the stamp can tell, whatever a rename did to
    // its change time.
    bool sameContentAs(const FileStamp &other) const;
};
