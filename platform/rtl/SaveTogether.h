#pragma once
// Files saved together are put in place together: each is written beside its target and renamed
// over it only when complete, so a failed save never damages or mismatches an existing file.
#include <QString>
#include <QStringList>
#include <vector>

namespace rtl {

class LinesFile;

struct SaveTarget {
    QString fileName;
    QStringList lines;
    // The file already written as the run went, put in place instead of lines; a failure of its
    // writing is the failure of this save.
    LinesFile* written = nullptr;
};

// Writes every file to a temporary file beside its target, then, with the targets' folders locked
// against other saves, renames them in the given order; when one cannot be put in place, those
// already replaced get their old content back (or go, when there was none). A replaced file keeps
// its owner and mode where this user may set them. Termination signals wait until it is done.
// The targets get the checks of CheckSaveTargets first.
void SaveFilesTogether(const std::vector<SaveTarget>& files);

// Raises rtl::Exception naming the file when it cannot be written.
void SaveLinesToFile(const QStringList& lines, const QString& fileName);

} // namespace rtl
